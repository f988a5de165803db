/*
 * Sends mails through QVMailer and QVPasswordMailer to a relay peer on localhost, then reads back
 * the form bodies the peer recorded. The fixture's SetUp starts a peer with a certificate from a
 * test authority and points the mailers at it through two environment variables, so it has to run
 * before a mailer is created. QVMailer reports to a delegate while the main run loop turns,
 * whereas QVPasswordMailer blocks its caller and returns a bool. The variables belong to the whole
 * process, so a case that changes them must be followed by a fresh SetUp.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "platform/base/Json.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Text.h"
#include "platform/net/NetworkSettings.h"
#include "qv/QVBase64.h"
#include "qv/QVLocalization.h"
#include "qv/QVMailRelay.h"
#include "qv/QVMailer.h"
#include "qv/QVPasswordMailer.h"
#include "qv/QvTestSupport.h"
#include "webhost/MailRelayPeer.h"

namespace {

using RelayAnswer = peers::MailRelayPeer::Answer;

// The static local makes the authority once per process, on first use. Its file is registered as
// the trusted CA on each call, so the client accepts the certificates issued from it even if a
// test has changed the network settings.
std::shared_ptr<peers::TestCertificateAuthority> authority() {
    static auto ca = peers::TestCertificateAuthority::create("Corvana QV Test CA");
    net::NetworkSettings::setCAFile(ca->caFile());
    return ca;
}

// Turns the main run loop until the predicate holds or the time is up. With a predicate that stays
// false it becomes a fixed wait, which the tests use to give unwanted callbacks a chance to
// arrive.
bool waitForMailer(const std::function<bool()>& predicate, double seconds = 10) {
    return base::RunLoop::main().runUntil(predicate, seconds);
}

// The names of a raw form body's fields, in order.
std::vector<std::string> fieldNames(const std::string& body) {
    std::vector<std::string> out;
    // Works on the undecoded body, so an unescaped "&" inside a value would show up as an extra
    // field: "a=1&b=2" gives a and b. A piece without "=" is kept whole, because find returns
    // npos.
    for (const auto& pair : base::text::split(body, "&"))
        out.push_back(pair.substr(0, pair.find('=')));
    return out;
}

struct RecordingDelegate : QVMailerDelegate {
    void mailerDidFinish(QVMailer&) override { events.push_back("finish"); }
    void mailerDidFail(QVMailer&) override { events.push_back("fail"); }
    std::vector<std::string> events;
};

class QVMailerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        relay_ = peers::MailRelayPeer::start(authority()->issue({"localhost"}));
        ASSERT_TRUE(relay_);
        setenv("CORVANA_WEB_HOST_URL", relay_->baseUrl().c_str(), 1);
        setenv("CORVANA_MAIL_RELAY_PASSWORD", "relay-secret", 1);
    }

    // Sends one mail and waits for the delegate.
    std::vector<std::string> send(
        const std::function<std::shared_ptr<QVMailer>(std::weak_ptr<QVMailerDelegate>)>& make) {
        // The mailer is handed a weak pointer, so this local is what keeps the delegate alive
        // until its event has come.
        auto delegate = std::make_shared<RecordingDelegate>();
        auto mailer = make(delegate);
        // On a timeout this records a failure and returns an empty list, so the caller's
        // comparison fails as well.
        EXPECT_TRUE(waitForMailer([&] { return !delegate->events.empty(); }));
        return delegate->events;
    }

    std::unique_ptr<peers::MailRelayPeer> relay_;
};

TEST_F(QVMailerTest, FieldsComeInOrderAndEachValueIsOneField) {
    struct Case {
        const char* what;
        std::function<std::shared_ptr<QVMailer>(std::weak_ptr<QVMailerDelegate>)> make;
        std::vector<std::string> fields;
    };
    const std::vector<std::string> plain{"password", "email", "subject", "message"};
    // Copies the four basic fields and appends the extra ones, as attachments are expected after
    // the message.
    auto with = [&](std::vector<std::string> extra) {
        auto all = plain;
        all.insert(all.end(), extra.begin(), extra.end());
        return all;
    };
    // The checks after the loop pick requests by position: 0 is the plain mail, 1 the single
    // attachment and 4 the file list. A case inserted before them shifts these numbers.
    const Case cases[] = {
        {"no attachment",
         [](auto d) { return QVMailer::create(d, "a@b.c", "Hi", "text &email=x@evil.test"); },
         plain},
        {"one attachment",
         [](auto d) {
             return QVMailer::create(d, "a@b.c", "Hi", "text", "image/png", "a.png",
                                     base::Data{1, 2, 3});
         },
         with({"filetype", "filename", "filedata"})},
        {"an attachment without bytes is left out",
         [](auto d) {
             return QVMailer::create(d, "a@b.c", "Hi", "text", "image/png", "a.png", {});
         },
         plain},
        {"an empty file list is left out",
         [](auto d) {
             return QVMailer::create(d, "a@b.c", "Hi", "text", std::vector<QVMailer::FileItem>{});
         },
         plain},
        {"a file list",
         [](auto d) {
             return QVMailer::create(
                 d, "a@b.c", "Hi", "text",
                 std::vector<QVMailer::FileItem>{{"a.txt", "text/plain", {'A'}},
                                                 {"b.txt", "text/plain", {'B'}}});
         },
         with({"files"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The peer keeps the requests of the earlier cases, so the case is judged by the growth of
        // the list: exactly one more, and the last one is its own.
        std::size_t before = relay_->requests().size();
        EXPECT_EQ(send(c.make), std::vector<std::string>{"finish"});
        auto requests = relay_->requests();
        ASSERT_EQ(requests.size(), before + 1);
        const auto& r = requests.back();
        EXPECT_EQ(r.path, "/attmailer.php");
        EXPECT_EQ(fieldNames(r.body), c.fields);
        EXPECT_EQ(r.param("password"), "relay-secret");
        EXPECT_EQ(r.param("email"), "a@b.c");
    }
    auto requests = relay_->requests();
    // The decoded value holds the "&email=" text again, while the field names above showed no
    // second email field, so it travelled escaped within the message.
    EXPECT_EQ(requests[0].param("message"), "text &email=x@evil.test");
    EXPECT_EQ(requests[1].param("filedata"), "AQID");
    auto files = base::parseJson(requests[4].param("files"));
    ASSERT_TRUE(files.ok());
    const base::Array* list = files->getArray();
    ASSERT_TRUE(list && list->size() == 2u);
    EXPECT_EQ(list->at(0)["name"].stringValue(), "a.txt");
    // The single byte 'B' is 0x42. Its bits give 16 and, padded with zeros, 32, which are Q and g,
    // followed by two padding signs.
    EXPECT_EQ(list->at(1)["data"].stringValue(), "Qg==");
}

TEST_F(QVMailerTest, OnlyExactlyOkIsAccepted) {
    struct Case {
        RelayAnswer answer;
        const char* expected;
    };
    // An answer with a trailing newline counts as a refusal, so the reply is compared whole and
    // not trimmed. A dropped connection must also end in a fail event and not leave the sender
    // waiting.
    const Case cases[] = {{RelayAnswer::Ok, "finish"},
                          {RelayAnswer::OkNewline, "fail"},
                          {RelayAnswer::No, "fail"},
                          {RelayAnswer::ServerError, "fail"},
                          {RelayAnswer::Drop, "fail"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.answer));
        relay_->setAnswer(c.answer);
        EXPECT_EQ(send([](auto d) { return QVMailer::create(d, "a@b.c", "Hi", "text"); }),
                  std::vector<std::string>{c.expected});
    }
}

TEST_F(QVMailerTest, IncompleteMailIsNeverSent) {
    auto delegate = std::make_shared<RecordingDelegate>();
    auto noSubject = QVMailer::create(delegate, "a@b.c", "", "text");
    auto noAddress = QVMailer::create(delegate, "", "Hi", "text");
    EXPECT_FALSE(noSubject->isSending());
    EXPECT_FALSE(noAddress->isSending());
    // Neither a finish nor a fail event is due for a mail without subject or address. The loop
    // runs for 0.3 seconds so that a late event or request would be seen by the checks below.
    waitForMailer([] { return false; }, 0.3);
    EXPECT_TRUE(delegate->events.empty());
    EXPECT_TRUE(relay_->requests().empty());
}

TEST_F(QVMailerTest, ARelayThatCannotBeUsedIsNotAsked) {
    struct Case {
        const char* what;
        std::function<void()> configure;
        qvmailrelay::ErrorCode code;
    };
    const Case cases[] = {
        {"no password", [] { unsetenv("CORVANA_MAIL_RELAY_PASSWORD"); },
         qvmailrelay::kNoPasswordError},
        {"an empty password", [] { setenv("CORVANA_MAIL_RELAY_PASSWORD", "", 1); },
         qvmailrelay::kNoPasswordError},
        {"plain http", [] { setenv("CORVANA_WEB_HOST_URL", "http://127.0.0.1:1", 1); },
         qvmailrelay::kInsecureHostError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Restores both environment variables, which the case before has changed, and starts a new
        // peer with an empty request list. Without it the password would still be missing when the
        // plain http case runs, and that case would fail with the wrong code.
        SetUp();
        c.configure();
        auto delegate = std::make_shared<RecordingDelegate>();
        auto mailer = QVMailer::create(delegate, "a@b.c", "Hi", "text");
        ASSERT_TRUE(waitForMailer([&] { return !delegate->events.empty(); }));
        EXPECT_EQ(delegate->events, std::vector<std::string>{"fail"});
        ASSERT_TRUE(mailer->error());
        EXPECT_EQ(mailer->error()->domain(), qvmailrelay::kErrorDomain);
        EXPECT_EQ(mailer->error()->code(), c.code);
        // The blocking mailer reads the same settings and has no error to hand out, so the refusal
        // shows as false.
        EXPECT_FALSE(QVPasswordMailer::sendMessage("text", "Hi", "a@b.c"));
        EXPECT_TRUE(relay_->requests().empty());
    }
}

TEST_F(QVMailerTest, MailerLivesWhileItsRequestRunsAndCancelSilencesIt) {
    auto delegate = std::make_shared<RecordingDelegate>();
    // The returned pointer is dropped at once, so the finish event can arrive only if the mailer
    // is kept alive by its running request.
    QVMailer::create(delegate, "a@b.c", "Hi", "text");  // not kept by the caller
    EXPECT_TRUE(waitForMailer([&] { return !delegate->events.empty(); }));

    auto cancelled = QVMailer::create(delegate, "a@b.c", "Hi", "again");
    cancelled->cancel();
    waitForMailer([] { return false; }, 0.3);
    // The one finish belongs to the first mail. The cancelled one adds neither finish nor fail,
    // even after the loop has run on.
    EXPECT_EQ(delegate->events, std::vector<std::string>{"finish"});
}

// Adds localized texts to the relay fixture. The Russian body uses two of the five arguments, and
// the German one has the same format as the English, so the cases can tell a differing translation
// from an equal one.
class QVPasswordMailerTest : public QVMailerTest {
  protected:
    void SetUp() override {
        QVMailerTest::SetUp();
        qvtest::useTestEnvironment();
        QVLocalization::resetForTesting();
        QVLocalization::initLocalization();
        bundle_.write("en.lproj/Localization_QVPasswordMailer.strings",
                      "\"ProfilePasswordMailSubject\" = \"Your %@ password\";\n"
                      "\"PasswordMailer_Body\" = \"%1$@: %3$@ / %5$@ (%2$@, %4$@)\";");
        bundle_.write("ru.lproj/Localization_QVPasswordMailer.strings",
                      "\"ProfilePasswordMailSubject\" = \"Пароль %@\";\n"
                      "\"PasswordMailer_Body\" = \"%1$@: пароль %5$@\";");
        bundle_.write("de.lproj/Localization_QVPasswordMailer.strings",
                      "\"PasswordMailer_Body\" = \"%1$@: %3$@ / %5$@ (%2$@, %4$@)\";");
    }
    qvtest::TempBundle bundle_;
};

TEST_F(QVPasswordMailerTest, BodyIsEnglishFirstThenTheLanguageWhenItDiffers) {
    struct Case {
        const char* language;
        std::string subject;
        std::string body;
    };
    // Arguments 1, 2 and 4 are the product, 3 the user and 5 the password. The Russian text
    // differs from the English and follows it after a blank line; the German one comes out
    // identical and is not repeated.
    const Case cases[] = {
        {"en", "Your Fit password", "Fit: ann / p+w (Fit, Fit)"},
        {"ru", "Пароль Fit", "Fit: ann / p+w (Fit, Fit)\n\nFit: пароль p+w"},
        {"de", "ProfilePasswordMailSubject", "Fit: ann / p+w (Fit, Fit)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        QVLocalization::changeApplicationLanguage(c.language);
        EXPECT_EQ(QVPasswordMailer::messageForUserWithName("ann", "p+w", "ann@x.y", "Fit"), c.body);
        if (std::string(c.language) != "de") {
            EXPECT_EQ(QVPasswordMailer::subjectForProduct("Fit"), c.subject);
        }
    }
}

TEST_F(QVPasswordMailerTest, SendsTheBodyInBase64WithPlusAndSlashEscaped) {
    // "?" x3 and ">" x3 encode to "Pz8/Pj4+": both "/" and "+" appear.
    const std::string text = std::string(3, '?') + ">>>";
    bool accepted = false;
    // The call blocks its thread until the outcome is known, so it runs on a worker while the main
    // thread goes on turning the loop.
    std::thread worker([&] { accepted = QVPasswordMailer::sendMessage(text, "Hi", "a@b.c"); });
    ASSERT_TRUE(waitForMailer([&] { return !relay_->requests().empty(); }));
    waitForMailer([] { return false; }, 0.2);
    // The flag is written by the worker without a lock, so it may be read only after the join. The
    // loop does not turn during the join, which is why it gets another 0.2 seconds before.
    worker.join();
    EXPECT_TRUE(accepted);

    auto r = relay_->requests().at(0);
    EXPECT_EQ(r.path, "/mailer.php");
    EXPECT_EQ(fieldNames(r.body),
              (std::vector<std::string>{"version", "password", "email", "subject", "message"}));
    EXPECT_EQ(r.param("version"), "2");
    // Checked on the raw body, because form decoding would turn a bare "+" into a space and
    // corrupt the Base64. The decoded parameter below then has both signs back.
    EXPECT_NE(r.body.find("message=Pz8%2FPj4%2B"), std::string::npos) << r.body;
    EXPECT_EQ(r.param("message"), "Pz8/Pj4+");

    // On the main thread it waits on the loop; a refusal is NO.
    relay_->setAnswer(RelayAnswer::OkNewline);
    EXPECT_FALSE(QVPasswordMailer::sendPassword("pw", "ann", "a@b.c", "Fit"));
    // One request from the worker and one from sendPassword, so the refused mail was sent once and
    // not retried.
    EXPECT_EQ(relay_->requests().size(), 2u);
}

}  // namespace
