/*
 * Drives QVFacebook over a recording session and checks what each operation asks of the session
 * and what its handler hears. A test scripts the session's answers, starts an operation and then
 * runs the main run loop, because results arrive through it. Publishing first opens the session if
 * needed, then asks for missing publish permissions. Open Graph objects built by ogObjectWithName
 * are the input for sharing and publishing an action. The last test builds the log-in button from
 * image files and checks its layout.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "QvTestSupport.h"
#include "platform/base/Files.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/TextLayout.h"
#include "platform/svc/RecordingFacebookSession.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "qv/QVFacebook.h"
#include "qv/QVFacebookButton.h"

namespace {

using Names = std::vector<std::string>;
using ErrorOpt = std::optional<base::Error>;

// A wrapper with the application's permissions over a scripted session.
class QVFacebookTest : public ::testing::Test {
  protected:
    void SetUp() override {
        svc::FacebookSession::setActiveSession(session);
        facebook->prepareWithPermissions(
            {"public_profile", "user_birthday", "email", "publish_actions"},
            "http://web.example/facebook/dorvex/og.php");
        facebook->setAppNamespace("dorvex");
        // The application object is shared between tests, and a publish request waits while it is
        // inactive, so every test starts from the active state.
        ui::Application::shared().becomeActive();
    }

    // Runs an authorization and gives what its handler heard (none: it never ran).
    std::optional<ErrorOpt> authorizeForPublish(bool allowUI) {
        // Two levels: the outer optional tells whether the handler ran, the inner one holds its
        // error. A handler that ran with an empty inner value means success.
        std::optional<ErrorOpt> heard;
        facebook->authorizeForPublishAndAllowUI(allowUI, [&](const ErrorOpt& e) { heard = e; });
        base::RunLoop::main().runPending();
        return heard;
    }

    std::shared_ptr<svc::RecordingFacebookSession> session =
        std::make_shared<svc::RecordingFacebookSession>();
    std::shared_ptr<QVFacebook> facebook = std::make_shared<QVFacebook>();
};

TEST_F(QVFacebookTest, AuthorizedNeedsAnOpenSessionWithATokenAndThePermission) {
    EXPECT_FALSE(facebook->isAuthorized());
    session->setOpen("", {"publish_actions"});
    EXPECT_FALSE(facebook->isAuthorized()) << "open but no token";
    // The application also wants other permissions, but isAuthorized asks only for an open session
    // with a token. Whether a certain permission is held is a separate question.
    session->setOpen("token", {"email"});
    EXPECT_TRUE(facebook->isAuthorized());
    EXPECT_FALSE(facebook->isAuthorizedWithPermission("publish_actions"));
    session->setOpen("token", {"email", "publish_actions"});
    EXPECT_TRUE(facebook->isAuthorizedWithPermission("publish_actions"));
}

TEST_F(QVFacebookTest, PermissionSplitOfTheApplicationList) {
    EXPECT_EQ(facebook->readPermissons(), (Names{"public_profile", "user_birthday", "email"}));
    EXPECT_EQ(facebook->publishPermissions(), (Names{"publish_actions"}));
    // The kind of a permission follows from its name alone; "publish_stream" isn't in this
    // application's list at all.
    EXPECT_TRUE(QVFacebook::isPublishPermission("publish_stream"));
    EXPECT_FALSE(QVFacebook::isPublishPermission("email"));
}

TEST_F(QVFacebookTest, OpeningTheSession) {
    // A row sets either result or errorCode, never both: an empty result means the task must fault
    // with that code.
    struct Case {
        const char* name;
        bool open, keptToken, allowUI;
        std::optional<std::int64_t> loginError;
        std::optional<bool> result;  // none: faulted
        std::optional<std::int64_t> errorCode;
        std::size_t opens;
    };
    // A result of false isn't a failure: it says the session was open already and nothing was
    // done, while true says this call opened it. A kept token opens the session without any
    // interface. Without a token and without permission to show the interface, one open call is
    // still made and the task fails with 604.
    const Case cases[] = {
        {"already open", true, false, false, {}, false, {}, 0},
        {"kept token", false, true, false, {}, true, {}, 1},
        {"log-in shown", false, false, true, {}, true, {}, 1},
        {"log-in cancelled", false, false, true, 2, {}, 2, 1},
        {"no interface allowed", false, false, false, {}, {}, 604, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The wrapper stays the same while the active session changes under it, so it has to look
        // up the active session when an operation starts. A fresh recorder also makes the call
        // counts start at zero for each row.
        session = std::make_shared<svc::RecordingFacebookSession>();
        svc::FacebookSession::setActiveSession(session);
        if (c.open) session->setOpen("token", {"email"});
        if (c.keptToken) session->setKeptToken("kept", {"email"});
        if (c.loginError) session->setLoginError(base::Error("com.facebook.sdk", *c.loginError));
        auto task = facebook->openActiveSessionTaskAndAllowUI(c.allowUI);
        base::RunLoop::main().runPending();
        ASSERT_TRUE(task.isCompleted());
        EXPECT_EQ(session->calls("open").size(), c.opens);
        if (c.result) {
            EXPECT_FALSE(task.isFaulted());
            EXPECT_EQ(task.result(), *c.result);
        } else {
            EXPECT_EQ(task.error().code(), *c.errorCode);
        }
    }
    // Looks at the session of the last row, which is still in the fixture. That row must be one
    // that calls open, or at(0) throws. Three permissions are asked for, the read ones;
    // "publish_actions" is left to the separate publish request.
    const auto open = session->calls("open").at(0).args;
    EXPECT_EQ(open["permissions"].size(), 3u);
    EXPECT_EQ(open["loginBehavior"].intValue(), 3);
    EXPECT_EQ(open["defaultAudience"].intValue(), 0);
}

TEST_F(QVFacebookTest, NoInterfaceAndNoTokenFailsAt604AndTellsTheStateBlock) {
    std::vector<ErrorOpt> told;
    facebook->setAuthorizationStateChangeBlock([&](const ErrorOpt& e) { told.push_back(e); });
    const auto heard = authorizeForPublish(false);
    // Checks both levels: the handler ran, and it was given an error.
    ASSERT_TRUE(heard && *heard);
    EXPECT_EQ((*heard)->domain(), QVFacebook::kErrorDomain);
    EXPECT_EQ((*heard)->code(), 604);
    // The state block hears of the failure once, in addition to the handler. No publish request
    // may follow, since the session never opened.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0]->code(), 604);
    EXPECT_TRUE(session->calls("requestPublish").empty());
}

TEST_F(QVFacebookTest, PublishPermissions) {
    // The field granted scripts the session's reply: left empty, the session grants what was asked
    // for, while an empty list grants nothing without reporting an error.
    struct Case {
        const char* name;
        Names held;
        bool allowUI;
        std::optional<Names> granted;
        bool declineWithError;
        std::size_t requests;
        std::optional<std::int64_t> errorCode;
    };
    // 605 means a publish permission is missing at the end. That is so after a request that went
    // through but granted nothing, and also when no interface is allowed, where no request is made
    // at all. An error from the request itself is passed on with its own code, here 2.
    const Case cases[] = {
        {"every permission held: no request", {"email", "publish_actions"}, true, {}, false, 0, {}},
        {"granted", {"email"}, true, {}, false, 1, {}},
        {"still missing after the request", {"email"}, true, Names{}, false, 1, 605},
        {"request failed", {"email"}, true, {}, true, 1, 2},
        {"missing and no interface allowed", {"email"}, false, {}, false, 0, 605},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        session = std::make_shared<svc::RecordingFacebookSession>();
        svc::FacebookSession::setActiveSession(session);
        session->setOpen("token", c.held);
        // The answer has to be in place before the authorization starts, because the helper also
        // runs the loop that delivers it.
        session->setPublishAnswer(
            c.declineWithError ? ErrorOpt(base::Error("com.facebook.sdk", 2)) : std::nullopt,
            c.granted);
        const auto heard = authorizeForPublish(c.allowUI);
        ASSERT_TRUE(heard.has_value()) << "handler ran";
        EXPECT_EQ(session->calls("requestPublish").size(), c.requests);
        if (c.errorCode) {
            ASSERT_TRUE(heard->has_value());
            EXPECT_EQ((*heard)->code(), *c.errorCode);
        } else {
            EXPECT_FALSE(heard->has_value());
        }
    }
}

TEST_F(QVFacebookTest, PublishRequestAsksForTheMissingOnesForEveryone) {
    session->setOpen("token", {"email"});
    ASSERT_TRUE(authorizeForPublish(true));
    const auto request = session->calls("requestPublish").at(0).args;
    // Only the permission not yet held is asked for; "email", which the session already has, isn't
    // repeated.
    EXPECT_EQ(request["permissions"], base::Value::array({"publish_actions"}));
    EXPECT_EQ(request["defaultAudience"].intValue(), 30);
    EXPECT_TRUE(facebook->isAuthorizedWithPermission("publish_actions"));
}

TEST_F(QVFacebookTest, PublishRequestWaitsUntilTheApplicationIsActive) {
    session->setOpen("token", {"email"});
    ui::Application::shared().resignActive();
    auto heard = authorizeForPublish(true);
    EXPECT_FALSE(heard.has_value());
    EXPECT_TRUE(session->calls("requestPublish").empty());

    std::optional<ErrorOpt> late;
    facebook->authorizeForPublishAndAllowUI(true, [&](const ErrorOpt& e) { late = e; });
    base::RunLoop::main().runPending();
    ui::Application::shared().becomeActive();
    base::RunLoop::main().runPending();
    ASSERT_TRUE(late.has_value());
    EXPECT_FALSE(late->has_value());
    EXPECT_GE(session->calls("requestPublish").size(), 1u);
}

TEST_F(QVFacebookTest, EachNotificationWaitRunsOnce) {
    // Two waits on the same name must both run, neither replacing the other. The name is posted
    // twice, and each counter stops at 1 because a wait is removed once it has run.
    int first = 0, second = 0;
    facebook->trackNotificationWithName("Ready", [&](const auto&) { ++first; });
    facebook->trackNotificationWithName("Ready", [&](const auto&) { ++second; });
    auto& center = base::NotificationCenter::defaultCenter();
    center.post("Other");
    EXPECT_EQ(first + second, 0);
    center.post("Ready");
    center.post("Ready");
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(facebook->pendingNotificationCount("Ready"), 0u);
}

TEST_F(QVFacebookTest, OpenGraphObjects) {
    const auto object =
        facebook->ogObjectWithName("object", "share", "Title", "Desc", "http://img", {}, {});
    EXPECT_EQ(object["type"].stringValue(), "object");
    EXPECT_EQ(object["url"].stringValue(),
              "http://web.example/facebook/dorvex/og.php?action=share&object=object"
              "&title=Title&description=Desc&image=http%3A%2F%2Fimg");

    // A type other than "object" gets the namespace as a prefix and as the last URL parameter. The
    // title tries to look like a parameter: escaped to "%26namespace%3Dx", it stays a title. The
    // empty description is left out of the URL, the extra parameter "lang" comes before the
    // namespace, and the data dictionary goes into the object, not into the URL.
    const auto named = facebook->ogObjectWithName("achievement", "share", "&namespace=x", "", "i",
                                                  base::Value::dictionary({{"level", 3}}),
                                                  base::Value::dictionary({{"lang", "de"}}));
    EXPECT_EQ(named["type"].stringValue(), "dorvex:achievement");
    EXPECT_EQ(named["url"].stringValue(),
              "http://web.example/facebook/dorvex/og.php?action=share&object=achievement"
              "&title=%26namespace%3Dx&image=i&lang=de&namespace=dorvex");
    EXPECT_EQ(named["data"]["level"].intValue(), 3);

    // Without a title no object is made; the caller gets a null value and must check for it before
    // sharing.
    EXPECT_TRUE(
        facebook->ogObjectWithName("object", "share", std::nullopt, "d", "i", {}, {}).isNull());
    // This wrapper has an object URL but no namespace, which a type such as "achievement" can't do
    // without.
    QVFacebook bare;
    bare.setOgObjectURL("http://x/og.php");
    EXPECT_TRUE(bare.ogObjectWithName("achievement", "share", "t", "d", "i", {}, {}).isNull())
        << "no namespace";
}

TEST_F(QVFacebookTest, SharingAnAction) {
    const auto object = facebook->ogObjectWithName("achievement", "share", "T", "D", "I", {}, {});
    struct Result {
        int calls = 0;
        bool success = false;
        ErrorOpt error;
    };
    auto share = [&](const std::string& action, const base::Value& ogObject) {
        // The handler shares ownership of the result, so there is something to write to whenever
        // it runs; the caller gets a copy of the state after the loop has run.
        auto result = std::make_shared<Result>();
        facebook->shareAction(action, "achievement", ogObject,
                              [result](bool success, const ErrorOpt& error) {
                                  ++result->calls;
                                  result->success = success;
                                  result->error = error;
                              });
        base::RunLoop::main().runPending();
        return *result;
    };

    // Bad input must still reach the handler, exactly once, or a caller would wait for an answer
    // that never comes. The null object further down has to do the same.
    const auto missing = share("", object);
    EXPECT_EQ(missing.calls, 1);
    EXPECT_FALSE(missing.success);
    ASSERT_TRUE(missing.error);
    EXPECT_EQ(missing.error->domain(), QVFacebook::kErrorDomain);
    EXPECT_EQ(share("share", {}).calls, 1);

    // While the share dialog isn't available, sharing goes through the feed dialog. How it ended
    // is read from the URL it returns: only one with a "post_id" counts as a post, since the plain
    // success URL comes without proof of one.
    session->setFeedAnswer(true, svc::FacebookSession::kDialogSuccessURL);
    EXPECT_FALSE(share("share", object).success) << "the fixed success URL is no post";
    session->setFeedAnswer(true, "fbconnect://success?post_id=7");
    EXPECT_TRUE(share("share", object).success);
    const auto feed = session->calls("feedDialog").back().args["params"];
    // The feed dialog takes no Open Graph object, so the object's title is passed as the name and
    // its URL as the link.
    EXPECT_EQ(feed["name"].stringValue(), "T");
    EXPECT_EQ(feed["link"], object["url"]);

    // Once available, the share dialog is chosen over the feed dialog, and a "postId" in its
    // answer counts as success. The action "post" is sent under the type "og:posts", and the
    // object is passed as its URL under its own type name.
    session->setShareDialogAvailable(true);
    session->setShareDialogAnswer(base::Value::dictionary({{"postId", "9"}}));
    EXPECT_TRUE(share("post", object).success);
    const auto dialog = session->calls("shareDialog").back().args["params"];
    EXPECT_EQ(dialog["actionType"].stringValue(), "og:posts");
    EXPECT_EQ(dialog["action"]["achievement"], object["url"]);
}

TEST_F(QVFacebookTest, PublishingAnActionPostsToTheGraph) {
    const auto object = facebook->ogObjectWithName("achievement", "share", "T", "D", "I", {}, {});
    std::optional<ErrorOpt> heard;
    facebook->publishActionWithName("share", "achievement", object, "Well done",
                                    std::string("http://img/1.png"),
                                    [&](const ErrorOpt& e) { heard = e; });
    base::RunLoop::main().runPending();
    ASSERT_TRUE(heard.has_value());
    EXPECT_FALSE(heard->has_value());
    const auto graph = session->calls("graph").at(0).args;
    // The path is built from the namespace and the action: "dorvex" and "share" give
    // "me/dorvex:share".
    EXPECT_EQ(graph["path"].stringValue(), "me/dorvex:share");
    EXPECT_EQ(graph["method"].stringValue(), "POST");
    const auto& params = graph["parameters"];
    // The object goes in as its URL under the name of its type. The flags are the string "true",
    // not booleans, and the picture's fields use the indexed form "image[0][...]" as flat keys.
    EXPECT_EQ(params["achievement"], object["url"]);
    EXPECT_EQ(params["message"].stringValue(), "Well done");
    EXPECT_EQ(params["fb:explicitly_shared"].stringValue(), "true");
    EXPECT_EQ(params["image[0][url]"].stringValue(), "http://img/1.png");
    EXPECT_EQ(params["image[0][user_generated]"].stringValue(), "true");
}

TEST_F(QVFacebookTest, ProfilePhotoAndLogout) {
    session->setGraphAnswer("me", base::Value::dictionary({{"name", "Ana"}}));
    std::string name;
    facebook->loadAboutMeWithCompletion([&](const base::Value& user, const ErrorOpt& error) {
        EXPECT_FALSE(error);
        name = user["name"].stringValue();
    });
    base::RunLoop::main().runPending();
    EXPECT_EQ(name, "Ana");

    // Uploading has two steps: the photo is sent first, then the link from the reply is offered in
    // a link dialog with the caption as its name. The completion handler may be left out, as here.
    session->setPhotoSource("https://photos.example/9.jpg");
    facebook->uploadPhoto(*gfx::Image::filled(gfx::Color(), {4, 4}), "My workout");
    base::RunLoop::main().runPending();
    ASSERT_EQ(session->calls("linkDialog").size(), 1u);
    EXPECT_EQ(session->calls("linkDialog")[0].args["link"].stringValue(),
              "https://photos.example/9.jpg");
    EXPECT_EQ(session->calls("linkDialog")[0].args["name"].stringValue(), "My workout");

    // A failed upload, or a reply without the photo's link, offers nothing and says so.
    struct Failure {
        const char* what;
        std::optional<base::Error> error;
        std::int64_t code;
    };
    // In the second row the library reports no error, yet without a link there is nothing to
    // offer, so the wrapper reports an error of its own.
    const Failure failures[] = {
        {"the library's error", base::Error("com.facebook.sdk", 5), 5},
        {"no link", std::nullopt, QVFacebook::kErrorPhotoNotUploaded},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.what);
        // Both answers are set for each row: the error of the row before and the link of the
        // successful upload would otherwise still be in force.
        session->setPhotoUploadError(f.error);
        session->setPhotoSource("");
        std::optional<base::Error> heard;
        bool done = false;
        facebook->uploadPhoto(*gfx::Image::filled(gfx::Color(), {4, 4}), "My workout",
                              [&](const std::optional<base::Error>& error) {
                                  heard = error;
                                  done = true;
                              });
        base::RunLoop::main().runPending();
        ASSERT_TRUE(done);
        ASSERT_TRUE(heard);
        EXPECT_EQ(heard->code(), f.code);
        // The one dialog is that of the successful upload above; a failed upload must not add
        // another.
        EXPECT_EQ(session->calls("linkDialog").size(), 1u);
    }

    facebook->logout();
    EXPECT_FALSE(facebook->isAuthorized());
    EXPECT_EQ(session->callNames().back(), "closeAndClear");
}

TEST_F(QVFacebookTest, SharedWrapperCanBeReplaced) {
    auto shared = QVFacebook::defaultFacebook();
    QVFacebook::setDefaultFacebook(facebook);
    EXPECT_EQ(QVFacebook::defaultFacebook(), facebook);
    // Setting null takes the fixture's wrapper out of the shared place, so that later tests don't
    // get one tied to this test; asking again gives another instance.
    QVFacebook::setDefaultFacebook(nullptr);
    EXPECT_NE(QVFacebook::defaultFacebook(), facebook);
}

}  // namespace

namespace buttontest {

// Writes the button's pictures and title into a temporary bundle and checks that the layout
// follows from their sizes. Label and logo are centred as one group with a gap of 10 between them.
// On the phone, the label's top is (44 - 26) / 2 = 9 and the logo's is (44 - 24) / 2 - 2 = 8.
TEST(QVFacebookButton, SizedByItsBackgroundWithTitleAndLogoCentred) {
    qvtest::TempBundle bundle;
    bundle.write("en.lproj/Localizable_QVFacebook.strings", "\"LoginButtonTitle\" = \"Log in\";");
    struct Case {
        const char* name;
        ui::DeviceIdiom idiom;
        const char *button, *logo;
        gfx::Size buttonSize, logoSize;
        double fontSize;
    };
    // Each idiom has its own pair of files, with different sizes and a different font size, so a
    // mix-up of the two shows at once.
    const Case cases[] = {
        {"phone", ui::DeviceIdiom::Phone, "fb_button.png", "fb_logo.png", {200, 44}, {24, 24}, 18},
        {"tablet",
         ui::DeviceIdiom::Pad,
         "fb_button_ipad.png",
         "fb_logo_ipad.png",
         {261, 57},
         {31, 31},
         16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [file, size] : {std::pair{c.button, c.buttonSize}, {c.logo, c.logoSize}})
            ASSERT_TRUE(gfx::Image::filled(gfx::Color::black(), size)
                            ->writePng(base::files::join(bundle.root(), file))
                            .ok());
        // Images looked up by name are cached, so pictures kept from an earlier lookup could hide
        // the files just written.
        gfx::Image::clearNamedCache();
        // Must come before the button is built, which picks its pictures and font size by the
        // idiom at that moment.
        ui::Device::current().setIdiom(c.idiom);
        auto button = QVFacebookButton::button();
        EXPECT_EQ(button->frame(), (gfx::Rect{0, 0, c.buttonSize.width, c.buttonSize.height}));
        ASSERT_EQ(button->subviews().size(), 2u);
        auto label = std::dynamic_pointer_cast<ui::Label>(button->subviews()[0]);
        auto logo = std::dynamic_pointer_cast<ui::ImageView>(button->subviews()[1]);
        ASSERT_TRUE(label && logo);
        EXPECT_EQ(label->text(), "Log in");
        EXPECT_EQ(label->font().pointSize(), c.fontSize);
        // Integers are used on purpose, to match the button's whole-pixel positions. On the
        // tablet, (57 - 26) / 2 gives 15 and not 15.5, and the logo's top is (57 - 31) / 2 - 2 =
        // 11.
        const int textWidth = static_cast<int>(gfx::measure("Log in", label->font()).width);
        const int content = static_cast<int>(textWidth + c.logoSize.width + 10);
        const int width = static_cast<int>(c.buttonSize.width);
        const int height = static_cast<int>(c.buttonSize.height);
        EXPECT_EQ(label->frame(), (gfx::Rect{double((width - content) / 2),
                                             double((height - 26) / 2), double(textWidth), 26}));
        // The logo sits to the right of the text. Its position is tied to the label's, so the
        // check holds for any text width the font gives.
        EXPECT_EQ(logo->frame().origin.x, label->frame().origin.x + textWidth + 10);
        EXPECT_EQ(logo->frame().origin.y, double((height - int(c.logoSize.height)) / 2 - 2));
        EXPECT_EQ(logo->frame().size, c.logoSize);
    }
}

}  // namespace buttontest
