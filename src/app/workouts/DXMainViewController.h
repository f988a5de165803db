#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "app/achievements/DXShareViewController.h"
#include "app/achievements/NewAchivementViewController.h"
#include "app/look/BaseViewController.h"
#include "app/shell/DXSocialView.h"
#include "app/workouts/DXWorkoutButtonView.h"
#include "app/workouts/DXWorkoutsManager.h"
#include "app/workouts/RealtimeLessonsGroupViewController.h"
#include "platform/base/Subscription.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/SlideOutViewController.h"

class AchivementDO;
class QVCOffer;
namespace base {
struct Notification;
}
namespace ui {
class View;
}

// The home screen: the catalogue as a grid of tiles, the photo strip at the bottom and the menu
// button. It is also the player's delegate and records a finished workout.
class DXMainViewController : public BaseViewController,
                             public DXWorkoutsManagerDelegate,
                             public DXWorkoutButtonViewDelegate,
                             public RealtimeLessonsViewControllerDelegate,
                             public ShareViewControllerDelegate,
                             public NewAchivementViewControllerDelegate,
                             public DXSocialViewDelegate,
                             public ui::SlideOutViewControllerDelegate,
                             public ui::CollectionViewDataSource,
                             public ui::CollectionViewDelegate {
  public:
    static constexpr const char* kClassName = "DXMainViewController";
    static constexpr std::uint32_t kDXMainCollectionViewOffsetIpad = 160;
    static constexpr const char* kSocialUserLoginCompletedNotification = "SocialUserLoginCompleted";
    static constexpr const char* kAchivementCheckedNotification = "AchivementChecked";
    static constexpr const char* kAchivementKey = "achivement";
    static constexpr const char* kAutoLoginUserKey = "lastUser";
    static constexpr int kSilentLoginStrategy = 2;
    static constexpr unsigned kDXCRMWorkoutEventId = 307;

    // The plain initialiser; the view comes from the layout named after the class.
    static std::shared_ptr<DXMainViewController> create();
    DXMainViewController();
    ~DXMainViewController() override;
    std::string className() const override { return kClassName; }

    void bindOutlets(ui::OutletBinder& binder) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void didReceiveMemoryWarning() override;

    // The home screen's left item and right swipe open or close the side menu.
    void leftButtonPressed(const std::shared_ptr<ui::Button>& sender) override;

    void setupWorkoutsCollectionView();
    // The saved social sign-in, once the first screen is up.
    void signInAgain();
    void logHomeScreen();
    void setupNavigationBar();
    void setupRightBarButton();
    void setupSocial();

    // DXWorkoutsManagerDelegate
    void workoutsToShowUpdated() override;

    // The grid.
    int numberOfItemsInSection(ui::CollectionView&, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView&,
                                                                   const ui::IndexPath&) override;
    void didSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&) override {}

    // The slide-out container.
    void willMoveToPosition(ui::SlideOutViewController&, ui::FrontViewPosition position) override;

    // DXSocialViewDelegate
    void didSelectPhoto(const std::shared_ptr<QVSPhoto>& photo) override;
    void didSelectTakePhotoButton() override;

    // DXWorkoutButtonViewDelegate
    void onButtonClickedWithState(std::int32_t state, const RealtimeLessonsGroup& workout) override;

    void trackFinishingWorkout(const RealtimeLessonsGroup& workout);
    void showShareViewController();
    void showCompleteAchievement(const std::shared_ptr<AchivementDO>& achivement);

    // RealtimeLessonsViewControllerDelegate
    void onEndedWorkout(const RealtimeLessonsGroup& workout, std::int32_t state) override;
    // ShareViewControllerDelegate
    void shareViewControllerDidClose() override;
    void achivementChecked(const base::Notification& notification);
    // NewAchivementViewControllerDelegate
    void newAchivementViewControllerDidClose() override;
    void onCRMSettingsUpdated();
    // The offer the finished workout's checkpoint chose: shown at once, or once the achievement
    // popup in front has gone, so that it does not hide the popup.
    void finishedWorkoutOfferChosen(const std::shared_ptr<QVCOffer>& offer);

    // Outlets and state.
    const std::shared_ptr<ui::View>& socialView() const { return socialView_; }
    const std::shared_ptr<ui::CollectionView>& workoutsCollectionView() const {
        return workoutsCollectionView_;
    }
    bool isLeftActive() const { return isLeftActive_; }
    // The photo strip inside socialView.
    const std::shared_ptr<DXSocialView>& socialStrip() const { return socialStrip_; }

  protected:
    // The achievement check for a finished workout; a completed achievement is announced
    // through "AchivementChecked" during the call.
    virtual void runAchievementCheck(const RealtimeLessonsGroup& workout);

  private:
    std::shared_ptr<ui::SlideOutViewController> revealViewController() const;
    std::shared_ptr<DXMainViewController> self();
    // An announcement that came while the share screen (a popup on the tablet, a presented
    // screen over this one on the phone) or another announcement showed waits for it to go;
    // announcements show one at a time in their order, then the held offer.
    void showPendingAchievement();
    void shareScreenGone();
    void achievementPopupGone();

    bool isLeftActive_ = false;
    // From the finished workout's share screen being asked for until it has gone.
    bool shareScreenOpen_ = false;
    std::shared_ptr<ui::View> socialView_;
    std::shared_ptr<ui::CollectionView> workoutsCollectionView_;
    std::shared_ptr<DXSocialView> socialStrip_;
    std::deque<std::shared_ptr<AchivementDO>> pendingAchivements_;
    std::shared_ptr<QVCOffer> heldOffer_;
    base::Subscription settingsUpdated_;
    base::Subscription achivementChecked_;
};
