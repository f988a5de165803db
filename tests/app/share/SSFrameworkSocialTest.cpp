// Text preparation and the dispatch of one share with its CRM events.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/DXQVCManager.h"
#include "app/share/sheet/SSFrameworkSocial.h"
#include "platform/base/Text.h"
#include "platform/gfx/Image.h"
#include "platform/svc/ComposeViewController.h"
#include "platform/svc/InstalledApplications.h"
#include "platform/svc/MailComposeViewController.h"
#include "platform/svc/MailComposer.h"
#include "platform/svc/MessageComposeViewController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace {

using base::Value;

// Runs through the alphabet over and over, so letters(115) is the beginning of letters(200). A cut
// at the wrong place or a lost letter shows up in the comparison, where a row of equal letters
// would give away only a wrong length.
std::string letters(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += char('a' + i % 26);
    return s;
}

// Counts UTF-16 units and not bytes, since that is the measure the budget uses: an emoji outside
// the basic plane takes two units but four bytes in UTF-8.
std::size_t units(const Value& v) {
    return base::text::utf16Length(v.stringValue());
}

// Runs processSocialDict over a table of dictionaries and parameters. The order of the steps shows
// in the results: placeholders are filled in, the text is cut to its budget, the footer is
// appended, and custom entries replace what is there last, so a custom text of 200 letters stays
// whole.
TEST(TextPreparation, BudgetFooterPlaceholdersAndCustomEntries) {
    // A cut at 115 units would fall inside this pair after 114 letters, so the text ends before
    // it. The same goes for a flag, which is two such pairs (four units) starting after 113
    // letters, and for a letter with a combining accent. In each case fewer letters are kept,
    // never half a character.
    const std::string emoji = "\U0001F600";  // two UTF-16 units
    auto picture = gfx::Image::filled(gfx::Color::white(), {4, 4});
    // Contains a placeholder on purpose: replacement must reach text, subject and footer but leave
    // the link alone.
    const Value url = SSFrameworkSocial::urlValue("https://example.com/{who}");
    struct Case {
        const char* name;
        Value dict;
        Value params;
        std::optional<std::string> text;  // none: no "text" afterwards
        // Empty by default, so a row may leave it out; the loop calls it only when it is set.
        std::function<void(const Value&)> more = {};
    };
    // Has an entry, though an empty one. That is enough to turn preparation on, while a null or
    // wholly empty parameter dictionary leaves text and footer as they were.
    const Value custom = Value::dictionary({{"custom", Value::dictionary()}});
    // The budget is maxlength, less 23 unless "noimage" is YES, less the footer's length plus one
    // for the space. With 140 and a footer of 20 that is 140 - 23 - 21 = 96: 94 letters and two
    // dots, then a space and the footer, 117 in all. A text of just the budget isn't cut. Budget 1
    // leaves a single dot and budget 0 nothing, but a negative budget means no cut at all: 10 - 23
    // - 31 = -44 keeps all 50 letters.
    const std::vector<Case> cases = {
        {"maxlength 140, no footer: budget 117",
         Value::dictionary({{"text", letters(200)}, {"maxlength", 140}}), custom,
         letters(115) + ".."},
        {"maxlength as a numeric string",
         Value::dictionary({{"text", letters(200)}, {"maxlength", "140"}}), custom,
         letters(115) + ".."},
        {"footer of 20: budget 96",
         Value::dictionary({{"text", letters(120)}, {"maxlength", 140}, {"footer", letters(20)}}),
         custom, letters(94) + ".. " + letters(20),
         [](const Value& d) { EXPECT_EQ(units(d["text"]), 117u); }},
        {"noimage YES: budget 140, no custom picture",
         Value::dictionary({{"text", letters(200)}, {"maxlength", 140}, {"noimage", "YES"}}),
         Value::dictionary(
             {{"custom", Value::dictionary({{"image", SSFrameworkSocial::imageValue(picture)}})}}),
         letters(138) + "..", [](const Value& d) { EXPECT_FALSE(d.contains("image")); }},
        {"custom picture kept without noimage", Value::dictionary({{"text", "hi"}}),
         Value::dictionary(
             {{"custom", Value::dictionary({{"image", SSFrameworkSocial::imageValue(picture)}})}}),
         "hi",
         [&](const Value& d) {
             // Compares pointers, so the very same picture must come out, not an equal copy.
             EXPECT_EQ(SSFrameworkSocial::imageFromValue(d.find("image")), picture);
         }},
        {"exactly the budget: not cut",
         Value::dictionary({{"text", letters(117)}, {"maxlength", 140}}), custom, letters(117)},
        {"one more: cut", Value::dictionary({{"text", letters(118)}, {"maxlength", 140}}), custom,
         letters(115) + ".."},
        {"footer longer than maxlength: no cut, footer appended",
         Value::dictionary({{"text", letters(50)}, {"maxlength", 10}, {"footer", letters(30)}}),
         custom, letters(50) + " " + letters(30)},
        {"no maxlength: no cut and no footer",
         Value::dictionary({{"text", letters(300)}, {"footer", "tail"}}), custom, letters(300)},
        {"placeholders everywhere, the link untouched",
         Value::dictionary({{"text", "{who} and {who}"},
                            {"subject", "for {who}"},
                            {"footer", "by {who}"},
                            {"maxlength", 1000},
                            {"url", url}}),
         Value::dictionary({{"{who}", "Ana"}, {"count", 3}}), "Ana and Ana by Ana",
         [](const Value& d) {
             EXPECT_EQ(d["subject"].stringValue(), "for Ana");
             EXPECT_EQ(d["footer"].stringValue(), "by Ana");
             EXPECT_EQ(SSFrameworkSocial::urlFromValue(d.find("url")), "https://example.com/{who}");
         }},
        {"custom text after the cut and footer",
         Value::dictionary({{"text", letters(300)}, {"maxlength", 140}, {"footer", "tail"}}),
         Value::dictionary({{"custom", Value::dictionary({{"text", letters(200)}})}}),
         letters(200)},
        {"an emoji at the cut stays whole",
         Value::dictionary({{"text", letters(114) + emoji + letters(10)}, {"maxlength", 140}}),
         custom, letters(114) + ".."},
        {"a flag at the cut stays whole",
         Value::dictionary(
             {{"text", letters(113) + "\U0001F1EB\U0001F1F7" + letters(10)}, {"maxlength", 140}}),
         custom, letters(113) + ".."},
        {"an accent at the cut stays on its letter",
         Value::dictionary({{"text", letters(114) + "e\u0301" + letters(10)}, {"maxlength", 140}}),
         custom, letters(114) + ".."},
        {"budget 1", Value::dictionary({{"text", "long text"}, {"maxlength", 24}}), custom, "."},
        {"budget 0", Value::dictionary({{"text", "long text"}, {"maxlength", 23}}), custom, ""},
        {"footer without text: the footer alone",
         Value::dictionary({{"maxlength", 140}, {"footer", "tail"}}), custom, "tail"},
        {"no custom parameters: unchanged",
         Value::dictionary({{"text", letters(300)}, {"maxlength", 140}, {"footer", "x"}}), Value(),
         letters(300), [](const Value& d) { EXPECT_EQ(d["footer"].stringValue(), "x"); }},
        {"empty custom parameters: unchanged",
         Value::dictionary({{"text", letters(300)}, {"maxlength", 140}}), Value::dictionary(),
         letters(300)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Kept to show that the inputs come back unchanged. The caller may use one dictionary for
        // several shares, and a cut or footer left in it would be applied again the next time.
        const Value before = c.dict;
        const Value params = c.params;
        const Value d = SSFrameworkSocial::processSocialDict(c.dict, c.params);
        if (c.text)
            EXPECT_EQ(d["text"].stringValue(), *c.text);
        else
            EXPECT_FALSE(d.contains("text"));
        if (c.more) c.more(d);
        EXPECT_EQ(c.dict, before) << "the caller's dictionary";
        EXPECT_EQ(c.params, params);
    }
}

TEST(TextPreparation, NamesOfTypes) {
    // Pins the numbers to the names, since callers pass the type as a bare number. The event name
    // differs from the destination's name for Facebook only, "fb" against "facebook".
    const std::vector<std::tuple<unsigned, const char*, const char*>> names = {
        {0, "facebook", "fb"},      {1, "twitter", "twitter"}, {2, "instagram", "instagram"},
        {3, "sms", "sms"},          {4, "mail", "mail"},       {5, "copy", "copy"},
        {6, "whatsapp", "whatsapp"}};
    for (const auto& [type, name, crm] : names) {
        EXPECT_EQ(SSFrameworkSocial::stringByType(type), name);
        EXPECT_EQ(SSFrameworkSocial::crmNameByType(type), crm);
    }
    // Seven is the first number past the table; it must give no name and count as unavailable.
    EXPECT_FALSE(SSFrameworkSocial::stringByType(7));
    EXPECT_FALSE(SSFrameworkSocial::isAvailableWithSocial(7));
}

// The share events recorded after the first `from`, as "314 mail".
std::vector<std::string> shareEvents(std::size_t from = 0) {
    std::vector<std::string> out;
    const auto events = QVCBaseManager::defaultManager()->trackedEvents();
    for (std::size_t i = from; i < events.size(); ++i) {
        const auto& e = events[i];
        // Other events may be recorded in between and are skipped. Going by the cases below, 314
        // marks the start of a share, 312 a completed one and 313 one that ended without being
        // sent.
        if (e.eventId < 312 || e.eventId > 314) continue;
        EXPECT_FALSE(e.settingId);
        // at() throws when "social" is missing, so an event without its destination fails the test
        // instead of passing as an empty name.
        out.push_back(std::to_string(e.eventId) + " " + e.params.at("social"));
    }
    return out;
}

// Sends one share through shareWithSocial with a host on screen and leaves the outcome to the
// test. The members are public because the lambdas in the case table reach them through a Dispatch
// reference, which protected access wouldn't allow from the test's derived class.
class Dispatch : public ::testing::Test {
  public:
    void SetUp() override {
        DXQVCManager::defaultManager();
        host = std::make_shared<ui::ViewController>();
        window = std::make_shared<ui::Window>();
        window->setRootViewController(host);
        window->makeKeyAndVisible();
        svc::MailComposer::setCanSendMail(true);
    }
    void share(unsigned type) {
        // Every destination from 0 to 6 has a text, so the type alone decides where the share goes
        // and no case drops out for want of parameters.
        const Value params = Value::dictionary(
            {{"app", Value::dictionary({{"facebook", Value::dictionary({{"text", "t"}})},
                                        {"twitter", Value::dictionary({{"text", "t"}})},
                                        {"instagram", Value::dictionary({{"text", "t"}})},
                                        {"sms", Value::dictionary({{"text", "t"}})},
                                        {"mail", Value::dictionary({{"text", "t"}})},
                                        {"copy", Value::dictionary({{"text", "t"}})},
                                        {"whatsapp", Value::dictionary({{"text", "t"}})}})}});
        SSFrameworkSocial::shareWithSocial(type, "app", params, host);
        // Gives the composer time to come up, since the cases act on it right after share()
        // returns.
        base::RunLoop::main().advance(1);
    }
    template <class T>
    std::shared_ptr<T> presented() {
        return std::dynamic_pointer_cast<T>(host->presentedViewController());
    }
    std::shared_ptr<ui::ViewController> host;
    std::shared_ptr<ui::Window> window;
};

TEST_F(Dispatch, OutcomesBecomeEvents) {
    struct Case {
        const char* name;
        unsigned type;
        std::function<void(Dispatch&)> act;
        std::vector<std::string> events;
    };
    // The start event comes first and the outcome, if there is one, follows. A saved draft counts
    // as not sent. Errors differ by destination: a failed mail adds nothing after 314, while a
    // failed message adds 313. Copy, Instagram and WhatsApp report no outcome, and an unknown type
    // records nothing, not even the start.
    const std::vector<Case> cases = {
        {"compose sheet done",
         1,
         [](Dispatch& t) { t.presented<svc::ComposeViewController>()->post(); },
         {"314 twitter", "312 twitter"}},
        {"compose sheet cancelled",
         0,
         [](Dispatch& t) { t.presented<svc::ComposeViewController>()->cancel(); },
         {"314 fb", "313 fb"}},
        {"mail sent",
         4,
         [](Dispatch& t) {
             auto mail = t.presented<svc::MailComposeViewController>();
             mail->setToRecipients({"ana@example.com"});
             mail->send();
         },
         {"314 mail", "312 mail"}},
        {"mail saved",
         4,
         [](Dispatch& t) { t.presented<svc::MailComposeViewController>()->save(); },
         {"314 mail", "313 mail"}},
        {"mail error",
         4,
         [](Dispatch& t) {
             // Must be set before send(), as it applies to the next sending only.
             svc::MailComposeViewController::setNextSendError(
                 base::Error::withDescription("mail", 1, "down"));
             auto mail = t.presented<svc::MailComposeViewController>();
             mail->setToRecipients({"ana@example.com"});
             mail->send();
         },
         {"314 mail"}},
        {"no mail account",
         4,
         [](Dispatch& t) { EXPECT_FALSE(t.presented<svc::MailComposeViewController>()); },
         {"314 mail"}},
        {"sms sent",
         3,
         [](Dispatch& t) { t.presented<svc::MessageComposeViewController>()->send(); },
         {"314 sms", "312 sms"}},
        {"sms failed",
         3,
         [](Dispatch& t) {
             svc::MessageComposeViewController::setNextSendFails(true);
             t.presented<svc::MessageComposeViewController>()->send();
         },
         {"314 sms", "313 sms"}},
        {"sms composer not made",
         3,
         [](Dispatch& t) { EXPECT_FALSE(t.presented<svc::MessageComposeViewController>()); },
         {"314 sms"}},
        {"copy", 5, [](Dispatch&) {}, {"314 copy"}},
        {"instagram", 2, [](Dispatch&) {}, {"314 instagram"}},
        {"whatsapp", 6, [](Dispatch&) {}, {"314 whatsapp"}},
        {"type 7", 7, [](Dispatch&) {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Events pile up over the whole loop, so each case looks only at those recorded after this
        // point.
        const std::size_t mark = QVCBaseManager::defaultManager()->trackedEvents().size();
        // Made a std::string so that the comparisons below go by content; two const char pointers
        // would be compared by address.
        const std::string name = c.name;
        // Set anew in each round, so the one case that switches it off doesn't affect those after
        // it. The line below does the same for messages.
        svc::MailComposer::setCanSendMail(name != "no mail account");
        svc::MessageComposeViewController::setCanBeMade(name != "sms composer not made");
        share(c.type);
        c.act(*this);
        // The outcome may reach the dispatcher only once the composer has gone, so the loop runs
        // before the events are read.
        base::RunLoop::main().advance(1);
        EXPECT_EQ(shareEvents(mark), c.events);
        // Clears what a case may leave behind, such as the alert after a copy or a composer still
        // on the host. Otherwise the next case could not present its own.
        for (const auto& alert : ui::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        if (host->presentedViewController()) host->dismissViewControllerAnimated(false);
        base::RunLoop::main().advance(1);
    }
}

TEST_F(Dispatch, MissingPlaceOrDestinationRecordsNothing) {
    // Each row breaks the path from place to destination at another point: the place is missing,
    // is a string or is empty, or the destination is missing or is empty. All must stop before the
    // start event.
    const std::vector<std::pair<const char*, Value>> cases = {
        {"no place", Value::dictionary({{"other", Value::dictionary({{"copy", "x"}})}})},
        {"place not a dictionary", Value::dictionary({{"app", "copy"}})},
        {"empty place", Value::dictionary({{"app", Value::dictionary()}})},
        {"no destination",
         Value::dictionary(
             {{"app", Value::dictionary({{"mail", Value::dictionary({{"text", "t"}})}})}})},
        {"empty destination",
         Value::dictionary({{"app", Value::dictionary({{"copy", Value::dictionary()}})}})},
    };
    for (const auto& [name, params] : cases) {
        SCOPED_TRACE(name);
        // Copy suits this test because it needs neither an application nor an account and shows an
        // alert when it succeeds, so a share that slipped through would be noticed.
        SSFrameworkSocial::shareWithSocial(SSFrameworkSocialTypeCopy, "app", params, host);
        // Read from the first event on, with no mark, because no case in this test may record a
        // share event at all.
        EXPECT_TRUE(shareEvents().empty());
        EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
    }
}

}  // namespace
