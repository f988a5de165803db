// What each destination hands to the device.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/share/sheet/SSFrameworkCopy.h"
#include "app/share/sheet/SSFrameworkFacebook.h"
#include "app/share/sheet/SSFrameworkInstagram.h"
#include "app/share/sheet/SSFrameworkMail.h"
#include "app/share/sheet/SSFrameworkSMS.h"
#include "app/share/sheet/SSFrameworkTencent.h"
#include "app/share/sheet/SSFrameworkTwitter.h"
#include "app/share/sheet/SSFrameworkWeibo.h"
#include "app/share/sheet/SSFrameworkWhatsapp.h"
#include "platform/base/Files.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/Image.h"
#include "platform/svc/ActivityViewController.h"
#include "platform/svc/ComposeViewController.h"
#include "platform/svc/DocumentInteractionController.h"
#include "platform/svc/InstalledApplications.h"
#include "platform/svc/MailComposeViewController.h"
#include "platform/svc/MailComposer.h"
#include "platform/svc/MessageComposeViewController.h"
#include "platform/svc/Pasteboard.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace {

using base::Value;

// Calls each destination directly, without the sheet or the dispatcher, and then looks at what the
// platform received: a presented composer, the pasteboard, an opened address or a document handed
// over. The host sits in a visible window because the composers are presented on it.
class Destinations : public ::testing::Test {
  protected:
    void SetUp() override {
        host = std::make_shared<ui::ViewController>();
        window = std::make_shared<ui::Window>();
        window->setRootViewController(host);
        window->makeKeyAndVisible();
    }
    // One second of run loop time, enough for a presentation or dismissal on the host to finish.
    static void settle() { base::RunLoop::main().advance(1); }
    template <class T>
    std::shared_ptr<T> presented() {
        // Gives null if the host presents nothing or presents another kind of controller, so
        // asserting on it checks the type too.
        return std::dynamic_pointer_cast<T>(host->presentedViewController());
    }
    // Made in memory, so the tests need no picture file. Its small, known size lets the message
    // test compare what comes back after decoding.
    std::shared_ptr<gfx::Image> picture = gfx::Image::filled(gfx::Color(1, 0, 0, 1), {8, 8});
    // Preparation runs only with custom parameters, as through the sheet.
    Value custom = Value::dictionary({{"custom", Value::dictionary()}});
    std::shared_ptr<ui::ViewController> host;
    std::shared_ptr<ui::Window> window;
};

TEST_F(Destinations, AvailabilityByServiceAndInstalledApplication) {
    EXPECT_FALSE(SSFrameworkFacebook::isAvailable());
    EXPECT_FALSE(SSFrameworkWhatsapp::isAvailable());
    EXPECT_TRUE(SSFrameworkSMS::isAvailable());
    EXPECT_TRUE(SSFrameworkMail::isAvailable());
    EXPECT_TRUE(SSFrameworkCopy::isAvailable());
    struct Case {
        const char* installed;
        // A plain function pointer is enough here, as the availability checks are static and take
        // no arguments.
        bool (*available)();
    };
    const std::vector<Case> cases = {
        {"fb-messenger", SSFrameworkFacebook::isAvailable},
        {"fb", SSFrameworkFacebook::isAvailable},
        {"twitter", SSFrameworkTwitter::isAvailable},
        {"weibo", SSFrameworkWeibo::isAvailable},
        {"tencentweibohd", SSFrameworkTencent::isAvailable},
        {"instagram", SSFrameworkInstagram::isAvailable},
        {"whatsapp", SSFrameworkWhatsapp::isAvailable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.installed);
        // Checked before the install as well, so that the change to true is owed to this
        // application alone.
        EXPECT_FALSE(c.available());
        svc::InstalledApplications::install(c.installed);
        EXPECT_TRUE(c.available());
        // Facebook stands in the table twice, for "fb-messenger" and for "fb". Without removing
        // the first, the second round would already find it available and fail.
        svc::InstalledApplications::uninstall(c.installed);
    }
    // The second way to be available: with no application installed, a system compose service is
    // enough, and only for the type that is listed.
    svc::ComposeViewController::setAvailableServiceTypes({"twitter"});
    EXPECT_TRUE(SSFrameworkTwitter::isAvailable());
    EXPECT_FALSE(SSFrameworkFacebook::isAvailable());
}

TEST_F(Destinations, FacebookTakesTextAndLinkButNeverThePicture) {
    const Value d = Value::dictionary({{"text", "hello"},
                                       {"url", SSFrameworkSocial::urlValue("https://a.example/")},
                                       {"image", SSFrameworkSocial::imageValue(picture)}});
    SSFrameworkFacebook::shareWithDict(d, custom, host, [](bool) {});
    auto sheet = presented<svc::ComposeViewController>();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->serviceType(), "facebook");
    EXPECT_EQ(sheet->initialText(), "hello");
    EXPECT_EQ(sheet->urls(), std::vector<std::string>{"https://a.example/"});
    EXPECT_TRUE(sheet->images().empty());
    // There is no settle() after this, so the next check passes only if the sheet is gone as soon
    // as post() returns.
    sheet->post();
    EXPECT_FALSE(host->presentedViewController()) << "the sheet goes without animation";
    EXPECT_FALSE(SSFrameworkFacebook::holder<true>()) << "the holder is emptied";

    // The same dictionary goes to Twitter, which does attach the picture. That shows the entry was
    // usable and that Facebook left it out by its own rule.
    SSFrameworkTwitter::shareWithDict(d, custom, host);
    sheet = presented<svc::ComposeViewController>();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->images().size(), 1u);
}

TEST_F(Destinations, CopyPutsThePictureThenTheTextThenSaysSo) {
    SSFrameworkCopy::shareWithDict(
        Value::dictionary({{"text", "hi"}, {"image", SSFrameworkSocial::imageValue(picture)}}),
        custom, host);
    // Read straight after the call, with no run loop in between: the pasteboard must be filled by
    // the time shareWithDict returns.
    auto items = svc::Pasteboard::generalPasteboard()->items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].type, svc::Pasteboard::kTypePNG);
    EXPECT_TRUE(gfx::Image::fromData(items[0].data));
    EXPECT_EQ(items[1].type, svc::Pasteboard::kTypeUTF8PlainText);
    // The pasteboard holds raw bytes, so the text is built from them by range; its length comes
    // from the data and not from a closing zero.
    EXPECT_EQ(std::string(items[1].data.begin(), items[1].data.end()), "hi");
    EXPECT_FALSE(svc::Pasteboard::generalPasteboard()->isPersistent());
    auto alerts = ui::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title(), "Copied");
    EXPECT_EQ(alerts[0]->message(), "Paste and send to your friends.");
    EXPECT_EQ(alerts[0]->buttonTitleAtIndex(0), "OK");
    // Closed at once and without animation, because the second half expects no visible alert and
    // would otherwise find this one.
    alerts[0]->dismissWithClickedButtonIndex(0, false);

    // A subject is not something Copy looks at. The dictionary isn't empty, yet it has neither
    // text nor picture, so the pasteboard keeps its two earlier items instead of being cleared.
    SSFrameworkCopy::shareWithDict(Value::dictionary({{"subject", "no text"}}), custom, host);
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty()) << "nothing to copy, nothing said";
    EXPECT_EQ(svc::Pasteboard::generalPasteboard()->items().size(), 2u);
}

TEST_F(Destinations, WhatsappEncodesEveryReservedCharacter) {
    svc::InstalledApplications::install("whatsapp");
    // One sample for each kind of trouble: "&" and "+" have a meaning of their own in a query, a
    // space must become %20 and not "+", the slash is encoded too, and "é" goes out as its two
    // UTF-8 bytes, C3 and A9.
    SSFrameworkWhatsapp::shareWithDict(Value::dictionary({{"text", "a&b+c d/é"}}), custom, host);
    const auto& opened = ui::Application::shared().openedURLs();
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened.back(), "whatsapp://send?text=a%26b%2Bc%20d%2F%C3%A9");
}

TEST_F(Destinations, WhatsappWithoutTheApplicationOpensNothing) {
    SSFrameworkWhatsapp::shareWithDict(Value::dictionary({{"text", "x"}}), custom, host);
    // Other addresses may be opened without failing the test; only the whatsapp scheme is ruled
    // out. rfind with position 0 can match at the very start only, so it returns 0 for that prefix
    // and npos for everything else.
    for (const auto& url : ui::Application::shared().openedURLs())
        EXPECT_NE(url.rfind("whatsapp:", 0), 0u) << url;
}

TEST_F(Destinations, MailSubjectBodyAndAttachment) {
    // Without this no mail composer is presented and the assertion in the loop would fail.
    svc::MailComposer::setCanSendMail(true);
    struct Case {
        const char* name;
        Value dict;
        std::string subject, body;
        std::size_t attachments;
    };
    // The second dictionary has an entry, but none that mail reads. This brings out the defaults:
    // a fixed subject, an empty body and no attachment.
    const std::vector<Case> cases = {
        {"all",
         Value::dictionary(
             {{"subject", "S"}, {"text", "B"}, {"image", SSFrameworkSocial::imageValue(picture)}}),
         "S", "B", 1},
        {"no subject, no text, no picture", Value::dictionary({{"other", 1}}), "Corvana", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SSFrameworkMail::shareWithDict(c.dict, custom, host);
        auto mail = presented<svc::MailComposeViewController>();
        ASSERT_TRUE(mail);
        EXPECT_EQ(mail->subject(), c.subject);
        EXPECT_EQ(mail->messageBody(), c.body);
        // Fatal on purpose, because the lines below read attachment 0.
        ASSERT_EQ(mail->attachments().size(), c.attachments);
        if (c.attachments) {
            EXPECT_EQ(mail->attachments()[0].mimeType, "image/jpeg");
            EXPECT_EQ(mail->attachments()[0].fileName, SSFrameworkMail::kAttachmentFileName);
        }
        // The composer must be off the host before the next case presents its own, so cancel() is
        // followed by time for the dismissal.
        mail->cancel();
        settle();
        EXPECT_FALSE(host->presentedViewController());
    }
}

TEST_F(Destinations, SmsAttachesThePictureAsPng) {
    SSFrameworkSMS::shareWithDict(
        Value::dictionary({{"text", "B"}, {"image", SSFrameworkSocial::imageValue(picture)}}),
        custom, host);
    auto sms = presented<svc::MessageComposeViewController>();
    ASSERT_TRUE(sms);
    EXPECT_EQ(sms->body(), "B");
    ASSERT_EQ(sms->attachments().size(), 1u);
    EXPECT_EQ(sms->attachments()[0].typeIdentifier, "public.data");
    // The declared type is the general "public.data" and doesn't say what the bytes are, so they
    // are decoded. Equal sizes show that the picture was not scaled on its way.
    auto image = gfx::Image::fromData(sms->attachments()[0].data);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), picture->size());
}

TEST_F(Destinations, InstagramHandsTheWrittenPictureWithItsCaption) {
    // The menu lists applications that can take the file, so one must be installed before sharing;
    // the last test in this file shows the other side.
    svc::InstalledApplications::install("instagram");
    SSFrameworkInstagram::shareWithDict(
        Value::dictionary({{"text", "caption"}, {"image", SSFrameworkSocial::imageValue(picture)}}),
        custom, host);
    const std::string path = SSFrameworkInstagram::filePath();
    ASSERT_TRUE(base::files::exists(path));
    // The document controller has to outlive the call that made it, as the menu is used later. The
    // holder keeps it, and that is also where the test gets it.
    auto doc = SSFrameworkInstagram::holder()->doc();
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->URL(), SSFrameworkInstagram::fileURL(path));
    EXPECT_EQ(doc->UTI(), "com.instagram.exclusivegram");
    EXPECT_EQ(doc->annotation()["InstagramCaption"].stringValue(), "caption");
    ASSERT_TRUE(doc->isMenuVisible());
    ui::TestDriver driver;
    EXPECT_TRUE(driver.tap("instagram"));
    // The file is handed over after the tap, so the run loop has to move before the record is
    // read.
    settle();
    auto handed = svc::InstalledApplications::handOvers();
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].fileURL, doc->URL());

    // No picture: nothing is handed over, not even the earlier file.
    SSFrameworkInstagram::shareWithDict(Value::dictionary({{"text", "again"}}), custom, host);
    // The file of the first share may still be on disk, so the holder is what must be checked: it
    // has to have let go of the earlier document.
    EXPECT_FALSE(SSFrameworkInstagram::holder()->doc());
}

TEST_F(Destinations, InstagramFileURLIsPercentEncoded) {
    // Slashes stay as they are because they separate the parts of the path, unlike in the WhatsApp
    // text, where a slash is encoded. The space becomes %20 and the plus %2B.
    EXPECT_EQ(SSFrameworkInstagram::fileURL("/home/a b/Documents/x+y.igo"),
              "file:///home/a%20b/Documents/x%2By.igo");
}

TEST_F(Destinations, InstagramWithoutAnApplicationShowsNoMenu) {
    SSFrameworkInstagram::shareWithDict(
        Value::dictionary({{"image", SSFrameworkSocial::imageValue(picture)}}), custom, host);
    // The document is made even though no application can open it; only its menu stays away. The
    // two must therefore be checked apart.
    auto doc = SSFrameworkInstagram::holder()->doc();
    ASSERT_TRUE(doc);
    EXPECT_FALSE(doc->isMenuVisible());
    EXPECT_TRUE(doc->annotation().isNull()) << "no text, no caption";
}

}  // namespace
