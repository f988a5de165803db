/*
 * Runs the home screen and the sequence of screens that follows a finished workout. Loading sets
 * up the photo strip, the menu and the grid, whose tiles come from DXWorkoutsManager's current
 * list, and leaves the social sign-in for later. onEndedWorkout() opens the share screen, then
 * runs the achievement check and the tracking. Achievements announced meanwhile queue in
 * pendingAchivements_, and an offer that arrives during an achievement popup waits in heldOffer_.
 * The callbacks run when a screen has gone empty the queue one by one and then release the offer.
 */
#include "app/workouts/DXMainViewController.h"

#include "app/achievements/AchivementDO.h"
#include "app/achievements/AchivementManager.h"
#include "app/core/DXCRMConstants.h"
#include "app/core/DXEventTracker.h"
#include "app/core/DXQVCManager.h"
#include "app/look/MenuBarButton.h"
#include "app/workouts/DXWorkoutInfoViewController.h"
#include "crm/client/QVCBaseManager.h"
#include "crm/client/QVCOffer.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PopupPresenter.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/UiTypes.h"
#include "social/frame/QVSocialFlow.h"

namespace {
constexpr const char* kMainScreenCheckpoint = "main_screen_opened";
constexpr const char* kWorkoutFinishedCheckpoint = "workout_finished";
constexpr const char* kFinishedWorkoutsCounter = "finished_workouts_count";
constexpr double kSectionTopInset = 30;
// The tile size of the grid on each device.
constexpr gfx::Size kPhoneTileSize{320, 180};
constexpr gfx::Size kTabletTileSize{448, 252};
}  // namespace

std::shared_ptr<DXMainViewController> DXMainViewController::create() {
    return std::make_shared<DXMainViewController>();
}

DXMainViewController::DXMainViewController() = default;

DXMainViewController::~DXMainViewController() = default;

std::shared_ptr<DXMainViewController> DXMainViewController::self() {
    // Needs an owning shared_ptr, so it cannot be used from the constructor.
    return base::sharedFrom(this);
}

void DXMainViewController::bindOutlets(ui::OutletBinder& b) {
    // The names must match the outlets in the layout. Either view may be null, and the code that
    // uses them checks for that.
    b.outlet("socialView", socialView_);
    b.outlet("workoutsCollectionView", workoutsCollectionView_);
}

void DXMainViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();

    // The saved sign-in (the keychain, then the social servers) waits for the first screen.
    ui::Application::shared().afterFirstScreen(
        base::bindWeak(this, &DXMainViewController::signInAgain));

    logHomeScreen();
    setupSocial();
    setupNavigationBar();
    setupWorkoutsCollectionView();
    // Must follow the grid's setup, which registers the tile class and sets the data source that
    // the reload asks.
    if (workoutsCollectionView_) workoutsCollectionView_->reloadData();
}

void DXMainViewController::signInAgain() {
    auto flow = QVSocialFlow::defaultFlow();
    // With a session already authorized, nothing is posted and the settings observer is not
    // registered either.
    if (flow->isAuthorized()) return;
    // The registration is wrapped in a weak callback because the login may complete after this
    // screen has gone; it is then skipped.
    auto observeSettings = base::bindWeak(this, [](DXMainViewController& me) {
        me.settingsUpdated_ = base::NotificationCenter::defaultCenter().addObserver(
            QVCSettingsDidUpdateNotification,
            base::bindWeak(&me, &DXMainViewController::onCRMSettingsUpdated));
    });
    // The completion holds no strong reference to the screen, so the login notification is posted
    // even if the screen no longer exists.
    flow->autoLogin(kAutoLoginUserKey, kSilentLoginStrategy, [observeSettings] {
        base::NotificationCenter::defaultCenter().post(kSocialUserLoginCompletedNotification);
        observeSettings();
    });
}

void DXMainViewController::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    setupRightBarButton();
    // Set on each appearance and not just at load, so that a change made by another screen does
    // not last after the return here.
    if (auto nav = navigationController()) nav->navigationBar()->setUserInteractionEnabled(true);
    ui::Application::shared().setStatusBarHidden(false);
}

void DXMainViewController::didReceiveMemoryWarning() {
    BaseViewController::didReceiveMemoryWarning();
}

void DXMainViewController::setupWorkoutsCollectionView() {
    if (!workoutsCollectionView_) return;
    const bool pad = ui::Device::current().isPad();
    const double side = pad ? kDXMainCollectionViewOffsetIpad : 0;
    // The bottom inset equals the height of the photo strip's band, so the last row can be
    // scrolled clear of it.
    const double bottom = socialView_ ? socialView_->frame().size.height : 0;
    // This is a local copy of the layout; the changes take effect only when it is handed back to
    // the grid below.
    ui::CollectionViewFlowLayout layout = workoutsCollectionView_->collectionViewLayout();
    layout.sectionInset = {kSectionTopInset, side, bottom, side};
    layout.itemSize = pad ? kTabletTileSize : kPhoneTileSize;
    workoutsCollectionView_->setCollectionViewLayout(layout);
    workoutsCollectionView_->registerClass(DXWorkoutButtonView::cellIdentifier(),
                                           [] { return DXWorkoutButtonView::create(); });
    workoutsCollectionView_->setDataSource(self());
    workoutsCollectionView_->setDelegate(self());
}

// Runs from viewDidLoad(), so coming back to an already loaded screen does not log it again.
void DXMainViewController::logHomeScreen() {
    DXEventTracker::trackScreen("workouts (home)");
    auto manager = DXQVCManager::defaultManager();
    manager->processCheckpoint(kMainScreenCheckpoint);
    manager->trackEvent(DXCRMPageViewEventId, std::nullopt, {{"title", "Home"}});
}

// Walks up the chain of parents to the nearest slide-out container. The result is null when the
// screen stands outside one, so callers check it before use.
std::shared_ptr<ui::SlideOutViewController> DXMainViewController::revealViewController() const {
    for (auto p = parentViewController(); p; p = p->parentViewController())
        if (auto reveal = std::dynamic_pointer_cast<ui::SlideOutViewController>(p)) return reveal;
    return nullptr;
}

void DXMainViewController::setupNavigationBar() {
    isLeftActive_ = false;
    auto reveal = revealViewController();
    if (reveal) {
        if (auto nav = navigationController())
            nav->navigationBar()->addGestureRecognizer(reveal->panGestureRecognizer());
        // As the container's delegate this screen receives willMoveToPosition(), which keeps
        // isLeftActive_ current.
        reveal->setDelegate(self());
    }

    navigationItem()->setLeftBarButtonItem(MenuBarButton::make(
        shared_from_this(), gfx::Color::white(),
        base::bindWeak(this, [](DXMainViewController& me) { me.leftButtonPressed(nullptr); })));

    // The base screen's right swipe already runs leftButtonPressed, which toggles the menu here.
    auto left = std::make_shared<ui::SwipeGestureRecognizer>();
    left->setDirection(ui::SwipeGestureRecognizer::Direction::Left);
    // The container is an ancestor of this screen, so the gesture holds it weakly; a strong
    // reference would let a descendant keep its own container alive.
    left->addTarget(shared_from_this(), base::bindWeak(reveal, [](ui::SlideOutViewController& r) {
                        r.rightRevealToggle(true);
                    }));
    view()->addGestureRecognizer(left);

    setupRightBarButton();
}

void DXMainViewController::leftButtonPressed(const std::shared_ptr<ui::Button>&) {
    if (auto reveal = revealViewController()) reveal->revealToggle(true);
}

// Leaves the right side of the bar empty. It is repeated on each appearance and settings update,
// so items set in between do not stay.
void DXMainViewController::setupRightBarButton() {
    navigationItem()->setRightBarButtonItems({});
}

void DXMainViewController::setupSocial() {
    if (!socialView_) return;
    // The band's frame is in its parent's coordinates. The strip becomes a child of the band, so
    // its origin is set to 0, 0 afterwards and only its height is kept.
    socialStrip_ = DXSocialView::create(socialView_->frame());
    if (!socialStrip_) return;
    socialStrip_->setDelegate(self());
    // As wide as its band: a tablet's strip follows the band's width from there on.
    socialStrip_->setFrame(
        {{0, 0}, {socialView_->bounds().width(), socialStrip_->frame().height()}});
    socialView_->addSubview(socialStrip_);
}

void DXMainViewController::workoutsToShowUpdated() {
    if (workoutsCollectionView_) workoutsCollectionView_->reloadData();
}

int DXMainViewController::numberOfItemsInSection(ui::CollectionView&, int) {
    // Counts the same live list that cellForItemAtIndexPath() indexes, so a change to the list
    // needs a reload to keep the two in step.
    return static_cast<int>(DXWorkoutsManager::shared()->workoutsToShow().size());
}

std::shared_ptr<ui::CollectionViewCell> DXMainViewController::cellForItemAtIndexPath(
    ui::CollectionView& grid, const ui::IndexPath& ip) {
    auto cell =
        grid.dequeueReusableCellWithReuseIdentifier(DXWorkoutButtonView::cellIdentifier(), ip);
    const auto& list = DXWorkoutsManager::shared()->workoutsToShow();
    auto tile = std::dynamic_pointer_cast<DXWorkoutButtonView>(cell);
    // The list may have become shorter since the grid asked for the count. An index outside it
    // still returns the dequeued cell, but without assigning a workout.
    if (tile && ip.item() >= 0 && static_cast<std::size_t>(ip.item()) < list.size()) {
        tile->setWorkout(list[ip.item()]);
        tile->setDelegate(self());
    }
    return cell;
}

void DXMainViewController::willMoveToPosition(ui::SlideOutViewController&,
                                              ui::FrontViewPosition position) {
    // Set when the move is announced, so tile taps are already ignored while the menu slides open.
    isLeftActive_ = position == ui::FrontViewPosition::Right;
}

void DXMainViewController::didSelectPhoto(const std::shared_ptr<QVSPhoto>& photo) {
    if (!photo) return;
    // Opens the photo through the general link handling: photo id 42 becomes the photo prefix
    // followed by "42".
    QVSocialFlow::defaultFlow()->processInspireLink(
        QVSocialFlow::kPhotoLinkPrefix + std::to_string(photo->photoId()), base::Value());
}

void DXMainViewController::didSelectTakePhotoButton() {
    auto flow = QVSocialFlow::defaultFlow();
    if (flow->isAuthorized()) {
        flow->showCaptureControllerFromController(
            shared_from_this(), gfx::Rect{},
            base::bindWeak(flow, &QVSocialFlow::showShareControllerWithImage));
        return;
    }
    // After a successful login the method runs again and takes the authorized branch above. A
    // login that ends without authorization does nothing, so the login screen does not come back
    // in a loop.
    auto takePhoto = base::bindWeak(this, &DXMainViewController::didSelectTakePhotoButton);
    flow->showSocialLoginViewControllerWithCompletion(
        base::bindWeak(flow, [takePhoto](QVSocialFlow& f) {
            if (f.isAuthorized()) takePhoto();
        }));
}

void DXMainViewController::onButtonClickedWithState(std::int32_t state,
                                                    const RealtimeLessonsGroup& workout) {
    // Taps are ignored while the side menu is open, and for a tile state other than 0.
    if (isLeftActive_ || state != 0) return;
    if (!workout) {
        LOG_WARNING("tile without a workout");
        return;
    }
    // The info screen gets its own copy of the workout, because the reference belongs to the
    // caller and may not outlive this call.
    auto info =
        DXWorkoutInfoViewController::create(std::make_shared<RealtimeLessonsGroup>(workout));
    if (auto nav = navigationController()) nav->pushViewController(info, true);
}

void DXMainViewController::trackFinishingWorkout(const RealtimeLessonsGroup& workout) {
    auto manager = DXQVCManager::defaultManager();
    std::weak_ptr<DXMainViewController> weak = self();
    manager->processCheckpoint(kWorkoutFinishedCheckpoint, {},
                               QVCBaseManager::checkpointOfferTypes(),
                               [weak](const std::shared_ptr<QVCOffer>& offer) {
                                   // While the home screen exists it decides when the offer may
                                   // show, since an achievement popup could be in front. Once it
                                   // has gone there is nothing to wait for, and a non-null offer
                                   // is processed directly.
                                   if (auto home = weak.lock())
                                       home->finishedWorkoutOfferChosen(offer);
                                   else if (offer)
                                       DXQVCManager::defaultManager()->processOffer(offer);
                               });
    manager->increaseDoubleCounter(kFinishedWorkoutsCounter);
    DXQVCManager::trackEvent("workout", kDXCRMWorkoutEventId, "finished", workout.title(),
                             std::nullopt, std::nullopt);
}

void DXMainViewController::showShareViewController() {
    // Set before anything is presented, because the phone's presentation may be delayed while the
    // achievement check runs right after this method. Without the flag an announcement would find
    // no popup and show at once.
    shareScreenOpen_ = true;
    if (ui::Device::current().isPad()) {
        auto share = DXShareViewController_iPad::create(DXShareViewController::kIPadNibName);
        share->setDelegate(self());
        share->setPopupHost(shared_from_this());
        // The tablet's popup reports its own disappearance through this callback. On the phone
        // shareScreenGone() is reached through shareViewControllerDidClose() instead.
        ui::PopupPresenter::presentPopupViewController(
            shared_from_this(), share, ui::PopupAnimation::Fade,
            base::bindWeak(this, &DXMainViewController::shareScreenGone));
        return;
    }
    auto share = DXShareViewController_iPhone::create(DXShareViewController::kIPhoneNibName);
    share->setDelegate(self());
    // The presentation may wait for the player's pop to end.
    presentViewController(share, true);
}

void DXMainViewController::showCompleteAchievement(
    const std::shared_ptr<AchivementDO>& achivement) {
    std::shared_ptr<NewAchivementViewController> popup;
    if (ui::Device::current().isPad())
        popup = NewAchivementViewController_iPad::create(NewAchivementViewController::kIPadNibName,
                                                         achivement);
    else
        popup = NewAchivementViewController_iPhone::create(
            NewAchivementViewController::kIPhoneNibName, achivement);
    popup->setDelegate(self());
    popup->setPopupHost(shared_from_this());
    // The callback moves the sequence on: it shows the next waiting achievement or, when there is
    // none, the held offer.
    ui::PopupPresenter::presentPopupViewController(
        shared_from_this(), popup, ui::PopupAnimation::Fade,
        base::bindWeak(this, &DXMainViewController::achievementPopupGone));
}

void DXMainViewController::runAchievementCheck(const RealtimeLessonsGroup& workout) {
    AchivementManager::instance()->trainingEnd(workout);
}

void DXMainViewController::onEndedWorkout(const RealtimeLessonsGroup& workout, std::int32_t state) {
    // Any state other than 0 ends here, with no share screen, achievement check or tracking.
    if (state != 0) return;
    showShareViewController();
    // Only the announcement's registration is renewed; the settings one made at load stays.
    achivementChecked_ = base::NotificationCenter::defaultCenter().addObserver(
        kAchivementCheckedNotification,
        base::bindWeak(this, &DXMainViewController::achivementChecked));
    // Achievements are announced during this call, so the observer must already be registered and
    // shareScreenOpen_ already set. Otherwise the announcement would be missed or would compete
    // with the share screen.
    runAchievementCheck(workout);
    trackFinishingWorkout(workout);
}

void DXMainViewController::shareViewControllerDidClose() {
    auto gone = base::bindWeak(this, &DXMainViewController::shareScreenGone);
    // A presented screen has to be dismissed first, and the next popup waits for that to complete.
    // With nothing presented there is no dismissal to wait for, so the step runs at once.
    if (presentedViewController())
        dismissViewControllerAnimated(true, gone);
    else
        gone();
}

void DXMainViewController::shareScreenGone() {
    shareScreenOpen_ = false;
    showPendingAchievement();
}

void DXMainViewController::achivementChecked(const base::Notification& notification) {
    const base::Value* value = notification.userInfo.find(kAchivementKey);
    auto achivement = value ? value->getObject<AchivementDO>() : nullptr;
    // A notification without an achievement under the expected key is dropped.
    if (!achivement) return;
    // The flag covers the time in which the share screen has been requested but is not yet
    // visible; the popup check covers an achievement already showing.
    if (ui::PopupPresenter::popupViewController(shared_from_this()) || shareScreenOpen_) {
        pendingAchivements_.push_back(achivement);
        return;
    }
    showCompleteAchievement(achivement);
}

// Shows one achievement per call. If A and B arrive during the share screen, its closing shows A,
// closing A shows B, and closing B finds the queue empty and lets the offer through.
void DXMainViewController::showPendingAchievement() {
    if (pendingAchivements_.empty()) return;
    auto achivement = std::move(pendingAchivements_.front());
    pendingAchivements_.pop_front();
    showCompleteAchievement(achivement);
}

void DXMainViewController::finishedWorkoutOfferChosen(const std::shared_ptr<QVCOffer>& offer) {
    if (!offer) return;
    auto shown = ui::PopupPresenter::popupViewController(shared_from_this());
    // Only an achievement popup holds the offer back; with another popup or none it is processed
    // at once. There is room for one held offer, so a later one replaces it.
    if (std::dynamic_pointer_cast<NewAchivementViewController>(shown)) {
        heldOffer_ = offer;
        return;
    }
    DXQVCManager::defaultManager()->processOffer(offer);
}

void DXMainViewController::achievementPopupGone() {
    // Waiting achievements go before the offer, which stays held until the last of them has
    // closed.
    if (!pendingAchivements_.empty()) {
        showPendingAchievement();
        return;
    }
    // The member is emptied before the offer is processed, so a further popup closing cannot
    // process the same offer twice.
    auto offer = std::move(heldOffer_);
    heldOffer_.reset();
    if (offer) DXQVCManager::defaultManager()->processOffer(offer);
}

void DXMainViewController::newAchivementViewControllerDidClose() {
    // Ends listening for announcements until the next finished workout registers again.
    // Achievements already queued are not affected and still show.
    achivementChecked_.reset();
}

// Reached only after signInAgain()'s login completion has registered it.
void DXMainViewController::onCRMSettingsUpdated() {
    setupRightBarButton();
    if (workoutsCollectionView_) workoutsCollectionView_->reloadData();
}
