// The share-result screen's own sign-in and upload, against the social servers peer.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/achievements/DXShareViewController.h"
#include "app/core/AppSettings.h"
#include "app/core/Model.h"
#include "app/shell/MyQVSocialFlow.h"
#include "platform/base/Json.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/Image.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopupPresenter.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "social/SocialPeer.h"
#include "social/core/QVSAppManager.h"
#include "social/frame/QVSLoginViewController.h"
#include "support/SocialPeerClient.h"

namespace {

// Only the photo source is the device's; sign-in, upload and the user are the social library's.
class PeerCameraOnlyServices : public DXShareServices {
  public:
    // Completes before it returns, with a plain image of the requested size, so a caller has its
    // photo as soon as the capture call is back.
    void captureImage(const std::shared_ptr<ui::ViewController>&, gfx::Size size, gfx::Rect,
                      Capture completion) override {
        completion(gfx::Image::filled(gfx::Color(0.2, 0.4, 0.6, 1), size));
    }
};

class PeerShareHome : public ui::ViewController, public ShareViewControllerDelegate {
  public:
    // Dismisses the presented screen itself: the share screen reports that it is done and the
    // presenter takes it down. The counter tells whether closing came this way.
    void shareViewControllerDidClose() override {
        ++closes;
        dismissViewControllerAnimated(true);
    }
    int closes = 0;
};

// The sign-in screen somewhere in what `screen` holds.
std::shared_ptr<QVSLoginViewController> signInScreenIn(
    const std::shared_ptr<ui::ViewController>& screen) {
    // Tests the screen itself, then searches its children depth first, so a sign-in inside a
    // navigation stack is found. Null is accepted, which lets callers pass
    // presentedViewController() without checking it.
    if (!screen) return nullptr;
    if (auto login = std::dynamic_pointer_cast<QVSLoginViewController>(screen)) return login;
    for (const auto& child : screen->childViewControllers())
        if (auto login = signInScreenIn(child)) return login;
    return nullptr;
}

class ShareAgainstTheSocialPeer : public ::testing::Test {
  protected:
    void SetUp() override {
        base::RunLoop::main();
        // Static, so the certificate authority is made once and shared by the peers started in
        // this process.
        static auto ca = peers::TestCertificateAuthority::create("Share Screen Test CA");
        peer = peers::SocialPeer::start(ca);
        ASSERT_TRUE(peer);
        // The client is pointed at the peer once it is running and before a test sends anything.
        testsupport::useSocialPeer(*peer);
        DXShareServices::setShared(std::make_shared<PeerCameraOnlyServices>());
        // The flow is the process default, and the fixture keeps its own reference to it for the
        // length of the test.
        QVSocialFlow::setDefaultFlow(flow);
        Model::instance();
        AppSettings::setCurrentLanguage("en_US");
    }
    void showHome() {
        window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
        window->setRootViewController(home);
        window->makeKeyAndVisible();
        settle();
    }
    // The device's share screen, opened by the home screen as after a finished workout.
    std::shared_ptr<DXShareViewController> open() {
        std::shared_ptr<DXShareViewController> screen;
        // A tablet shows the screen as a popup over home, and a phone presents it. isOpen() and
        // close() have to branch in the same way, since each must look where the screen was put.
        if (ui::Device::current().isPad()) {
            auto pad = DXShareViewController_iPad::create(DXShareViewController::kIPadNibName);
            pad->setDelegate(home);
            ui::PopupPresenter::presentPopupViewController(home, pad, ui::PopupAnimation::Fade);
            screen = pad;
        } else {
            screen = DXShareViewController_iPhone::create(DXShareViewController::kIPhoneNibName);
            screen->setDelegate(home);
            home->presentViewController(screen, true);
        }
        settle();
        // An EXPECT, because a fatal ASSERT cannot be used in a function that returns a value.
        EXPECT_FALSE(screen->loadError());
        return screen;
    }
    // Whether the screen is still up.
    bool isOpen(const std::shared_ptr<DXShareViewController>& screen) const {
        if (ui::Device::current().isPad())
            return ui::PopupPresenter::popupViewController(home) == screen;
        return home->presentedViewController() == screen;
    }
    void close(const std::shared_ptr<DXShareViewController>& screen) {
        if (ui::Device::current().isPad())
            ui::PopupPresenter::dismissPopupViewController(home, ui::PopupAnimation::Fade);
        else
            home->dismissViewControllerAnimated(false);
        // The popup fades out with an animation, so the loop gets several turns before the screen
        // is checked to be gone.
        for (int i = 0; i < 3; ++i) settle();
        EXPECT_FALSE(isOpen(screen));
    }
    static void settle() { base::RunLoop::main().advance(1); }
    // Real replies and the virtual clock's transitions, until `done` or about 20 s.
    static bool waitFor(const std::function<bool()>& done) {
        // 200 rounds of up to 0.1 s of waiting give the 20 s. In each round runUntil() waits for
        // real replies and settle() then moves the transitions on. The condition runs many times
        // and once more for the result, so it should not change anything.
        for (int i = 0; i < 200 && !done(); ++i) {
            (void)base::RunLoop::main().runUntil(done, 0.1);
            settle();
        }
        return done();
    }
    // Signs in by e-mail as the peer's seeded user, as the sign-in screens do before they finish.
    void signIn() {
        // The callback writes to this local by reference, so the function waits below for the
        // answer before it returns normally.
        bool answered = false;
        QVSAppManager::manager()->authorizeUserWithEmail(
            "ann@halvio.test", peers::SocialPeer::kSeedPassword,
            [&](const std::optional<base::Error>& error) {
                EXPECT_FALSE(error);
                answered = true;
            });
        ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return answered; }, 20));
    }
    // Matches the end of the path, so callers need not know what comes before it, and starts at
    // mark to leave out the requests of earlier cases.
    std::vector<peers::PeerRequest> requestsTo(const std::string& suffix) const {
        std::vector<peers::PeerRequest> found;
        const auto all = peer->requests();
        for (std::size_t i = mark; i < all.size(); ++i)
            if (all[i].path.ends_with(suffix)) found.push_back(all[i]);
        return found;
    }

    std::unique_ptr<peers::SocialPeer> peer;
    std::shared_ptr<MyQVSocialFlow> flow = std::make_shared<MyQVSocialFlow>();
    std::shared_ptr<PeerShareHome> home = std::make_shared<PeerShareHome>();
    std::shared_ptr<ui::Window> window;
    std::size_t mark = 0;  // requests before this one belong to earlier cases
};

// Signed out, Share shows the sign-in from the share screen itself (on the tablet too, where the
// screen is a popup); the photo and its text reach the feed only after a sign-in that ended
// signed in, and then the screen closes.
TEST_F(ShareAgainstTheSocialPeer, SignInFromTheScreenThenThePhotoAndTextReachTheFeed) {
    struct Case {
        const char* name;
        std::function<void()> device;
        bool completes;  // signs in and finishes, else closes the sign-in
    };
    const auto phone = [] { ui::Device::current().setPhone(568); };
    const auto tablet = [] { ui::Device::current().setPad(); };
    const Case cases[] = {{"phone, sign-in closed", phone, false},
                          {"tablet, sign-in closed", tablet, false},
                          {"phone, sign-in completed", phone, true},
                          {"tablet, sign-in completed", tablet, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A completed case leaves the user signed in, and the tablet's completed case follows the
        // phone's. Without signing out, Share would have no reason to show the sign-in.
        QVSAppManager::manager()->deauthorizeUser();
        // Taken after signing out, so that requests recorded up to this point do not count for
        // this case.
        mark = peer->requests().size();
        // The device comes first, because showHome() sizes the window from its screen and open()
        // picks the layout by it.
        c.device();
        showHome();
        // The same home object serves the four cases, so its counter starts again at zero.
        home->closes = 0;
        auto screen = open();
        screen->didAddPhoto();
        // Encoded here at quality 1.0 to compare with the upload byte for byte. The comparison
        // holds as long as the screen sends the same image at the same quality.
        const auto jpeg = screen->photoImageView()->image()->jpegData(1.0);
        ASSERT_TRUE(jpeg);
        screen->textView()->setText("Seven minutes & done");
        screen->didShare();
        settle();

        auto login = signInScreenIn(screen->presentedViewController());
        ASSERT_TRUE(login) << "the sign-in shows from the share screen";
        if (!c.completes) {
            // Closing the sign-in gives up the share: the photo must not be sent and the share
            // screen must stay up.
            login->leftBarButtonTouched();
            EXPECT_TRUE(waitFor([&] { return !screen->presentedViewController(); }));
            // Extra turns of the loop give an unwanted upload the time to show up before its
            // absence is checked.
            for (int i = 0; i < 5; ++i) settle();
            EXPECT_TRUE(requestsTo("/object/upload").empty());
            EXPECT_TRUE(isOpen(screen)) << "the screen stays";
            close(screen);
            continue;
        }
        // A fatal failure inside signIn() ends that helper alone, and this wrapper stops the test
        // as well. Signing in comes before finishLogin(), because the upload depends on a user
        // being present when the sign-in ends.
        ASSERT_NO_FATAL_FAILURE(signIn());
        login->finishLogin();
        ASSERT_TRUE(waitFor([&] { return !isOpen(screen); }));
        EXPECT_FALSE(screen->presentedViewController()) << "the sign-in closed";
        // On the phone the screen closes through its delegate, once. On the tablet the popup goes
        // away without that call, so the count stays 0.
        EXPECT_EQ(home->closes, ui::Device::current().isPad() ? 0 : 1);
        // The text travels in a request of its own, which may still be on its way when the screen
        // has closed.
        EXPECT_TRUE(waitFor([&] { return !requestsTo("/comment").empty(); }));

        const auto uploads = requestsTo("/object/upload");
        // The count is checked fatally, since the next lines index into the list.
        ASSERT_EQ(uploads.size(), 1u);
        ASSERT_EQ(uploads[0].parts.size(), 1u);
        EXPECT_EQ(uploads[0].parts[0].content, std::string(jpeg->begin(), jpeg->end()));
        EXPECT_EQ(requestsTo("/object/add").size(), 1u);
        const auto comments = requestsTo("/comment");
        ASSERT_EQ(comments.size(), 1u);
        auto body = base::parseJson(comments[0].body);
        ASSERT_TRUE(body.ok());
        // The & arrives unchanged, as the text is sent as a JSON string and not as a URL value.
        EXPECT_EQ((*body)["text"], base::Value("Seven minutes & done"));
        EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
    }
}

}  // namespace
