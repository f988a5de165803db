// The application's share parameters and the activity share popup.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/achievements/DXOpengraphPoster.h"
#include "app/core/AppSettings.h"
#include "app/core/DXQVCManager.h"
#include "app/core/DXULocalizationManager.h"
#include "app/core/Model.h"
#include "app/share/DXActivitySharingViewController.h"
#include "app/share/DXShareUtil.h"
#include "app/share/sheet/SSFramework.h"
#include "app/share/sheet/SSFrameworkSocial.h"
#include "app/share/sheet/SSFrameworkViewController.h"
#include "crm/client/QVCSetting.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Text.h"
#include "platform/gfx/Image.h"
#include "platform/svc/ActivityViewController.h"
#include "platform/svc/InstalledApplications.h"
#include "platform/svc/Pasteboard.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/PopupPresenter.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace {

using base::Value;

// Taps the sheet's tile of that name, as a finger on the cell.
bool tapTile(const std::string& name) {
    auto sheet = SSFramework::instance()->viewController();
    // With no sheet up the answer is false, so the caller's ASSERT_TRUE reports the failure
    // instead of a null pointer being followed.
    if (!sheet) return false;
    const auto& tiles = sheet->socialNetworks();
    // The position in socialNetworks() serves as the item index in section 0, so this holds only
    // while the sheet lays out its cells in the order of that list.
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        if (tiles[i]["name"].stringValue() != name) continue;
        auto cell = sheet->socialCollectionView()->cellForItemAtIndexPath(
            ui::IndexPath::forItem(int(i), 0));
        // A tile that has no cell at the moment counts as not tapped; the null check comes first
        // because the driver is given the cell itself.
        return cell && ui::TestDriver().tap(cell);
    }
    return false;
}

// Puts a visible window with an empty root controller under each test, so that the sheet or the
// popup has something to be presented on. Expected texts are looked up, not written out, so they
// follow the language set here.
class ShareUtil : public ::testing::Test {
  protected:
    void SetUp() override {
        DXQVCManager::defaultManager();
        Model::instance();
        // Fixed before anything is built, since both the texts and the picture depend on it:
        // PictureOfTheLanguage counts on starting in English.
        AppSettings::setCurrentLanguage("en_US");
        host = std::make_shared<ui::ViewController>();
        window = std::make_shared<ui::Window>();
        window->setRootViewController(host);
        window->makeKeyAndVisible();
    }
    static std::string text(const char* key) {
        return DXULocalizationManager::shared()->localizedStringForKey(key);
    }
    std::shared_ptr<ui::ViewController> host;
    std::shared_ptr<ui::Window> window;
};

TEST_F(ShareUtil, EveryDestinationGetsItsTextAndTheLink) {
    const std::string link = DXShareUtil::link();
    EXPECT_EQ(link, DXOpengraphPoster::shared()->urlForIosActivitySharing())
        << "without a redirect link from the CRM, the Open Graph page";
    const Value place = DXShareUtil::sharingParams()["app"];
    // Seven is the six names of the loop below plus "copy", which is left out of the loop because
    // its text carries no link.
    ASSERT_EQ(place.size(), 7u);
    for (const char* name : {"facebook", "twitter", "instagram", "whatsapp", "mail", "sms"}) {
        SCOPED_TRACE(name);
        // Only containment is checked, as the wording around the link may differ from one
        // destination to the next.
        EXPECT_TRUE(base::text::contains(place[name]["text"].stringValue(), link));
    }
    EXPECT_EQ(place["whatsapp"]["text"], place["mail"]["text"]);
    EXPECT_EQ(place["mail"]["subject"].stringValue(), text("txt_socialSharingMailSubject"));
    EXPECT_EQ(place["copy"]["text"].stringValue(), text("txt_socialSharingMailSubject"))
        << "the subject alone, no link";
    // The sheet reckons its cut from this number. With no footer and no "noimage" entry, 23 units
    // are held back, which leaves 140 - 23 = 117 for the text.
    EXPECT_EQ(place["twitter"]["maxlength"].intValue(), 140);
    // The address is stored wrapped in a Value, so it has to be unwrapped with urlFromValue before
    // it can be compared with a plain string.
    EXPECT_EQ(SSFrameworkSocial::urlFromValue(place["facebook"].find("url")),
              DXOpengraphPoster::shared()->urlForIosActivitySharing());
    EXPECT_EQ(DXShareUtil::shareDictForFB()["text"], place["facebook"]["text"]);
    EXPECT_EQ(DXShareUtil::shareDictForTwitter(), place["twitter"]);
    for (const auto& [name, dict] : *place.getDictionary()) {
        SCOPED_TRACE(name);
        // These keys would alter the prepared text or picture: a footer takes its length plus one
        // from the budget, and "noimage" gives back the 23 units and drops a custom picture.
        for (const char* key : {"image", "footer", "noimage"}) EXPECT_FALSE(dict.contains(key));
    }
}

// Feeds one redirect setting after another to the manager and looks at what link() makes of it.
// The http and https addresses are used as they are; a javascript address and an empty one give
// way to the Open Graph page.
TEST_F(ShareUtil, OnlyAWebRedirectLinkIsUsed) {
    struct Case {
        const char* redirect;
        bool used;
    };
    DXQVCManager::defaultManager()->setupWithAppId("corvana");
    for (const Case& c : {Case{"https://example.com/go", true}, Case{"http://example.com/go", true},
                          Case{"javascript:alert(1)", false}, Case{"", false}}) {
        SCOPED_TRACE(c.redirect);
        auto manager = DXQVCManager::defaultManager();
        base::Value setting = base::Value::dictionary(
            {{"type", DXQVCManager::kRedirectSettingType}, {"redirect_url", c.redirect}});
        // Each round replaces the settings under the same key, and processSettings() must follow
        // before the new one can be read back through redirectURLSetting().
        manager->setSettings({{"r", std::make_shared<QVCSetting>("r", setting)}});
        manager->processSettings();
        // The setting has to be found even for the refused addresses. Otherwise the fallback below
        // could come from a missing setting and would prove nothing about the check on the
        // address.
        ASSERT_TRUE(manager->redirectURLSetting()) << c.redirect;
        if (c.used)
            EXPECT_EQ(DXShareUtil::link(), c.redirect);
        else
            EXPECT_EQ(DXShareUtil::link(), DXOpengraphPoster::shared()->urlForIosActivitySharing());
    }
}

TEST_F(ShareUtil, PictureOfTheLanguage) {
    EXPECT_EQ(DXShareUtil::sharePicture(), gfx::Image::named("share_pic_en"));
    // The application's code for Spanish is "sp_SP", while the picture's name ends in "es", so the
    // language code can't simply be pasted into the file name.
    AppSettings::setCurrentLanguage("sp_SP");
    auto spanish = DXShareUtil::sharePicture();
    // Guards the comparison that follows: if the picture were missing on both sides, two null
    // pointers would compare equal and the test would pass.
    ASSERT_TRUE(spanish);
    EXPECT_EQ(spanish, gfx::Image::named("share_pic_es"));
}

TEST_F(ShareUtil, TheSheetCutsTheSecondDestinationsLongText) {
    svc::InstalledApplications::install("twitter");
    DXShareUtil::runShareUtilOnViewController(host);
    // Lets the sheet finish coming up before it is asked for its picture and parameters.
    base::RunLoop::main().advance(1);
    auto sheet = SSFramework::instance()->viewController();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->sharingImageView()->image(), DXShareUtil::sharePicture());
    // A long placeholder stands for a long text.
    Value params = sheet->socialSharingParams();
    // 130 lies between the budget of 117 and the maxlength of 140, so the text is cut only because
    // of the 23 units held back. The result keeps 117 - 2 = 115 letters and two dots.
    params["app"]["twitter"]["text"] = std::string(130, 'x');
    SSFrameworkSocial::shareWithSocial(SSFrameworkSocialTypeTwitter, "app", params, host);
    // The text is prepared a second time by hand, because the share above gives nothing back to
    // look at. The "custom" entry is empty but must be there: with empty parameters
    // processSocialDict returns the text uncut.
    const Value prepared = SSFrameworkSocial::processSocialDict(
        params["app"]["twitter"], Value::dictionary({{"custom", Value::dictionary()}}));
    EXPECT_EQ(prepared["text"].stringValue(), std::string(115, 'x') + "..");
}

TEST_F(ShareUtil, CopyCarriesTheSubjectWithoutALink) {
    DXShareUtil::runShareUtilOnViewController(host);
    base::RunLoop::main().advance(1);
    ASSERT_TRUE(tapTile("Copy"));
    base::RunLoop::main().advance(1);
    auto items = svc::Pasteboard::generalPasteboard()->items();
    // Two items are expected, the picture first and the text second, so the text is read from
    // index 1; the assertion keeps that index in range.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(std::string(items[1].data.begin(), items[1].data.end()),
              text("txt_socialSharingMailSubject"));
}

class ActivityPopup : public ShareUtil {
  protected:
    // Returns without advancing the run loop, so a test can still look at the popup during its
    // fade-in. Tests that need the sheet must advance the loop themselves.
    std::shared_ptr<DXActivitySharingViewController> show() {
        auto popup = DXActivitySharingViewController::create();
        ui::PopupPresenter::presentPopupViewController(host, popup, ui::PopupAnimation::Fade, {},
                                                       ui::PopupAppearanceCalls::Sent);
        return popup;
    }
    // Null both when nothing is presented and when the presented controller is of another type, so
    // a test can use it to check for absence as well.
    std::shared_ptr<svc::ActivityViewController> sheetOn(ui::ViewController& popup) {
        return std::dynamic_pointer_cast<svc::ActivityViewController>(
            popup.presentedViewController());
    }
};

TEST_F(ActivityPopup, OpensTheSheetAfterTheFadeIn) {
    auto popup = show();
    EXPECT_FALSE(popup->loadError());
    EXPECT_EQ(popup->titleLabel()->text(), text("txt_ShareActivity"));
    EXPECT_EQ(popup->imageView()->cornerRadius(), 10);
    EXPECT_TRUE(popup->imageView()->image());
    EXPECT_FALSE(sheetOn(*popup)) << "not before the fade-in ends";
    // Advancing by just the length of the fade-in pins the moment: the sheet must be presented
    // when the animation ends, not some time later.
    base::RunLoop::main().advance(ui::PopupPresenter::kAnimationDuration);
    auto sheet = sheetOn(*popup);
    ASSERT_TRUE(sheet);
    // The order matters to the checks below: the text is item 0 and the link is item 1.
    ASSERT_EQ(sheet->activityItems().size(), 2u);
    EXPECT_EQ(sheet->activityItems()[0].stringValue(), text("txt_iosSharingText"));
    EXPECT_EQ(sheet->activityItems()[1].stringValue(),
              DXOpengraphPoster::shared()->urlForIosActivitySharing());
    EXPECT_EQ(sheet->valueForKey("subject").stringValue(), text("txt_iosSharingSubject"));
    const auto offered = sheet->offeredActivityTypes();
    for (const char* excluded : {svc::ActivityViewController::kActivityTypeAddToReadingList,
                                 svc::ActivityViewController::kActivityTypeCopyToPasteboard,
                                 svc::ActivityViewController::kActivityTypeAirDrop})
        EXPECT_EQ(std::count(offered.begin(), offered.end(), excluded), 0) << excluded;
    base::RunLoop::main().advance(1);
    ui::TestDriver driver;
    ASSERT_TRUE(driver.tap("Cancel"));
    // Closing takes two steps, the sheet and then the popup under it, so the loop gets more time
    // than for the opening.
    base::RunLoop::main().advance(2);
    EXPECT_FALSE(ui::PopupPresenter::popupViewController(host)) << "the popup closes";
}

TEST_F(ActivityPopup, FinishingAnActivityClosesThePopup) {
    auto popup = show();
    base::RunLoop::main().advance(1);
    ui::TestDriver driver;
    ASSERT_TRUE(driver.tap("Mail"));
    base::RunLoop::main().advance(2);
    EXPECT_FALSE(ui::PopupPresenter::popupViewController(host));
}

TEST_F(ActivityPopup, TabletPopoverOpensOnceAndATapOutsideCloses) {
    // The device must be a tablet before the popup is shown, since that decides whether the sheet
    // opens in a popover.
    ui::Device::current().setPad();
    auto popup = show();
    base::RunLoop::main().advance(1);
    auto popover = popup->popover();
    ASSERT_TRUE(popover);
    EXPECT_TRUE(popover->isPopoverVisible());
    // A second call while the popover is up must keep the same object; the pointer comparison
    // would catch a new one.
    popup->showActivityController();
    EXPECT_EQ(popup->popover(), popover) << "made once";
    popover->dismissByUser();
    base::RunLoop::main().advance(1);
    EXPECT_FALSE(ui::PopupPresenter::popupViewController(host));
}

// On a tablet the sheet's popover lies beside the popup's anchor, over neither it nor the
// picture, inside the window, as the popup moves with each turn.
TEST_F(ActivityPopup, TabletPopoverStaysBesideItsAnchorAcrossTurns) {
    ui::Device::current().setPad();
    // SetUp made its window before the device was switched to a tablet, so host and window are
    // made again here to get a tablet's layout.
    host = std::make_shared<ui::ViewController>();
    window = std::make_shared<ui::Window>();
    window->setRootViewController(host);
    window->makeKeyAndVisible();
    auto popup = show();
    base::RunLoop::main().advance(1);
    auto popover = popup->popover();
    ASSERT_TRUE(popover);
    // Round 0 checks the starting position and rounds 1 and 2 the positions after one and two
    // turns.
    for (int turn = 0; turn <= 2; ++turn) {
        SCOPED_TRACE(turn);
        ASSERT_TRUE(popover->isPopoverVisible());
        const auto inWindow = [&](const std::shared_ptr<ui::View>& v) {
            // The anchor and the picture have frames in their own parents' coordinates. They are
            // brought into the window's, in which the popover's frame is compared, or the
            // intersection tests would mean nothing.
            return v->convertRectToView(v->bounds(), window.get());
        };
        const gfx::Rect shown = popover->contentFrame();
        EXPECT_TRUE(window->bounds().contains(shown));
        EXPECT_FALSE(shown.intersects(inWindow(popup->popoverView())));
        EXPECT_FALSE(shown.intersects(inWindow(popup->backImageView())));
        EXPECT_LT(shown.height(), ui::PopoverController::kDefaultHeight) << "the sheet's height";
        window->rotate();
        // The popup and its popover are moved as part of the turn, so the next round may measure
        // only after the loop has run.
        base::RunLoop::main().advance(1);
    }
}

}  // namespace
