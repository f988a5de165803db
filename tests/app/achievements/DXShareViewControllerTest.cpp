/*
 * Drives the share screen through its methods and through simulated taps, and checks what it asks
 * of its services, its host and its views. Most tests run against a fake service object that
 * stores each request with its completion; the test calls the completion itself and so decides
 * when and how a sign-in, capture, upload or post ends. The fixture installs that fake and a
 * recording Facebook session as shared objects before a screen is made, then settles the main run
 * loop after steps that finish later. Tests of the default capture and post go round the fake.
 * Device, screen size and language are shared state too, so tests set them before they create the
 * screen.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/achievements/DXShareViewController.h"
#include "app/core/AppSettings.h"
#include "app/core/DXULocalizationManager.h"
#include "app/core/Model.h"
#include "platform/base/Files.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/Image.h"
#include "platform/svc/Camera.h"
#include "platform/svc/PhotoLibrary.h"
#include "platform/svc/RecordingFacebookSession.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopupPresenter.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "qv/QVFacebook.h"
#include "social/frame/QVSocialCustomization.h"
#include "social/screens/QVSUploadProgressView.h"
#include "support/PhotoSources.h"

namespace {

using ErrorOpt = std::optional<base::Error>;

// The social library as the screen sees it: it keeps every request and answers when told.
class RecordingShareServices : public DXShareServices {
  public:
    // The completion is kept uncalled, so a test can look at the screen while the upload is still
    // running and then end it with an error or a unique name.
    struct Upload {
        base::Data jpeg;
        std::string comment;
        UploadCompletion done;
    };
    // Filled by brace initialization in publishPost(), so the order of the members has to match
    // the order of the values there.
    struct Post {
        std::shared_ptr<gfx::Image> photo;
        std::string imageId, username, message;
        bool force;
        PostCompletion done;
    };

    // Read afresh on every call, so a test can change the sign-in state between the Share tap and
    // the login completion.
    bool isAuthorized() const override { return authorized; }
    // Shows nothing and only stores the completion. It carries no result, so a caller learns
    // whether the sign-in worked by asking isAuthorized() again.
    void showLogin(const std::shared_ptr<ui::ViewController>&,
                   std::function<void()> completion) override {
        logins.push_back(std::move(completion));
    }
    // The completions pile up, while the size and the rectangle are those of the latest request
    // only.
    void captureImage(const std::shared_ptr<ui::ViewController>&, gfx::Size size,
                      gfx::Rect fromRect, Capture completion) override {
        captureSize = size;
        captureRect = fromRect;
        captures.push_back(std::move(completion));
    }
    void uploadPhoto(const base::Data& jpeg, const std::string& comment,
                     UploadCompletion completion) override {
        uploads.push_back({jpeg, comment, std::move(completion)});
    }
    // A fixed name, which the Facebook test expects to find again as the username of the post.
    std::string currentUserName() const override { return "Ana"; }
    void publishPost(const std::shared_ptr<gfx::Image>& photo, const std::string& imageId,
                     const std::string& username, const std::string& message, bool force,
                     PostCompletion completion) override {
        posts.push_back({photo, imageId, username, message, force, std::move(completion)});
    }

    // Signed in from the start, so tests that are not about login get from Share straight to the
    // upload.
    bool authorized = true;
    gfx::Size captureSize;
    gfx::Rect captureRect;
    std::vector<std::function<void()>> logins;
    std::vector<Capture> captures;
    std::vector<Upload> uploads;
    std::vector<Post> posts;
};

class ShareHostScreen : public ui::ViewController, public ShareViewControllerDelegate {
  public:
    // Dismisses as well as counts: tests that loop over cases present a new screen on the same
    // host, which must have let go of the last one.
    void shareViewControllerDidClose() override {
        ++closes;
        dismissViewControllerAnimated(true);
    }
    int closes = 0;
};

// Each test gets a fresh fixture, and with it new services, a new session and a new host. The
// shared objects they are installed into belong to the whole process, which is why SetUp()
// installs them again every time.
class ShareScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        DXShareServices::setShared(services);
        svc::FacebookSession::setActiveSession(session);
        QVFacebook::defaultFacebook()->setAppPermissions({"email", "publish_actions"});
        ui::Application::shared().becomeActive();
        Model::instance();
        // The tests compare English literals such as "Please add a photo first." and "Photo
        // albums", so the language is pinned.
        AppSettings::setCurrentLanguage("en_US");
        host = std::make_shared<ShareHostScreen>();
        window = std::make_shared<ui::Window>();
        window->setRootViewController(host);
        window->makeKeyAndVisible();
        settle();
    }
    // Moves the main loop on by one second, which lets presentations, dismissals and queued work
    // finish. Checks made before this call see the state in between.
    static void settle() { base::RunLoop::main().advance(1); }

    // The phone screen presented by the host, as after a finished workout.
    std::shared_ptr<DXShareViewController> open() {
        auto screen = DXShareViewController_iPhone::create(DXShareViewController::kIPhoneNibName);
        screen->setDelegate(host);
        host->presentViewController(screen, true);
        settle();
        // EXPECT and not ASSERT, since a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_FALSE(screen->loadError());
        return screen;
    }
    // Asks for a photo and answers the newest request with a plain picture. It works only while
    // the recording services are installed. A failed ASSERT here leaves this helper, not the test
    // that called it.
    void pickPhoto(DXShareViewController& screen) {
        screen.didAddPhoto();
        ASSERT_FALSE(services->captures.empty());
        services->captures.back()(gfx::Image::filled(gfx::Color(0.2, 0.4, 0.6, 1), {612, 612}));
    }
    static std::vector<std::shared_ptr<ui::AlertView>> alerts() {
        return ui::AlertView::visibleAlerts();
    }

    std::shared_ptr<RecordingShareServices> services = std::make_shared<RecordingShareServices>();
    std::shared_ptr<svc::RecordingFacebookSession> session =
        std::make_shared<svc::RecordingFacebookSession>();
    std::shared_ptr<ShareHostScreen> host;
    std::shared_ptr<ui::Window> window;
};

// A stored counter picks the text and then moves on, wrapping after three. The first opening uses
// text 0 and stores 1, the third uses text 2 and stores 0, and the fourth starts over with text 0.
TEST_F(ShareScreen, PredefinedTextsRotateWithEachOpening) {
    const char* expected[] = {"txt_share_1", "txt_share_2", "txt_share_3", "txt_share_1"};
    const std::int64_t stored[] = {1, 2, 0, 1};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        auto screen = DXShareViewController_iPhone::create(DXShareViewController::kIPhoneNibName);
        // Asking for the view loads it, so the text view can be read without presenting the
        // screen.
        screen->view();
        const auto options = screen->sharedTextOptions();
        // The last digit of the key gives the index: "txt_share_3" yields '3' - '1' = 2.
        EXPECT_EQ(screen->predefinedText(), options[std::string(expected[i]).back() - '1']);
        EXPECT_EQ(screen->textView()->text(), screen->predefinedText());
        EXPECT_EQ(base::UserDefaults::standard()->integerForKey(
                      DXShareViewController::kUserOpenedShareWindow),
                  stored[i]);
    }
}

TEST_F(ShareScreen, PickedPhotoReplacesTheHintForGood) {
    auto screen = open();
    screen->didAddPhoto();
    EXPECT_EQ(services->captureSize, (gfx::Size{612, 612}));
    // Drops the first request unanswered. The hint must therefore still be there, and the check
    // inside pickPhoto() then proves that a second tap asks again.
    services->captures.clear();
    EXPECT_TRUE(screen->addPhotoLabel()->superview());
    pickPhoto(*screen);
    EXPECT_TRUE(screen->photoImageView()->image());
    // No superview means the hint was taken out of the view tree, not just hidden.
    EXPECT_FALSE(screen->addPhotoLabel()->superview());
    EXPECT_FALSE(screen->addPhotoImageView()->superview());
}

TEST_F(ShareScreen, ShareWithoutAPhotoAlertsAndUploadsNothing) {
    auto screen = open();
    screen->textView()->setText("edited");
    screen->didShare();
    // Fatal, because the next lines index the first alert.
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0]->title(), "");
    EXPECT_EQ(alerts()[0]->message(), "Please add a photo first.");
    EXPECT_TRUE(services->uploads.empty());
    EXPECT_TRUE(services->logins.empty());
}

// The login completion runs in both cases; only the answer of isAuthorized() at that moment
// differs. When signed in, the share goes on by itself, without a second tap.
TEST_F(ShareScreen, SignedOutUploadsOnlyAfterACompletedSignIn) {
    struct Case {
        const char* name;
        bool signsIn;
        std::size_t uploads;
    };
    for (const auto& c : {Case{"cancelled", false, 0}, Case{"signed in", true, 1}}) {
        SCOPED_TRACE(c.name);
        services->authorized = false;
        services->logins.clear();
        services->uploads.clear();
        auto screen = open();
        pickPhoto(*screen);
        screen->didShare();
        ASSERT_EQ(services->logins.size(), 1u);
        EXPECT_TRUE(services->uploads.empty());
        // Has to be set before the completion runs, because the screen checks it from there.
        services->authorized = c.signsIn;
        services->logins[0]();
        EXPECT_EQ(services->uploads.size(), c.uploads);
        // Closes the screen so that the host is free to present the one of the next case.
        screen->didClose();
        settle();
    }
}

// Success needs both no error and a unique name that is not empty; an answer without a name counts
// as a failure. After a failure the screen stays up with its photo and text, so the user can try
// again.
TEST_F(ShareScreen, UploadOutcomes) {
    struct Case {
        const char* name;
        ErrorOpt error;
        std::string uniqueName;
        bool closes;
    };
    const Case cases[] = {
        {"failed", base::Error("com.nevoria.qvsocial", 500), "", false},
        {"no unique name", std::nullopt, "", false},
        {"uploaded", std::nullopt, "p42", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        services->uploads.clear();
        // The host outlives the cases, so its count starts again for each one.
        host->closes = 0;
        auto screen = open();
        pickPhoto(*screen);
        screen->textView()->setText("My text");
        screen->didShare();
        ASSERT_EQ(services->uploads.size(), 1u);
        EXPECT_EQ(services->uploads[0].comment, "My text");
        // Turning the bytes back into an image shows that the upload carried a readable picture.
        EXPECT_TRUE(gfx::Image::fromData(services->uploads[0].jpeg)) << "JPEG bytes";
        services->uploads[0].done(c.error, c.uniqueName);
        settle();
        EXPECT_EQ(host->closes, c.closes ? 1 : 0);
        if (!c.closes) {
            EXPECT_EQ(host->presentedViewController(), screen);
            EXPECT_TRUE(screen->photoImageView()->image());
            EXPECT_EQ(screen->textView()->text(), "My text");
            // A second upload request shows that the failure ended the uploading state, which
            // otherwise swallows repeated taps.
            screen->didShare();  // Share works again
            EXPECT_EQ(services->uploads.size(), 2u);
            screen->didClose();
            settle();
        }
    }
}

// The first upload is never answered here, so the second tap arrives while it is still running and
// must be ignored.
TEST_F(ShareScreen, RepeatedShareTapsStartOneUpload) {
    auto screen = open();
    pickPhoto(*screen);
    screen->didShare();
    screen->didShare();
    EXPECT_EQ(services->uploads.size(), 1u);
    EXPECT_TRUE(screen->isUploading());
}

TEST_F(ShareScreen, FacebookToggleFlipsItsColour) {
    auto screen = open();
    auto toggle = screen->shareOnFacebookButton();
    // Remembered before the first tap, since the second tap has to bring back exactly this colour.
    const auto off = toggle->backgroundColor();
    screen->shareOnFacebookChecked(toggle);
    EXPECT_TRUE(toggle->isSelected());
    // Colour components run from 0 to 1, so byte values are divided by 255: 69 becomes about 0.27.
    EXPECT_EQ(toggle->backgroundColor(), gfx::Color(69 / 255.0, 101 / 255.0, 179 / 255.0, 1));
    screen->shareOnFacebookChecked(toggle);
    EXPECT_FALSE(toggle->isSelected());
    EXPECT_EQ(toggle->backgroundColor(), off);
}

// The post follows a successful upload and uses the name the upload returned. With the permissions
// already held it goes out at once; otherwise the session is opened first, and a refusal there
// gives an alert and no post.
TEST_F(ShareScreen, FacebookPostAfterTheUpload) {
    struct Case {
        const char* name;
        bool permissionHeld;
        bool authorizationFails;
        std::size_t posts, authorizations, alerts;
    };
    const Case cases[] = {
        {"permission held: posts at once", true, false, 1, 0, 0},
        {"permission granted", false, false, 1, 1, 0},
        {"authorization failed", false, true, 0, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new session for each case, so the recorded calls, the permissions and the login error
        // of one case do not reach the next.
        session = std::make_shared<svc::RecordingFacebookSession>();
        svc::FacebookSession::setActiveSession(session);
        services->uploads.clear();
        services->posts.clear();
        // Alerts are app-wide, and the count checked below has to be that of this case alone.
        for (const auto& alert : alerts()) alert->dismissWithClickedButtonIndex(0, false);
        // These are the same two permissions that SetUp() registers for the app, so nothing is
        // left to ask for.
        if (c.permissionHeld) session->setOpen("token", {"email", "publish_actions"});
        if (c.authorizationFails)
            session->setLoginError(base::Error::withDescription("com.facebook.sdk", 2, "Denied"));
        auto screen = open();
        pickPhoto(*screen);
        screen->shareOnFacebookChecked(screen->shareOnFacebookButton());
        screen->textView()->setText("Done!");
        screen->didShare();
        ASSERT_EQ(services->uploads.size(), 1u);
        services->uploads[0].done(std::nullopt, "p7");
        settle();
        EXPECT_EQ(session->calls("open").size(), c.authorizations);
        ASSERT_EQ(services->posts.size(), c.posts);
        if (c.posts) {
            // Compares pointers: the post gets the very image the screen shows, not the JPEG made
            // for the upload.
            EXPECT_EQ(services->posts[0].photo, screen->photoImageView()->image());
            // The post names the picture by the unique name of the upload with "_3" added, so "p7"
            // becomes "p7_3".
            EXPECT_EQ(services->posts[0].imageId, "p7_3");
            EXPECT_EQ(services->posts[0].username, "Ana");
            EXPECT_EQ(services->posts[0].message, "Done!");
            EXPECT_TRUE(services->posts[0].force);
            services->posts[0].done(std::nullopt);  // posted: nothing to tell
        }
        // Checked after the post was answered without an error, so it also shows that a successful
        // post raises no alert.
        ASSERT_EQ(alerts().size(), c.alerts);
        if (c.alerts) {
            EXPECT_EQ(alerts()[0]->title(), "Denied");
        }
        // The flag stays set once an authorization was started, whether it was granted or refused.
        EXPECT_EQ(screen->proccesingPermissions(), c.authorizations > 0);
        if (c.authorizationFails) {
            // Posts again by hand on the same screen. The flag is still set, so the number of
            // session openings must stay at one.
            screen->postOnFBWithPhoto("p8", "Ana");
            settle();
            EXPECT_EQ(session->calls("open").size(), 1u) << "one authorization per screen";
        }
    }
}

// The screen closes as soon as the upload succeeds and does not wait for the post. A later failure
// of the post must still reach the user, as an alert that does not depend on the screen being
// visible.
TEST_F(ShareScreen, AFailedFacebookPostIsToldAfterTheScreenCloses) {
    session->setOpen("token", {"email", "publish_actions"});
    auto screen = open();
    pickPhoto(*screen);
    screen->shareOnFacebookChecked(screen->shareOnFacebookButton());
    screen->didShare();
    services->uploads[0].done(std::nullopt, "p7");
    settle();
    EXPECT_EQ(host->closes, 1);
    ASSERT_EQ(services->posts.size(), 1u);
    EXPECT_TRUE(alerts().empty());
    services->posts[0].done(base::Error::withDescription("com.facebook.sdk", 5, "Offline"));
    ASSERT_EQ(alerts().size(), 1u);
    // The title is a localized text and the message holds the error's description, whereas a
    // refused authorization puts the description in the title.
    EXPECT_EQ(alerts()[0]->title(), DXULocalizationManager::shared()->localizedStringForKey(
                                        DXShareViewController::kPostFailedKey));
    EXPECT_EQ(alerts()[0]->message(), "Offline");
}

// The default post goes through the Facebook wrapper's photo upload.
TEST_F(ShareScreen, TheDefaultPostUploadsThePhotoToFacebook) {
    // Made directly instead of taken from the shared slot, which holds the fake. Its calls end up
    // in the recording session that SetUp() made active.
    DXShareServices defaults;
    auto photo = gfx::Image::filled(gfx::Color(0.2, 0.4, 0.6, 1), {8, 8});
    std::vector<std::optional<base::Error>> heard;
    auto record = [&](const ErrorOpt& error) { heard.push_back(error); };
    defaults.publishPost(photo, "p7_3", "Ana", "Done!", true, record);
    settle();
    ASSERT_EQ(session->calls("uploadPhoto").size(), 1u);
    // The link dialog opens only after the photo went up. The count is still one at the end, after
    // two failed posts.
    ASSERT_EQ(session->calls("linkDialog").size(), 1u);
    EXPECT_EQ(session->calls("linkDialog")[0].args["name"].stringValue(), "Done!");

    session->setPhotoUploadError(base::Error::withDescription("com.facebook.sdk", 5, "Offline"));
    defaults.publishPost(photo, "p7_3", "Ana", "Done!", true, record);
    settle();
    // No settle() follows: without a photo, the completion is called before publishPost() returns.
    defaults.publishPost(nullptr, "p7_3", "Ana", "Done!", true, record);
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_FALSE(heard[0]);
    ASSERT_TRUE(heard[1] && heard[2]);
    EXPECT_EQ(heard[1]->localizedDescription(), "Offline");
    // A missing photo is reported with the wrapper's own code, unlike the session's error before
    // it, which is passed on with its description.
    EXPECT_EQ(heard[2]->code(), QVFacebook::kErrorPhotoNotUploaded);
    EXPECT_EQ(session->calls("linkDialog").size(), 1u);
}

// False rejects the change. Only a lone "\n", as the Return key sends it, is rejected; a longer
// text that contains a line break, such as a pasted "a\n", is let in.
TEST_F(ShareScreen, ReturnEndsEditingWithoutANewLine) {
    auto screen = open();
    auto& textView = *screen->textView();
    EXPECT_FALSE(screen->shouldChangeTextInRange(textView, {0, 0}, "\n"));
    EXPECT_TRUE(screen->shouldChangeTextInRange(textView, {0, 0}, "a\n"));
    EXPECT_TRUE(screen->shouldChangeTextInRange(textView, {0, 0}, "x"));
}

// Held in a navigation stack, the screen hides the stack's bar as it appears.
TEST_F(ShareScreen, AppearingHidesTheBarOfItsStack) {
    auto screen = DXShareViewController_iPhone::create(DXShareViewController::kIPhoneNibName);
    auto nav = ui::NavigationController::create(screen);
    // Makes sure the bar starts out visible, so that the check at the end proves the screen hid
    // it.
    ASSERT_FALSE(nav->isNavigationBarHidden());
    host->presentViewController(nav, false);
    settle();
    ASSERT_FALSE(screen->loadError());
    EXPECT_TRUE(nav->isNavigationBarHidden());
}

// On the tablet the screen sits in a popup and takes that popup down itself after the upload. The
// delegate is not told, so the host's count stays at zero.
TEST_F(ShareScreen, TabletSuccessClosesItsPopup) {
    ui::Device::current().setPad();
    auto screen = DXShareViewController_iPad::create(DXShareViewController::kIPadNibName);
    screen->setDelegate(host);
    ui::PopupPresenter::presentPopupViewController(host, screen, ui::PopupAnimation::Fade);
    settle();
    ASSERT_FALSE(screen->loadError());
    pickPhoto(*screen);
    screen->didShare();
    ASSERT_EQ(services->uploads.size(), 1u);
    services->uploads[0].done(std::nullopt, "p1");
    settle();
    EXPECT_FALSE(ui::PopupPresenter::popupViewController(host));
    EXPECT_EQ(host->closes, 0);
}

// The logo is taller than the title, so each layout's band leaves it room. On phones the two are
// centred on one line; on the tablet the logo stands 5 points right of the title, 2 below its top.
TEST_F(ShareScreen, TitleAndLogoSitInsideTheTopBand) {
    const std::pair<std::function<void()>, const char*> devices[] = {
        {[] { ui::Device::current().setPhone(480); }, "phone 480"},
        {[] { ui::Device::current().setPhone(568); }, "phone 568"},
        {[] { ui::Device::current().setPad(); }, "tablet"}};
    for (const auto& [setDevice, name] : devices) {
        SCOPED_TRACE(name);
        // Comes before the screen is created, because the device decides which class, nib and
        // layout are used.
        setDevice();
        std::shared_ptr<DXShareViewController> screen;
        if (ui::Device::current().isPad())
            screen = DXShareViewController_iPad::create(DXShareViewController::kIPadNibName);
        else
            screen = DXShareViewController_iPhone::create(DXShareViewController::kIPhoneNibName);
        screen->view();
        ASSERT_FALSE(screen->loadError());
        // The frames are compared without conversion, which holds as long as the band, the title,
        // the logo and the button share one coordinate space.
        const gfx::Rect band = screen->topImageView()->frame();
        for (const auto& part : {screen->titleLabel()->frame(), screen->titleImageView()->frame()})
            EXPECT_TRUE(band.contains(part)) << part.description() << " in " << band.description();
        EXPECT_LE(band.maxY(), screen->addPhotoButton()->frame().origin.y);
        const gfx::Rect title = screen->titleLabel()->frame();
        const gfx::Rect logo = screen->titleImageView()->frame();
        if (ui::Device::current().isPad()) {
            EXPECT_EQ(logo.origin, gfx::Point(title.maxX() + 5, title.minY() + 2));
            EXPECT_EQ(screen->modalPresentationStyle(), ui::ModalPresentationStyle::Custom);
            // The tablet has its own placement, checked above; the centring and full-screen checks
            // below are for phones.
            continue;
        }
        EXPECT_NEAR(logo.midY(), title.midY(), 1);
        EXPECT_GE(logo.minX(), title.maxX());
        EXPECT_EQ(screen->modalPresentationStyle(), ui::ModalPresentationStyle::FullScreen);
    }
}

// On phones, in every language, the title and the logo lie between the band's left edge and the
// close button, which shows on top; a title too long for that room takes two lines, whole, at
// nearly its font.
TEST_F(ShareScreen, PhoneTitleAndLogoLeaveTheCloseButtonFreeInEveryLanguage) {
    for (double height : {480.0, 568.0}) {
        ui::Device::current().setPhone(height);
        for (const auto& language : Model::availableLanguages()) {
            SCOPED_TRACE(language.code + " " + std::to_string(int(height)));
            // Switched before the screen opens, so that it loads its texts, and lays them out, in
            // this language.
            DXULocalizationManager::shared()->switchLanguage(language.code);
            auto screen = open();
            const gfx::Rect title = screen->titleLabel()->frame();
            const gfx::Rect logo = screen->titleImageView()->frame();
            const gfx::Rect close = screen->closeButton()->frame();
            // One known title shows that the switch took effect; otherwise the loop could measure
            // the same language every time.
            if (language.code == "ru")
                EXPECT_EQ(screen->titleLabel()->text(), "Поделитесь результатом");
            EXPECT_GE(title.x(), 0);
            EXPECT_LE(title.maxX(), logo.x());
            EXPECT_LE(logo.maxX(), close.x()) << logo.description();
            EXPECT_FALSE(ui::TestDriver::cutsText(*screen->titleLabel()));
            // The label may shrink its text to fit, but from 21 points to no less than 21 * 0.85 =
            // 17.85.
            EXPECT_GE(screen->titleLabel()->effectiveFont().pointSize(), 21 * 0.85);
            ui::TestDriver driver;
            // Asks what lies over the button; an empty answer means a tap would reach it.
            EXPECT_FALSE(driver.coverOf(screen->closeButton()));
            screen->didClose();
            settle();
        }
    }
}

// Of these three heights only 568 takes the "_5" nib; the taller 667 uses "_4", as 480 does. The
// text view's rounded corners tell the two layouts apart.
TEST_F(ShareScreen, PhoneLayoutByScreenHeight) {
    const std::pair<gfx::Size, const char*> phones[] = {
        {{320, 480}, "_4"}, {{320, 568}, "_5"}, {{375, 667}, "_4"}};
    for (const auto& [size, suffix] : phones) {
        SCOPED_TRACE(suffix);
        ui::Device::current().setScreenSize(size);
        auto screen = DXShareViewController_iPhone::create(DXShareViewController::kIPhoneNibName);
        EXPECT_EQ(screen->nibName(), std::string("DXShareViewController_iPhone") + suffix);
        screen->view();
        EXPECT_FALSE(screen->loadError());
        EXPECT_EQ(screen->textView()->cornerRadius(), std::string(suffix) == "_5" ? 5 : 0);
    }
}

}  // namespace

namespace albums {

// Runs the loop (and the clock) until `done`: decoding a picture takes real time.
bool shareWaitFor(const std::function<bool()>& done) {
    // The limit of 300 rounds makes a picture that never arrives fail the test instead of hanging
    // it.
    for (int i = 0; i < 300 && !done(); ++i) {
        base::RunLoop::main().runUntil(done, 0.1);
        ui::TestDriver::advance(0.5);
    }
    // Asks once more, so a result that came in during the last round still counts.
    return done();
}

// The default capture is the social library's sheet: the camera when there is one, the albums
// and Cancel; the picked picture arrives at 612 x 612 and replaces the hint. Cancel at the sheet
// or in the picker changes nothing.
TEST_F(ShareScreen, PhotoFromTheSocialCaptureSheet) {
    struct Case {
        const char* name;
        bool camera;
        std::vector<std::string> sheet;
        const char* source;  // tapped on the sheet
        const char* pick;    // tapped in the picker; none: its Cancel
    };
    const Case cases[] = {
        {"albums, cancelled at the sheet", false, {"Photo albums", "Cancel"}, "Cancel", nullptr},
        {"albums, cancelled in the picker",
         false,
         {"Photo albums", "Cancel"},
         "Photo albums",
         nullptr},
        {"albums", false, {"Photo albums", "Cancel"}, "Photo albums", "beach.png"},
        {"camera", true, {"Camera", "Photo albums", "Cancel"}, "Camera", "Take Photo"},
    };
    // Without a shared object the screen uses the default services, so the capture sheet itself is
    // under test.
    DXShareServices::setShared(nullptr);
    QVSocialCustomization::customization();  // the social look the sheet takes
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        (void)base::files::removeAll(svc::PhotoLibrary::defaultFolder());
        svc::Camera::setPicture("");
        // Neither this picture nor the camera's 640 x 480 one is square, so the 612 x 612 result
        // checked below has to come from the capture.
        testsupport::addLibraryPicture("beach.png", 800, 600);
        if (c.camera) testsupport::setCameraPicture(640, 480);
        auto screen = open();
        ui::TestDriver driver;
        // Taps the button as a user would instead of calling didAddPhoto(), so the button's wiring
        // is tested too.
        ASSERT_TRUE(driver.tap(driver.findByAccessibilityLabel("add photo")));
        settle();
        auto sheets = driver.findAll(
            [](const ui::View& v) { return dynamic_cast<const ui::ActionSheet*>(&v) != nullptr; });
        ASSERT_EQ(sheets.size(), 1u);
        // The search above matched by dynamic type, so this cast needs no further check.
        auto& sheet = static_cast<ui::ActionSheet&>(*sheets[0]);
        std::vector<std::string> titles;
        for (int i = 0; i < sheet.numberOfButtons(); ++i)
            titles.push_back(sheet.buttonTitleAtIndex(i));
        EXPECT_EQ(titles, c.sheet);
        ASSERT_TRUE(driver.tap(c.source));
        settle();
        // Cancel ends the flow at the sheet. The other choices open a picker, which needs a second
        // tap, either on a picture or on its own Cancel.
        if (std::string(c.source) != "Cancel") {
            ASSERT_TRUE(driver.tap(c.pick ? c.pick : "Cancel"));
            if (c.pick) {
                ASSERT_TRUE(
                    shareWaitFor([&] { return screen->photoImageView()->image() != nullptr; }));
            }
            settle();
        }
        const auto photo = screen->photoImageView()->image();
        EXPECT_EQ(photo != nullptr, c.pick != nullptr);
        if (photo) {
            // Size is in points, so it is multiplied by the scale to get pixels: 306 points at
            // scale 2 would also be 612.
            EXPECT_EQ(photo->size().width * photo->scale(), DXShareViewController::kPhotoSide);
            EXPECT_EQ(photo->size().height * photo->scale(), DXShareViewController::kPhotoSide);
        }
        EXPECT_EQ(screen->addPhotoLabel()->superview() == nullptr, c.pick != nullptr);
        EXPECT_EQ(screen->presentedViewController(), nullptr) << "the picker has gone";
        screen->didClose();
        settle();
    }
}

// On a tablet, turned or not, the photo sources open next to the add-photo button, as the feed's
// do, not as a sheet over the popup's Share button.
TEST_F(ShareScreen, TabletPhotoSourcesOpenFromTheAddPhotoButton) {
    DXShareServices::setShared(nullptr);
    QVSocialCustomization::customization();
    testsupport::addLibraryPicture("beach.png", 800, 600);
    for (const gfx::Size screenSize : {gfx::Size{768, 1024}, gfx::Size{1024, 768}}) {
        SCOPED_TRACE(screenSize.width);
        ui::Device::current().setPad();
        ui::Device::current().setScreenSize(screenSize);
        // The window from SetUp() was made before the device became a tablet of this size, so each
        // size gets a new one around the same host.
        window = std::make_shared<ui::Window>();
        window->setRootViewController(host);
        window->makeKeyAndVisible();
        settle();
        auto screen = DXShareViewController_iPad::create(DXShareViewController::kIPadNibName);
        screen->setDelegate(host);
        ui::PopupPresenter::presentPopupViewController(host, screen, ui::PopupAnimation::Fade);
        settle();
        ASSERT_FALSE(screen->loadError());
        ui::TestDriver driver;
        ASSERT_TRUE(driver.tap(driver.findByAccessibilityLabel("add photo")));
        settle();
        auto sheets = driver.findAll(
            [](const ui::View& v) { return dynamic_cast<const ui::ActionSheet*>(&v) != nullptr; });
        ASSERT_EQ(sheets.size(), 1u);
        auto& sheet = static_cast<ui::ActionSheet&>(*sheets[0]);
        // The sheet's buttons and the popup's views lie in different branches of the view tree;
        // only in window coordinates can their rectangles be compared.
        auto inWindow = [&](const ui::View& v) {
            return v.convertRectToView(v.bounds(), window.get());
        };
        // Fatal, because the next line dereferences the optional.
        ASSERT_TRUE(sheet.presentationRect());
        EXPECT_EQ(*sheet.presentationRect(), inWindow(*screen->addPhotoButton()));
        const gfx::Rect share = inWindow(*screen->shareButton());
        for (const auto& choice : sheet.buttonViews()) {
            EXPECT_FALSE(inWindow(*choice).intersects(share)) << choice->currentTitle();
            // Less than half the screen, so under 384 points upright and 512 turned: the choices
            // form a narrow panel, not a sheet across the screen.
            EXPECT_LT(inWindow(*choice).width(), screenSize.width / 2) << choice->currentTitle();
        }
        // A point at the lower left corner, (1, 1023) on the upright screen. The sheet has to take
        // this tap itself, as a cancel.
        EXPECT_TRUE(sheet.handleTap({1, screenSize.height - 1})) << "outside: cancels";
        settle();
        // The popup has to go before the next size, which presents a new one on the same host.
        ui::PopupPresenter::dismissPopupViewController(host, ui::PopupAnimation::Fade);
        settle();
    }
}

}  // namespace albums

namespace progress {

TEST_F(ShareScreen, UploadProgressBar) {
    auto screen = open();
    auto bar = screen->progressView();
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->isHidden());

    // Started and finished while the first part runs: the bar fills and goes.
    screen->photoUploadStarted();
    EXPECT_FALSE(bar->isHidden());
    // The whole view is blocked during an upload, so no control can be tapped until it ends.
    EXPECT_FALSE(screen->view()->isUserInteractionEnabled());
    screen->photoUploadFinished();  // not waiting yet: nothing
    // The steps add up to 3.0 seconds. By then the bar has filled and hidden itself, although the
    // finish was reported right at the start.
    base::RunLoop::main().advance(2.4);
    base::RunLoop::main().advance(0.6);
    EXPECT_TRUE(bar->isHidden());
    EXPECT_EQ(bar->progress(), 1.0);
    EXPECT_TRUE(screen->view()->isUserInteractionEnabled());

    // A failure hides it.
    screen->photoUploadStarted();
    // Unlike the finish, a failure takes effect at once: no loop time passes before the check.
    screen->photoUploadFailed();
    EXPECT_TRUE(bar->isHidden());
}

// The bar is the social customization's, so a host's own bar shows on this screen too.
TEST_F(ShareScreen, TheUploadBarComesFromTheSocialCustomization) {
    // The class name is the mark by which the test recognises this bar on the screen.
    struct HostBar : QVSUploadProgressView {
        std::string className() const override { return "HostBar"; }
    };
    struct HostCustomization : QVSocialCustomization {
        std::shared_ptr<QVSUploadProgressView> uploadProgressView() const override {
            return std::make_shared<HostBar>();
        }
    };
    // Set before open(), since the screen asks the customization for its bar while it is being set
    // up.
    QVSocialCustomization::setCustomization(std::make_shared<HostCustomization>());
    auto screen = open();
    auto bar = screen->progressView();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->className(), "HostBar");
    EXPECT_EQ(bar->superview(), screen->view());
    EXPECT_EQ(bar->frame().size.width, screen->view()->frame().size.width);
    // The flexible width keeps the bar as wide as the view when the view changes size later.
    EXPECT_TRUE(bar->autoresizingMask() & ui::Autoresizing::FlexibleWidth);
    EXPECT_TRUE(bar->isHidden());
    EXPECT_EQ(bar->progress(), 0);
    ASSERT_TRUE(bar->barView());
    EXPECT_EQ(bar->barView()->superview(), bar) << "a host's bar made plainly has its fill too";
}

}  // namespace progress

namespace keyboard {

// The text view must rest directly on top of the keyboard, whose height is read differently by
// device and system version, and go back to its exact old frame on Return.
TEST_F(ShareScreen, KeyboardLiftsTheTextViewAndReturnPutsItBack) {
    struct Case {
        const char* name;
        bool pad;
        const char* systemVersion;
        double expectedOffset;  // what the keyboard takes from the bottom
    };
    // The posted keyboard frame is 320 wide and 216 high. Phones and tablets on 8 take the height;
    // a tablet before 8 takes the width less 30, so 320 - 30 = 290.
    const Case cases[] = {
        {"phone", false, "7.1", 216},
        {"tablet on 8", true, "8.0", 216},
        {"tablet before 8", true, "7.1", 320 - 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui::Device::current().setSystemVersion(c.systemVersion);
        std::shared_ptr<DXShareViewController> screen;
        std::shared_ptr<ui::View> container;
        if (c.pad) {
            ui::Device::current().setPad();
            auto pad = DXShareViewController_iPad::create(DXShareViewController::kIPadNibName);
            pad->view();
            // The tablet lays its text view out in a content view of its own, so the expected
            // position is measured against that and not the whole view.
            container = pad->contentView();
            screen = pad;
        } else {
            screen = open();
            container = screen->view();
        }
        ASSERT_FALSE(screen->loadError());
        auto textView = screen->textView();
        // Read before the notification moves the text view, as the frame it has to return to.
        const gfx::Rect original = textView->frame();
        base::Value info;
        // The values are x, y, width and height; only the width or the height enters the expected
        // offset.
        info[ui::Keyboard::kFrameBeginUserInfoKey] = base::Value::array({0, 568, 320, 216});
        base::NotificationCenter::defaultCenter().post(ui::Keyboard::kWillShowNotification, nullptr,
                                                       info);
        settle();
        // In a 568-point container with a 100-point text view, the phone case gives 568 - 216 -
        // 100 = 252.
        EXPECT_EQ(textView->frame().origin.y,
                  container->frame().height() - c.expectedOffset - original.height());
        // Return is rejected as text, and the same call starts the move back, which settle() then
        // lets finish.
        EXPECT_FALSE(screen->shouldChangeTextInRange(*textView, {0, 0}, "\n"));
        settle();
        EXPECT_EQ(textView->frame(), original);
    }
}

}  // namespace keyboard
