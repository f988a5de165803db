/*
 * Runs the photo feed screen: it picks a feed and gender, shows the stored page, asks for a fresh
 * one and adds further pages as the grid scrolls. currentFeedIndex_, currentGender_ and
 * photosCount_ together identify the list in use, so loading and reading must pass the same
 * values, and late replies are compared with them. Phones use drop-downs, bottom bars and an
 * inline comment bar, while tablets put the filters and menus into one shared popover. Uploads
 * drive a progress bar guarded by a generation number. Long-lived callbacks mostly hold the screen
 * weakly, and some one-time loads keep it alive until they answer.
 */
#include "social/screens/QVSFeedViewController.h"

#include <algorithm>
#include <cmath>

#include "crm/client/QVCBaseManager.h"
#include "crm/client/QVCSocialSetting.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Text.h"
#include "platform/base/ThreadCheck.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Image.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/ScrollLoadingView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "qv/QVEventsLogger.h"
#include "social/core/QVSNotification.h"
#include "social/core/QVSSession.h"
#include "social/core/QVSTracker.h"
#include "social/core/QVSUser.h"
#include "social/core/QVSocialLogger.h"
#include "social/frame/QVSLoaderView.h"
#include "social/frame/QVSScreenMakers.h"
#include "social/frame/QVSStyleRenderer.h"
#include "social/frame/QVSocialCustomization.h"
#include "social/frame/QVSocialFlow.h"
#include "social/screens/QVSAddCommentView.h"
#include "social/screens/QVSCaptureController.h"
#include "social/screens/QVSFeedFilter.h"
#include "social/screens/QVSPhotoDetailViewController.h"
#include "social/screens/QVSSharePhotoViewController.h"
#include "social/screens/QVSUploadProgressView.h"
#include "social/screens/QVSUserViewController.h"

namespace {

constexpr int kThumbStyle = 1;
constexpr int kTabletStyle = 2;
constexpr int kLongStyle = 3;
constexpr double kProgressBarHeight = 3;

// Rows without a type are not feeds: feedFilterValueChanged recognises find friends and the
// profile by position, and the gender rows are mapped by selectedGender. Absent keys are left out
// of the item altogether.
base::Value row(const char* titleKey, std::optional<int> type, const char* image,
                const QVSViewController& screen) {
    base::Dictionary item{{"title", screen.localizedStringWithKey(titleKey)}};
    if (type) item["type"] = *type;
    if (image) item["image"] = image;
    return base::Value(std::move(item));
}

// Takes a feed type, not a row position. Types 1 and 2 share one name, and an unknown type gives
// no name rather than a default.
std::optional<std::string> screenNameOfType(int type) {
    switch (type) {
        case 0:
            return "Feed";
        case 1:
        case 2:
            return "Popular";
        case 3:
            return "Nearby";
        case 4:
            return "New";
        case 5:
            return "Random";
        case 6:
            return "Search";
        default:
            return std::nullopt;
    }
}

const char* genderTitleKey(int gender) {
    if (gender == 2) return "_loc:FeedFilterFemale";
    if (gender == 1) return "_loc:FeedFilterMale";
    return "_loc:FeedFilterAll";
}

void showAlert(const std::string& title, const std::string& message, const std::string& button) {
    std::make_shared<ui::AlertView>(title, message, nullptr, button, std::vector<std::string>{})
        ->show();
}

// Cuts to a whole device pixel so the badge is drawn sharply. At scale 2, 10.7 becomes 21.4, is
// cut to 21, and comes back as 10.5.
double floorToPixel(double value) {
    const double scale = ui::Device::current().scale();
    return std::trunc(value * scale) / scale;
}

}  // namespace

QVSFeedViewController::QVSFeedViewController() = default;

bool QVSFeedViewController::isPad() const {
    return ui::Device::current().isPad();
}

// MARK: - Building the screen

void QVSFeedViewController::viewDidLoad() {
    BASE_DCHECK_MAIN_THREAD();
    QVSPhotosViewController::viewDidLoad();
    // Holds the screen weakly, so it is made once the screen has its owner.
    imageLoaded_ =
        base::bindWeak(this, [](QVSFeedViewController& self, std::shared_ptr<gfx::Image> image) {
            auto share = std::make_shared<QVSSharePhotoViewController>(std::move(image));
            if (self.isPad()) {
                self.pushControllerModalOnPad(share);
            } else {
                self.presentViewController(share, true);
            }
        });
    view()->setUserInteractionEnabled(true);
    feedContentOffsetY_ = 0;
    addPhotoViewHidden_ = false;
    // No feed has this number, so the first logScreenOpen is not taken for a repeat.
    currentLogScreenIndex_ = -1;
    photosView()->setContentInset({0, 0, 50, 0});
    // The build order matters: placeButtons puts buttons into the bottom bar, and buildButtons
    // sets the gender filter's selection, so bars and filters come first. Hiding the filters
    // inside buildFilters therefore runs before the buttons exist, which is why the hide methods
    // check them for null.
    if (!isPad()) buildBottomBars();
    buildFilters();
    buildButtons();
    placeButtons();
    if (auto session = QVSAppManager::manager()->session())
        session->allowPresentingNetworkError = true;
    chooseFirstFeed();
    feedButton_->setTitle(feedFilter_->currentTitle());
    attachScrolling();
    // Sets photosCount_, which is part of what identifies a stored feed, so it has to come before
    // the feed is read. The stored page is shown first and the reload then refreshes it.
    updatePhotosLayout();
    showFeedPhotos(true);
    reloadAnimated(false);
    showWelcomeControllerIfNeededAnimated(false);
    buildProgressView();
    // Once the bar exists: a running upload is told to the new delegate at once.
    QVSAppManager::manager()->setUploadDelegate(
        std::dynamic_pointer_cast<PhotoUploadDelegate>(shared_from_this()));
    if (loader()) loader()->setCenter(view()->bounds().center());
    observe();
    updateBannerView();
    // Offered no touch, this tap never ends editing: the grid's cells do that (`cellTouched`).
    auto tap = std::make_shared<ui::TapGestureRecognizer>(base::bindWeak(
        this, [](QVSFeedViewController& self, ui::GestureRecognizer&) { self.onTap(); }));
    tap->shouldBegin = [](ui::GestureRecognizer&) { return false; };
    tap->setCancelsTouchesInView(false);
    view()->addGestureRecognizer(tap);
}

void QVSFeedViewController::buildBottomBars() {
    const gfx::Rect bounds = view()->bounds();
    addPhotoView_ = QVSStyleRenderer::buildViewWithClass("feed_add_photo_view");
    const double height = addPhotoView_->frame().height();
    addPhotoView_->setFrame({0, bounds.height() - height, bounds.width(), height});
    addPhotoView_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth |
                                       ui::Autoresizing::FlexibleTopMargin);
    view()->addSubview(addPhotoView_);

    bannerView_ = QVSStyleRenderer::buildViewWithClass("feed_banner_view");
    bannerView_->setHidden(true);
    bannerView_->setAutoresizingMask(addPhotoView_->autoresizingMask());
    // Banner and add-photo bar share one place at the bottom; scrolling swaps them.
    bannerView_->setFrame(addPhotoView_->frame());
    view()->addSubview(bannerView_);

    bannerImageView_ = std::make_shared<ui::ImageView>(bannerView_->bounds());
    bannerImageView_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth |
                                          ui::Autoresizing::FlexibleHeight);
    bannerImageView_->setClipsToBounds(true);
    bannerImageView_->setUserInteractionEnabled(true);
    bannerImageView_->setContentMode(ui::ContentMode::ScaleAspectFill);
    // The image view's hidden flag tells whether there is a banner to show. scrollViewDidScroll
    // tests it before bringing up the surrounding bannerView_.
    bannerImageView_->setHidden(true);
    bannerImageView_->setOutletName("bannerImageView");
    bannerView_->addSubview(bannerImageView_);
    bannerImageView_->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
        base::bindWeak(this, [](QVSFeedViewController& self, ui::GestureRecognizer&) {
            self.onBannerView();
        })));
}

void QVSFeedViewController::buildFilters() {
    auto& custom = *QVSocialCustomization::customization();
    // The order of the rows is relied on elsewhere: row 0 is the own feed and row 2 the popular
    // one in chooseFirstFeed and switchToOwnFeed, trackPageTitle leaves out rows above 4, and find
    // friends and the profile are found by counting from the end.
    std::vector<base::Value> feeds = {
        row("_loc:FeedFilterFeed", kOwnFeed, "socialImages/feedFilterIconFeed.png", *this),
        row("_loc:FeedFilterNew", kNewPeopleFeed, "socialImages/feedFilterIconNew.png", *this),
        row("_loc:FeedFilterPopular", kPopularFeed, "socialImages/feedFilterIconPopular.png",
            *this),
        row("_loc:FeedFilterNearby", kNearbyFeed, "socialImages/feedFilterIconNearby.png", *this),
        row("_loc:FeedFilterRandom", kRandomFeed, "socialImages/feedFilterIconRandom.png", *this),
        row("_loc:AddFriendsTitle", std::nullopt, "socialImages/feedFilterIconSearch.png", *this),
    };
    if (custom.showProfileInFeed())
        feeds.push_back(row("_loc:ProfileTitle", std::nullopt, nullptr, *this));
    auto make = [this](std::vector<base::Value> items, void (QVSFeedViewController::*changed)()) {
        auto filter = QVSFeedFilter::create();
        filter->setItems(std::move(items));
        filter->addTarget(
            shared_from_this(),
            base::bindWeak(this,
                           [changed](QVSFeedViewController& self,
                                     const std::shared_ptr<ui::Control>&) { (self.*changed)(); }),
            ui::ControlEvent::ValueChanged);
        // Needs the items in place, as it sizes the list to its rows. The control's own frame is
        // then set to the view, whose size can differ from the screen's.
        filter->reload();
        filter->setFrame(view()->bounds());
        filter->setAutoresizingMask(ui::Autoresizing::FlexibleWidth |
                                    ui::Autoresizing::FlexibleHeight);
        return filter;
    };
    feedFilter_ = make(std::move(feeds), &QVSFeedViewController::feedFilterValueChanged);
    feedFilter_->setOutletName("feedFilter");
    // Row order all, female, male corresponds to genders 0, 2, 1; selectedGender does the mapping
    // and has to change along with these rows.
    genderFilter_ = make(
        {row("_loc:FeedFilterAll", std::nullopt, "socialImages/feedIconAll.png", *this),
         row("_loc:ProfileGenderFemale", std::nullopt, "socialImages/feedIconFemale.png", *this),
         row("_loc:ProfileGenderMale", std::nullopt, "socialImages/feedIconMale.png", *this)},
        &QVSFeedViewController::genderFilterValueChanged);
    genderFilter_->setOutletName("genderFilter");
    // On tablets the filters stay outside the view tree until showFilterPopover places them in a
    // popover's content.
    if (!isPad()) {
        view()->addSubview(feedFilter_);
        hideFeedFilterAnimated(false);
        view()->addSubview(genderFilter_);
        hideGenderFilterAnimated(false);
    }
}

void QVSFeedViewController::buildButtons() {
    auto on = [this](const std::shared_ptr<ui::Button>& button, std::uint32_t event,
                     void (QVSFeedViewController::*action)()) {
        button->addTarget(
            shared_from_this(),
            base::bindWeak(this,
                           [action](QVSFeedViewController& self,
                                    const std::shared_ptr<ui::Control>&) { (self.*action)(); }),
            event);
    };
    feedButton_ = QVSStyleRenderer::buildCustomButtonWithClass("feed-filterButton");
    feedButton_->setOutletName("feedButton");
    feedButton_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth |
                                     ui::Autoresizing::FlexibleHeight);
    on(feedButton_, ui::ControlEvent::TouchDown, &QVSFeedViewController::feedButtonTouched);
    titleView_ = std::make_shared<ui::View>(feedButton_->bounds());
    titleView_->addSubview(feedButton_);
    navigationItem()->setTitleView(titleView_);

    notificationsButton_ = QVSStyleRenderer::buildCustomButtonWithClass("feed_notificationsButton");
    notificationsButton_->setOutletName("notificationsButton");
    on(notificationsButton_, ui::ControlEvent::TouchUpInside,
       &QVSFeedViewController::showNotifications);
    auto badge = gfx::Image::named(kBadgeImageName);
    // Stretches in the middle while 12 points at the left and right keep their shape, so one
    // picture fits counts of different lengths. A missing picture leaves an empty image view,
    // which showNotificationsButton allows for.
    feedBage_ = std::make_shared<ui::ImageView>(
        badge ? badge->resizableImage({0, 12, 0, 12}, gfx::Image::ResizingMode::Stretch) : nullptr);
    gfx::Rect frame = notificationsButton_->frame();
    frame.size.width = 100;
    notificationsButton_->setFrame(frame);
    // The count is drawn over the badge.
    notificationsButton_->insertSubviewBelowTitle(feedBage_);

    genderButton_ = QVSStyleRenderer::buildCustomButtonWithClass("feed-genderButton");
    genderButton_->setOutletName("genderButton");
    on(genderButton_, ui::ControlEvent::TouchDown, &QVSFeedViewController::genderButtonTouched);
    genderFilter_->setSelectedIndex(0);

    addPhotoButton_ = QVSStyleRenderer::buildCustomButtonWithClass("feed-addPhotoButton");
    addPhotoButton_->setOutletName("addPhotoButton");
    on(addPhotoButton_, ui::ControlEvent::TouchUpInside,
       &QVSFeedViewController::addPhotoButtonTouched);
}

void QVSFeedViewController::placeButtons() {
    if (!isPad()) {
        addPhotoView_->addSubview(addPhotoButton_);
        addPhotoView_->addSubview(notificationsButton_);
        const gfx::Rect bar = addPhotoView_->bounds();
        addPhotoButton_->setCenter({bar.midX(), bar.height() / 2});
        return;
    }
    // The bounds' shift takes the button 16 points to the right: the holder is that much wider,
    // so the bar keeps the whole button.
    gfx::Rect room = addPhotoButton_->bounds();
    room.size.width += 16;
    auto holder = std::make_shared<ui::View>(room);
    holder->addSubview(addPhotoButton_);
    holder->setBounds({{-16, 0}, holder->bounds().size});
    navigationItem()->setRightBarButtonItem(std::make_shared<ui::BarButtonItem>(holder));
    titleView_->addSubview(notificationsButton_);
    titleView_->addSubview(genderButton_);
    hideGenderFilterAnimated(false);
    // Dims the screen behind a popover. It lies in the navigation controller's view, so it covers
    // the bar too, and it takes no touches, so those pass through to what lies beneath.
    feedOverlay_ = std::make_shared<ui::View>(gfx::Rect{0, 0, 1024, 1024});
    feedOverlay_->setBackgroundColor(gfx::Color::black());
    feedOverlay_->setAlpha(0.3);
    feedOverlay_->setHidden(true);
    feedOverlay_->setUserInteractionEnabled(false);
    if (auto nav = navigationController()) nav->view()->addSubview(feedOverlay_);
}

void QVSFeedViewController::buildProgressView() {
    // The customization may bring its own bar; the default is made only when it returns none.
    progressView_ = QVSocialCustomization::customization()->uploadProgressView();
    if (!progressView_) progressView_ = QVSUploadProgressView::create();
    progressView_->setFrame({0, 0, view()->bounds().width(), kProgressBarHeight});
    progressView_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth);
    progressView_->setOutletName("progressView");
    view()->addSubview(progressView_);
    progressView_->setProgress(0);
    progressView_->setHidden(true);
}

void QVSFeedViewController::attachScrolling() {
    auto grid = photosView();
    // The grid keeps these handlers and the screen keeps the grid, so a strong reference here
    // would keep both alive for good.
    grid->addPullToRefreshWithActionHandler(
        base::bindWeak(this, [](QVSFeedViewController& self) { self.reloadAnimated(false); }));
    grid->setAlwaysBounceVertical(true);
    auto pull = grid->pullToRefreshView();
    pull->setTitle(localizedStringWithKey("_loc:FeedPullToRefresh"),
                   ui::ScrollLoadingView::State::Stopped);
    pull->setTitle(localizedStringWithKey("_loc:FeedReleaseToRefresh"),
                   ui::ScrollLoadingView::State::Triggered);
    pull->setTitle("", ui::ScrollLoadingView::State::Loading);
    grid->addInfiniteScrollingWithActionHandler(
        base::bindWeak(this, [](QVSFeedViewController& self) { self.loadNextPage(); }));
    auto holder = std::make_shared<ui::View>(gfx::Rect{0, 0, 60, 1});
    if (auto loaderView = QVSocialCustomization::customization()->loaderView()) {
        loaderView->setFrame({0, 0, 60, 60});
        loaderView->startAnimating();
        holder->addSubview(loaderView);
    }
    auto infinite = grid->infiniteScrollingView();
    // Triggered and loading share one view, so the spinner does not change as one state passes
    // into the other.
    infinite->setCustomView(holder, ui::ScrollLoadingView::State::Triggered);
    infinite->setCustomView(holder, ui::ScrollLoadingView::State::Loading);
}

void QVSFeedViewController::observe() {
    // The observer tokens are kept in members, so these four observations belong to the screen and
    // last beyond its being on show, unlike the keyboard ones.
    auto& center = base::NotificationCenter::defaultCenter();
    updatedObjectObserver_ = center.addObserver(
        kQVSUpdatedObjectNotification, base::bindWeak(this, &QVSFeedViewController::updatedObject));
    locationDeniedObserver_ = center.addObserver(
        kQVSLocationDidDenied,
        base::bindWeak(this, [](QVSFeedViewController& self, const base::Notification&) {
            self.locationDidDenied();
        }));
    locationUpdateObserver_ = center.addObserver(
        kQVSLocationDidUpdate,
        base::bindWeak(this, [](QVSFeedViewController& self, const base::Notification&) {
            self.locationDidUpdate();
        }));
    settingsObserver_ = center.addObserver(
        QVCSettingsDidUpdateNotification,
        base::bindWeak(this, [](QVSFeedViewController& self, const base::Notification&) {
            self.updateBannerView();
        }));
}

void QVSFeedViewController::viewWillAppear(bool animated) {
    QVSPhotosViewController::viewWillAppear(animated);
    // The unread count may have changed while another screen was in front.
    showNotificationsButton();
    auto& center = base::NotificationCenter::defaultCenter();
    // Listening between appearing and disappearing keeps another screen's keyboard from moving
    // this screen's comment bar. viewWillDisappear drops both tokens by assigning empty ones.
    keyboardShowObserver_ =
        center.addObserver(ui::Keyboard::kWillShowNotification,
                           base::bindWeak(this, &QVSFeedViewController::keyboardWillShow));
    keyboardHideObserver_ =
        center.addObserver(ui::Keyboard::kWillHideNotification,
                           base::bindWeak(this, &QVSFeedViewController::keyboardWillHide));
}

void QVSFeedViewController::viewWillDisappear(bool animated) {
    QVSPhotosViewController::viewWillDisappear(animated);
    keyboardShowObserver_ = {};
    keyboardHideObserver_ = {};
}

void QVSFeedViewController::viewWillLayoutSubviews() {
    QVSPhotosViewController::viewWillLayoutSubviews();
    if (!isPad() || !titleView_) return;
    // Half the view and the gender button: the feed button spans it, with the badge at its left
    // end and the gender button at its right end, its title clear of both.
    gfx::Rect frame = titleView_->frame();
    // The view's width is halved as a whole number: 768 wide with a gender button of 100 gives 384
    // + 100 = 484.
    const double width =
        double(int(std::trunc(view()->bounds().width())) / 2) + genderButton_->frame().width();
    // Remembered before the frame changes, so the navigation bar is asked for a new layout only
    // when the width differs. Asking on each pass could keep the layouts going.
    const bool resized = frame.width() != width;
    frame.size.width = width;
    titleView_->setFrame(frame);
    gfx::Rect gender = genderButton_->frame();
    gender.origin.x = frame.width() - gender.width();
    gender.origin.y = std::trunc((frame.height() - gender.height()) / 2);  // level with the title
    genderButton_->setFrame(gender);
    placeFeedButton();
    // The bar centres its title view again at the new width.
    if (auto nav = navigationController(); nav && resized) nav->navigationBar()->setNeedsLayout();
}

void QVSFeedViewController::placeFeedButton() {
    // Between the badge at the left end and the gender button at the right end, under neither,
    // its title in the middle of the title view.
    const double width = titleView_->bounds().width();
    // The wider neighbour sets the margin on both sides, which keeps the title centred. In a title
    // view of 484 with neighbours of 40 and 100, the button starts at 100 and is 284 wide.
    const double side =
        std::max(notificationsButton_->frame().width(), genderButton_->frame().width());
    feedButton_->setFrame(
        {side, 0, std::max(0.0, width - 2 * side), titleView_->bounds().height()});
}

void QVSFeedViewController::didRotateFromInterfaceOrientation(unsigned fromOrientation) {
    QVSPhotosViewController::didRotateFromInterfaceOrientation(fromOrientation);
    // The anchor depends on the view's width, so an open popover is presented again from a freshly
    // computed rectangle.
    if (isPad() && defaultPopover())
        defaultPopover()->presentPopoverFromRect(popoverRect(), view(), true);
    if (loader()) loader()->setCenter(view()->bounds().center());
}

// MARK: - First feed, reloading and paging

void QVSFeedViewController::chooseFirstFeed() {
    QVSUser user = QVSUser::currentUser();
    // A person who follows someone or has photos starts on the own feed. An unknown following
    // count is taken as 0 here.
    if (user && (user.followingCount().value_or(0) >= 1 || user.photoCount())) {
        QVSUser::getCurrentUserInfoWithCompletion(nullptr);
        currentFeedIndex_ = kOwnFeed;
        return;
    }
    currentFeedIndex_ = kPopularFeed;
    // Row 2 is the popular feed. viewDidLoad takes the button's title from this selection right
    // afterwards.
    feedFilter_->setSelectedIndex(2);
    if (!user) return;
    auto self = std::static_pointer_cast<QVSFeedViewController>(shared_from_this());
    // The stored count may be out of date, so the server is asked, and the screen moves to the own
    // feed if the person follows someone after all. The callback holds the screen until the answer
    // comes; an error leaves the popular feed in place.
    user.getUserInfoWithCompletion([self](const std::optional<base::Error>& error) {
        if (error) return;
        if (QVSUser::currentUser().followingCount().value_or(0) >= 1) self->switchToOwnFeed();
    });
}

// The own feed's title and layout come with it, as after a choice in the filter.
void QVSFeedViewController::switchToOwnFeed() {
    // Feed type and selected row are separate values and are set together here. The layout comes
    // before the reload because it sets how many photos are asked for.
    currentFeedIndex_ = kOwnFeed;
    feedFilter_->setSelectedIndex(0);
    feedButton_->setTitle(feedFilter_->currentTitle());
    updatePhotosLayout();
    reloadAnimated(false);
}

int QVSFeedViewController::requestGender() const {
    // The own feed is not filtered by gender, so it goes out as 0 even while currentGender_ keeps
    // the person's choice for the other feeds. Loading and reading both use this value; with
    // different ones, the stored list would be looked up under another gender.
    return currentFeedIndex_ == kOwnFeed ? 0 : currentGender_;
}

void QVSFeedViewController::takeCoverOff() {
    if (hider_) hider_->removeFromSuperview();
}

void QVSFeedViewController::showCover() {
    const gfx::Size screen = ui::Device::current().screenBounds().size;
    // A square with the screen's longer side covers the view in both orientations: a 320 by 568
    // screen gives 568 by 568.
    const double side = std::max(screen.width, screen.height);
    hider_ = std::make_shared<ui::View>(gfx::Rect{0, 0, side, side});
    hider_->setBackgroundColor(gfx::Color::white());
    hider_->setAlpha(0.5);
    view()->addSubview(hider_);
    if (loader()) {
        // The loader has to lie above the cover that was just added, or it would show through it
        // dimmed.
        view()->bringSubviewToFront(loader());
        loader()->startAnimating();
    }
}

// Resets the screen's waiting signs, takes over the selected gender and asks for the first page
// again. Nothing here is animated by the argument: true puts the cover over photos already on
// show, as after a change of gender.
void QVSFeedViewController::reloadAnimated(bool animated) {
    BASE_DCHECK_MAIN_THREAD();
    takeCoverOff();
    if (loader()) loader()->stopAnimating();
    if (feedOverlay_) feedOverlay_->setHidden(true);
    hideDefaultPopoverAnimated(false);
    if (auto pull = photosView()->pullToRefreshView()) pull->stopAnimating();

    currentGender_ = selectedGender();
    genderButton_->setTitle(localizedStringWithKey(genderTitleKey(currentGender_)));
    // Paging stays off while the first page loads, so no further page is asked for on the basis of
    // the old list; showFeedPhotos turns it on again.
    photosView()->setShowsInfiniteScrolling(false);
    showGenderButton(currentFeedIndex_ != kOwnFeed);

    const int type = currentFeedIndex_;
    const int gender = requestGender();
    // The nearby feed needs a position. Without one the load stops here, and locationDidUpdate
    // starts it again once a position arrives; locationDidDenied tells the person if none will.
    if (type == kNearbyFeed && !QVSAppManager::manager()->location()) {
        QVSAppManager::manager()->updateLocation();
        return;
    }
    // Photos already on show stay clear during a quiet refresh. An empty grid and the random feed
    // get the cover, as does a reload asked for with true.
    if (photos().empty() || type == kRandomFeed || animated) showCover();
    auto self = std::static_pointer_cast<QVSFeedViewController>(shared_from_this());
    QVSFeed::loadFeedWithType(type, gender, std::nullopt, photosCount_,
                              [self, type](const std::optional<base::Error>& error) {
                                  self->feedDidLoad(type, error.has_value());
                              });
    // Refreshes the unread count with the feed, independently of how the feed's own load ends.
    QVSUser::getCurrentUserNotificationsWithCompletion(
        base::bindWeak(this, [](QVSFeedViewController& self, const std::optional<base::Error>&) {
            self.showNotificationsButton();
        }));
}

// Signed out, the core answers the feeds it does not serve with an error: the cover goes and
// nothing is alerted, since there is no feed to show. A failed load was reported by the core;
// its stored page shows without the empty-feed alert, which would tell the person otherwise.
void QVSFeedViewController::feedDidLoad(int type, bool failed) {
    // A reply for a feed the person has left is dropped whole. The cover and loader stay too,
    // since they may now belong to the newer load.
    if (currentFeedIndex_ != type) return;
    if (loader()) loader()->stopAnimating();
    takeCoverOff();
    if (!QVSUser::currentUser() && type != kPopularFeed && type != kRandomFeed) return;
    // Forcing suppresses the empty-list alert, for the random feed as well as after a failure.
    showFeedPhotos(type == kRandomFeed || failed);
    logScreenOpen();
}

// Reads the stored first page and hands it to the grid. With force set, an empty list brings no
// alert; viewDidLoad uses that to show what is stored before the server has been asked.
void QVSFeedViewController::showFeedPhotos(bool force) {
    const int type = currentFeedIndex_;
    feed_ = QVSFeed::feedWithType(type, requestGender(), std::nullopt, photosCount_);
    // Nearby and random feeds come as a single page, so endless scrolling stays off for them
    // whatever the feed says.
    const bool pages = type != kNearbyFeed && type != kRandomFeed;
    photosView()->setShowsInfiniteScrolling(pages && feed_ && feed_.hasMorePhotos());
    if (contentView()) photosView()->setFrame(contentView()->bounds());
    std::vector<QVSPhoto> list;
    if (feed_)
        for (const auto& object : feed_.sortedPhotos()) list.emplace_back(object);
    // Noted before the list is moved away, because its contents must not be relied on afterwards.
    const bool empty = list.empty();
    mergePhotos(std::move(list), force);
    if (!empty || force) return;
    if (type == kNearbyFeed) {
        showAlert(localizedStringWithKey("_loc:FeedFilterNearby"),
                  localizedStringWithKey("_loc:AlertMessageNearbyNotFound"), "OK");
    } else if (type == kOwnFeed) {
        showAlert(localizedStringWithKey("_loc:FeedFilterFeed"),
                  localizedStringWithKey("_loc:AlertMessageEmptyFeed"), "OK");
    }
}

void QVSFeedViewController::updatePhotosLayout() {
    ui::CollectionViewFlowLayout layout = photosLayout();
    layout.sectionInset = {0, 0, 0, 0};
    if (isPad()) {
        setPhotoCellsStyle(kTabletStyle);
        // At 768 wide, three cells and two gaps take 3 * 250 + 2 * 6 = 762; at 1024, four cells
        // take 4 * 250 + 3 * 6 = 1018. Twelve photos fill whole rows in both cases.
        layout.itemSize = {250, 250};
        layout.minimumInteritemSpacing = layout.minimumLineSpacing = 6;
        photosCount_ = 12;
    } else if (currentFeedIndex_ == kOwnFeed) {
        setPhotoCellsStyle(kLongStyle);
        // One photo to a row on a screen 320 wide, in the style that goes with the inline comment
        // bar.
        layout.itemSize = {320, 410};
        layout.minimumInteritemSpacing = layout.minimumLineSpacing = 10;
        photosCount_ = 10;
    } else {
        setPhotoCellsStyle(kThumbStyle);
        // Three cells and two gaps take 3 * 105 + 2 * 2 = 319 of 320 points, so a page of 15 makes
        // five full rows.
        layout.itemSize = {105, 105};
        layout.minimumInteritemSpacing = layout.minimumLineSpacing = 2;
        photosCount_ = 15;
    }
    setPhotosLayout(layout);
}

void QVSFeedViewController::loadNextPage() {
    if (photos().empty()) return;
    // The page is asked for from the last photo on show. Its id is kept with the type, count and
    // gender of the request so that pageDidLoad can tell whether the grid is still the one that
    // asked.
    const std::string fromId = photos().back().fromId();
    const int type = currentFeedIndex_;
    const int count = photosCount_;
    const int gender = requestGender();
    if (fromId.empty()) return;
    QVSFeed::loadFeedWithType(
        type, gender, fromId, count,
        base::bindWeak(this, [type, fromId, count, gender](QVSFeedViewController& self,
                                                           const std::optional<base::Error>&) {
            self.pageDidLoad(type, fromId, count, gender);
        }));
}

void QVSFeedViewController::pageDidLoad(int type, const std::string& fromId, int count,
                                        int gender) {
    if (auto infinite = photosView()->infiniteScrollingView()) infinite->stopAnimating();
    // The page is added only if feed, page size and gender are unchanged and the grid still ends
    // with the same photo. Otherwise a reload or another choice came in between, and the page
    // would land in the wrong list.
    const bool current = currentFeedIndex_ == type && !photos().empty() &&
                         photos().back().fromId() == fromId && photosCount_ == count &&
                         (type == kOwnFeed || currentGender_ == gender);
    if (!current) return;
    // Errors are not looked at: whatever is stored for this page is shown. With no stored page
    // nothing is added and endless scrolling is switched off.
    QVSFeed page = QVSFeed::feedWithType(type, gender, fromId, count);
    std::vector<QVSPhoto> list;
    if (page)
        for (const auto& object : page.sortedPhotos()) list.emplace_back(object);
    if (!list.empty()) addPhotos(list);
    photosView()->setShowsInfiniteScrolling(page && page.hasMorePhotos());
}

// Turns a row into a gender: row 0 is 0 for all, row 1 is 2 for female and row 2 is 1 for male.
// Without a filter the answer is 0.
int QVSFeedViewController::selectedGender() const {
    const int index = genderFilter_ ? genderFilter_->selectedIndex() : 0;
    if (index == 0) return 0;
    return index == 1 ? 2 : 1;
}

// MARK: - Drop-downs and choices

void QVSFeedViewController::feedButtonTouched() {
    // The selected state doubles as the record that the list is open, so show and hide have to
    // keep it right. The other filter closes without animation first, since on tablets both use
    // the same popover.
    if (feedButton_->isSelected()) return hideFeedFilterAnimated(true);
    hideGenderFilterAnimated(false);
    showFeedFilterAnimated(true);
}

void QVSFeedViewController::genderButtonTouched() {
    if (genderButton_->isSelected()) return hideGenderFilterAnimated(true);
    hideFeedFilterAnimated(false);
    showGenderFilterAnimated(true);
}

void QVSFeedViewController::showFeedFilterAnimated(bool animated) {
    feedButton_->setSelected(true);
    if (!isPad()) {
        // Other views, such as the cover, may have been added above the filter since it was built.
        view()->bringSubviewToFront(feedFilter_);
        return feedFilter_->showAnimated(animated);
    }
    showFilterPopover(*feedFilter_, {350, 200}, kFeedFilterPopover, animated);
}

void QVSFeedViewController::showGenderFilterAnimated(bool animated) {
    genderButton_->setSelected(true);
    if (!isPad()) {
        view()->bringSubviewToFront(genderFilter_);
        return genderFilter_->showAnimated(animated);
    }
    showFilterPopover(*genderFilter_, {300, 200}, kGenderFilterPopover, animated);
}

// Puts the filter into a fresh content controller, sizes a popover to its rows and presents it.
// The same filter object is used at each opening, so its selection and items carry over.
void QVSFeedViewController::showFilterPopover(QVSFeedFilter& filter, gfx::Size size,
                                              int popoverType, bool animated) {
    if (feedOverlay_) feedOverlay_->setHidden(false);
    auto content = std::make_shared<ui::ViewController>();
    content->view()->setFrame({{0, 0}, size});
    filter.setFrame(content->view()->bounds());
    content->view()->addSubview(filter.shared_from_this());
    // Undoes an earlier slide and transparency without animation; the popover brings its own.
    filter.showAnimated(false);
    auto popover = defaultPopoverWithContentController(content);
    (void)filter.tableView()->numberOfSections();  // measures the rows at the popover's width
    const gfx::Size table = filter.tableView()->contentSize();
    popover->setPopoverContentSize({table.width, table.height - 5});
    // Must be set before presenting, because popoverRect chooses the anchor by this type.
    currentPopoverType_ = popoverType;
    presentPopover(popover, animated);
}

void QVSFeedViewController::presentPopover(const std::shared_ptr<ui::PopoverController>& popover,
                                           bool animated) {
    popover->presentPopoverFromRect(popoverRect(), view(), animated);
}

void QVSFeedViewController::hideFeedFilterAnimated(bool animated) {
    // The null check covers the calls made while the screen is being built, before the buttons
    // exist.
    if (feedButton_) feedButton_->setSelected(false);
    if (!isPad()) return feedFilter_->hideAnimated(animated);
    if (feedOverlay_) feedOverlay_->setHidden(true);
    // On tablets this closes the shared popover, whatever it shows at the time.
    hideDefaultPopoverAnimated(animated);
}

void QVSFeedViewController::hideGenderFilterAnimated(bool animated) {
    if (genderButton_) genderButton_->setSelected(false);
    if (!isPad()) return genderFilter_->hideAnimated(animated);
    if (feedOverlay_) feedOverlay_->setHidden(true);
    hideDefaultPopoverAnimated(animated);
}

void QVSFeedViewController::feedFilterValueChanged() {
    hideFeedFilterAnimated(true);
    // A touch outside the rows only closes the list (the row chosen last may be find friends).
    if (!feedFilter_->rowChosen()) return;
    // The last rows are counted from the end. With the profile offered there are 7 rows, so index
    // 6 is the profile and 7 - 2 = 5 is find friends. Without it there are 6 rows, and 6 - 1 = 5
    // is find friends. The customization's answer must agree with the one used when the rows were
    // built.
    const int index = feedFilter_->selectedIndex();
    const int rows = int(feedFilter_->items().size());
    const bool profileOffered = QVSocialCustomization::customization()->showProfileInFeed();
    if (profileOffered && index == rows - 1) {
        QVSUser user = QVSUser::currentUser();
        if (!user) return;
        auto profile = std::make_shared<QVSUserViewController>();
        profile->setUser(user);
        return openScreen(profile);
    }
    if (index == rows - (profileOffered ? 2 : 1)) {
        logEvent("Change feed", "Feed", "Find Friends");
        openScreen(QVSScreenMakers::shared()->makeFindFriends());
    } else if (index >= 0 && index < rows) {
        openFeedRow(feedFilter_->items()[index]);
    }
    // For find friends this sends nothing, since trackPageTitle is empty for rows above 4.
    reportPageTitle();
}

void QVSFeedViewController::openFeedRow(const base::Value& item) {
    feedButton_->setTitle(feedFilter_->currentTitle());
    const int type = int(item["type"].intValue());
    // Logged before currentFeedIndex_ changes, so the label names the feed being left.
    logEvent("Change feed", "Feed", logScreenName().value_or(""));
    // Choosing the feed already on show leaves photos, scroll position and comment bar alone.
    if (type == currentFeedIndex_) return;
    // The comment bar closes first, while its photo is still known, so that its text can be kept.
    // The type must then change before the layout, and the layout before the photos are read,
    // because each step uses the result of the one before.
    closeCommentBar();
    currentFeedIndex_ = type;
    updatePhotosLayout();
    showFeedPhotos(true);
    reloadAnimated(false);
}

void QVSFeedViewController::genderFilterValueChanged() {
    hideGenderFilterAnimated(true);
    if (!genderFilter_->rowChosen()) return;
    // currentGender_ still holds the former gender here, as reloadAnimated is what replaces it.
    // The log therefore gets the gender before the change, and choosing the same row again loads
    // nothing.
    if (currentGender_ != selectedGender()) {
        const char* before =
            currentGender_ == 2 ? "female" : (currentGender_ == 1 ? "male" : "All");
        logEvent("Choose sex", "Choose sex", before);
        reloadAnimated(true);
    }
    reportPageTitle();
}

void QVSFeedViewController::showGenderButton(bool show) {
    // On tablets the button lives in the title view and is hidden in place; on phones it is the
    // bar's right item, which is taken away altogether.
    if (isPad()) return genderButton_->setHidden(!show);
    navigationItem()->setRightBarButtonItem(
        show ? std::make_shared<ui::BarButtonItem>(genderButton_) : nullptr);
}

// Gives a 10 by 10 anchor whose lower edge touches the top of the view. Much of the arithmetic is
// on whole numbers. At a width of 768 the feed filter gets 758 / 2 = 379, the gender filter 768 *
// 3 / 4 - 10 = 566 and the notifications 758 / 4 - 7 = 189 - 7 = 182.
gfx::Rect QVSFeedViewController::popoverRect() const {
    const double width = viewIfLoaded() ? viewIfLoaded()->frame().width() : 0;
    const int w = int(std::trunc(width));
    double x = 0;
    switch (currentPopoverType_) {
        case kFeedFilterPopover:
            x = int(std::trunc(width - 10)) / 2;
            break;
        case kGenderFilterPopover:
            x = w * 3 / 4 - 10;
            break;
        case kAddPhotoPopover:
        case kAlbumPopover:
            // With an add button 40 wide and a view of 768 this is 768 - 14 - 20 = 734. Menu and
            // album share the spot, so the album's popover opens where the menu was.
            x = width - 14 - int(std::trunc(addPhotoButton_->frame().width())) / 2;
            break;
        case kNotificationsPopover:
            x = int(std::trunc(width - 10)) / 4 - 7;
            break;
        default:
            break;
    }
    return {x, -10, 10, 10};
}

// A dismissal by the popover itself does not pass through the hide methods, so overlay and button
// states are reset here. A button left selected would take the next touch as a request to close.
bool QVSFeedViewController::popoverControllerShouldDismissPopover(
    const std::shared_ptr<ui::PopoverController>&) {
    if (feedOverlay_) feedOverlay_->setHidden(true);
    feedButton_->setSelected(false);
    genderButton_->setSelected(false);
    showNotificationsButton();
    return true;
}

void QVSFeedViewController::openScreen(const std::shared_ptr<ui::ViewController>& screen) {
    // A null screen is ignored, so callers can pass on what a screen maker returned without
    // checking it.
    if (screen) pushControllerModalOnPad(screen);
}

// MARK: - Analytics

std::string QVSFeedViewController::trackPageTitle() const {
    // Rows above 4 are find friends and the profile, which have no feed page to report. The empty
    // result tells reportPageTitle to send nothing.
    if (!feedFilter_ || feedFilter_->selectedIndex() > 4) return {};
    const std::string title = feedFilter_->currentTitle();
    if (title.empty()) return {};
    const char* gender = currentGender_ == 2 ? "Female" : (currentGender_ == 1 ? "Male" : "All");
    return "Social " + title + " page for " + gender + " gender";
}

void QVSFeedViewController::reportPageTitle() {
    const std::string title = trackPageTitle();
    if (title.empty()) return;
    if (auto tracker = QVSAppManager::manager()->tracker()) tracker->trackPageWithTitle(title);
}

std::optional<std::string> QVSFeedViewController::logScreenName() const {
    return screenNameOfType(currentFeedIndex_);
}

void QVSFeedViewController::logScreenOpen() {
    // Refreshing the same feed again does not log another opening; going to another feed and back
    // does.
    if (currentFeedIndex_ == currentLogScreenIndex_) return;
    currentLogScreenIndex_ = currentFeedIndex_;
    QVSocialLogger::logSocialScreenOpen(logScreenName());
}

void QVSFeedViewController::logEvent(const std::string& event, const std::string& action,
                                     const std::string& label) {
    QVEventsLogger::logger()->logEvent(event, kEventCategory, action, label, 0);
}

// MARK: - Notifications badge and list

void QVSFeedViewController::showNotificationsButton() {
    if (!notificationsButton_) return;
    notificationsButton_->setAdjustsImageWhenHighlighted(false);
    int unread = 0;
    if (QVSUser user = QVSUser::currentUser())
        for (const auto& note : user.sortedNotifications())
            if (!note.isOld()) ++unread;
    gfx::Rect frame = notificationsButton_->frame();
    if (unread >= 1) {
        const std::string title = base::text::format("%d", unread);
        notificationsButton_->setSelected(true);
        notificationsButton_->setTitle(title, ui::ControlState::Normal);
        notificationsButton_->setTitle(title, ui::ControlState::Selected);
        notificationsButton_->setTitleEdgeInsets({-12, -10, 12, 6});
        auto& label = notificationsButton_->titleLabel();
        // The huge limits leave the label free to report its natural width on one line.
        const double titleWidth = label->sizeThatFits({1e6, 1e6}).width;
        // The badge has 12 points of room around the number and is at least 22 wide: a number 9
        // wide gives 21, raised to 22, while one 18 wide gives 30.
        const double badgeWidth = std::max(titleWidth + 12, 22.0);
        const auto image = feedBage_->image();
        feedBage_->setFrame(
            {feedBage_->frame().origin, {badgeWidth, image ? image->size().height : 22}});
        // Half the badge, rounded up, is added to the basic width: a badge of 30 adds 15.
        frame.size.width = std::ceil(float(badgeWidth) / 2.0f) + kBadgeButtonWidth;
        notificationsButton_->setFrame(frame);
        // The button draws its title in this rectangle (the title insets applied).
        const gfx::Point centre = notificationsButton_->titleRect().center();
        feedBage_->setCenter({floorToPixel(centre.x), floorToPixel(centre.y)});
        feedBage_->setHidden(false);
    } else {
        feedBage_->setHidden(true);
        notificationsButton_->setTitle("", ui::ControlState::Normal);
        notificationsButton_->setTitle("", ui::ControlState::Selected);
        notificationsButton_->setSelected(false);
        frame.size.width = kBadgeButtonWidth;
        notificationsButton_->setFrame(frame);
    }
    if (!addPhotoView_) {  // a tablet's: in the title view
        frame = notificationsButton_->frame();
        notificationsButton_->setFrame({{0, 0}, frame.size});
        // The badge button's width may have changed, and the feed button's margins depend on it.
        if (titleView_) placeFeedButton();
        return;
    }
    // The right edge on the bar's, so the whole button lies on the screen.
    const gfx::Rect bar = addPhotoView_->bounds();
    // For a bar 50 high the centre lies at 25 + 4 = 29, a little below the middle.
    notificationsButton_->setCenter({bar.maxX() - notificationsButton_->frame().width() / 2,
                                     double(int(std::trunc(bar.height())) / 2 + 4)});
}

void QVSFeedViewController::showNotifications() {
    // On phones the list is a screen of its own and gets no delegate. On tablets this screen is
    // the delegate, so that a choice in the list can close the popover first.
    if (!isPad()) return openScreen(QVSScreenMakers::shared()->makeNotifications(nullptr));
    showNotificationsPopupAnimated(true);
}

void QVSFeedViewController::showNotificationsPopupAnimated(bool animated) {
    if (!isPad()) return;
    if (feedOverlay_) feedOverlay_->setHidden(false);
    auto self = std::dynamic_pointer_cast<QVSNotificationsDelegate>(shared_from_this());
    auto list = QVSScreenMakers::shared()->makeNotifications(self);
    if (!list) return;
    list->view()->setFrame({0, 0, 320, 570});
    auto popover = defaultPopoverWithContentController(list);
    popover->setPopoverContentSize({320, 565});
    currentPopoverType_ = kNotificationsPopover;
    presentPopover(popover, animated);
}

void QVSFeedViewController::hideNotificationsPopupAnimated(bool animated) {
    if (!isPad()) return;
    if (feedOverlay_) feedOverlay_->setHidden(true);
    hideDefaultPopoverAnimated(animated);
}

void QVSFeedViewController::didChangeNotifications() {
    showNotificationsButton();
}

void QVSFeedViewController::didSelectPhotoFromNotifications(const QVSPhoto& photo) {
    // The popover closes before the detail screen opens. The detail starts with the photo as the
    // list knew it and is refreshed when the full data arrives.
    hideNotificationsPopupAnimated(true);
    auto detail = QVSPhotoDetailViewController::photoController();
    detail->setPhotos({photo}, 0);
    openScreen(detail);
    auto fetched = std::make_shared<QVSPhoto>(photo);
    // The callback holds both objects, so the copy being filled lives until the reply. A detail
    // view that is not loaded has nothing to redraw.
    fetched->getPhotoInfoWithCompletion([fetched, detail] {
        if (detail->isViewLoaded()) detail->reload();
    });
}

void QVSFeedViewController::didSelectUser(const QVSUser& user) {
    hideNotificationsPopupAnimated(true);
    auto profile = std::make_shared<QVSUserViewController>();
    profile->setUser(user);
    openScreen(profile);
}

void QVSFeedViewController::didSelectPhoto(const QVSPhoto& photo) {
    hideNotificationsPopupAnimated(true);
    // The base class opens the photo; this override only makes sure the notifications popover is
    // out of the way.
    QVSPhotosViewController::didSelectPhoto(photo);
}

// MARK: - Adding photos

void QVSFeedViewController::addPhotoButtonTouched() {
    QVEventsLogger::logger()->logEvent("Add photo", kEventCategory, "Add photo", "0", 1);
    // Signed out, the photo could only go to an upload that refuses it: sign in first.
    auto flow = QVSocialFlow::defaultFlow();
    if (!flow->isAuthorized()) {
        flow->showSocialLoginViewControllerWithCompletion(
            base::bindWeak(this, [](QVSFeedViewController& self) {
                // The login screen can also close without a sign-in, so the state is asked again
                // instead of being assumed.
                if (QVSocialFlow::defaultFlow()->isAuthorized()) self.chooseNewPhoto();
            }));
        return;
    }
    chooseNewPhoto();
}

void QVSFeedViewController::chooseNewPhoto() {
    if (isPad()) return showAddPhotoPopupAnimated(true);
    addPhoto();
}

void QVSFeedViewController::addPhoto() {
    // Phones hand the whole choice of source to the capture flow, while tablets first show their
    // own menu. Both end in imageLoaded_, which opens the share screen.
    QVSocialFlow::defaultFlow()->showCaptureControllerFromController(shared_from_this(), {},
                                                                     imageLoaded_);
}

void QVSFeedViewController::showAddPhotoPopupAnimated(bool animated) {
    if (!isPad()) return;
    auto menu = QVSocialCustomization::customization()->addPhotoPopover();
    // Without a menu from the customization nothing opens, so this is checked before the overlay
    // is shown.
    if (!menu) return;
    if (feedOverlay_) feedOverlay_->setHidden(false);
    menu->setDelegate(
        std::dynamic_pointer_cast<QVSAddPhotoPopoverControllerDelegate>(shared_from_this()));
    auto popover = defaultPopoverWithContentController(menu);
    currentPopoverType_ = kAddPhotoPopover;
    presentPopover(popover, animated);
}

void QVSFeedViewController::hideAddPhotoPopupAnimated(bool animated) {
    if (!isPad()) return;
    if (feedOverlay_) feedOverlay_->setHidden(true);
    hideDefaultPopoverAnimated(animated);
}

// The menu's numbers run the other way from openCapture's: item 1 is the album, opened with source
// 0, and item 0 is the camera, opened with source 1. Other values are ignored.
void QVSFeedViewController::addPhotoPopoverControllerDidSelectItem(int type) {
    if (type == 1) return addAlbumPhoto();
    if (type == 0) addCameraPhoto();
}

void QVSFeedViewController::addAlbumPhoto() {
    hideAddPhotoPopupAnimated(true);
    // openCapture reads the anchor through popoverRect, so the type has to be set first.
    currentPopoverType_ = kAlbumPopover;
    openCapture(0);
}

void QVSFeedViewController::addCameraPhoto() {
    hideAddPhotoPopupAnimated(true);
    openCapture(1);
}

void QVSFeedViewController::openCapture(int sourceType) {
    auto capture = QVSCaptureController::captureControllerWithPresentingController(
        shared_from_this(), {612, 612}, imageLoaded_);
    capture->setPopoverRect(popoverRect());
    capture->captureImageWithSourceType(QVSCaptureController::SourceType(sourceType));
}

// MARK: - Upload bar

void QVSFeedViewController::animateProgress(float to, double seconds, std::function<void()> done) {
    // The animation holds the bar itself, so it can run to its end even if the screen goes away;
    // the done callbacks hold the screen weakly.
    auto bar = progressView_;
    ui::View::animate(
        seconds, [bar, to] { bar->setProgress(to); }, [done = std::move(done)](bool) { done(); });
}

// Shows the bar and runs it to 80 percent, where it waits for the upload. The add button is
// disabled and its bar hidden until endUpload brings them back.
void QVSFeedViewController::photoUploadStarted() {
    waitingForFinishUpload_ = false;
    progressView_->setHidden(false);
    view()->bringSubviewToFront(progressView_);
    if (addPhotoView_) addPhotoView_->setHidden(true);
    addPhotoButton_->setEnabled(false);
    progressView_->setProgress(0);
    // Each start, finish and failure takes a new number, and a delayed step compares its own with
    // the latest. If a start took 1 and a failure 2, the end of the first step sees 1 against 2
    // and does nothing.
    const int upload = ++uploadGeneration_;
    animateProgress(0.8f, kFirstUploadStepSeconds,
                    base::bindWeak(this, [upload](QVSFeedViewController& self) {
                        // A failure already ran the bar back: only a running upload goes on.
                        if (upload != self.uploadGeneration_) return;
                        // Whichever comes last finishes the bar. If the upload still runs, the
                        // flag lets photoUploadFinished do it; if it ended during this step, it is
                        // finished here.
                        if (QVSAppManager::manager()->photoUploadInProgress()) {
                            self.waitingForFinishUpload_ = true;
                        } else {
                            self.finishUpload();
                        }
                    }));
}

void QVSFeedViewController::photoUploadFinished() {
    // Before the first step has ended the flag is false and nothing happens here; the end of that
    // step then finds no upload in progress and finishes the bar itself.
    if (waitingForFinishUpload_) finishUpload();
}

void QVSFeedViewController::photoUploadFailed() {
    failUpload();
}

void QVSFeedViewController::finishUpload() {
    waitingForFinishUpload_ = false;
    // The new number is carried into the last step, where endUpload checks whether a newer upload
    // has taken over the bar.
    const int upload = ++uploadGeneration_;
    animateProgress(1.0f, kLastUploadStepSeconds,
                    base::bindWeak(this, [upload](QVSFeedViewController& self) {
                        self.endUpload(upload, true);
                    }));
}

void QVSFeedViewController::failUpload() {
    waitingForFinishUpload_ = false;
    // Raising the number also cancels what the first step would still do, so the bar cannot turn
    // back towards full after running down.
    const int upload = ++uploadGeneration_;
    animateProgress(0.0f, kLastUploadStepSeconds,
                    base::bindWeak(this, [upload](QVSFeedViewController& self) {
                        self.endUpload(upload, false);
                    }));
}

void QVSFeedViewController::endUpload(int upload, bool reload) {
    // An upload that started during the last step keeps its bar and the disabled button.
    if (upload == uploadGeneration_) {
        progressView_->setHidden(true);
        if (addPhotoView_) addPhotoView_->setHidden(false);
        addPhotoButton_->setEnabled(true);
    }
    // Done even when a newer upload owns the bar: the finished photo should still appear in the
    // feed.
    if (reload) reloadAnimated(false);
}

// MARK: - Banner

void QVSFeedViewController::updateBannerView() {
    // Tablets build no banner, so this returns at once there. Phones run it after loading and
    // again whenever the settings change.
    if (!bannerImageView_) return;
    auto setting = QVCBaseManager::defaultManager()->socialSettings();
    if (!setting || setting->bannerImage().value_or("").empty()) {
        bannerImageView_->setHidden(true);
        bannerImageView_->setImage(nullptr);
        return;
    }
    setting->getBannerWithCompletion(base::bindWeak(
        this, [](QVSFeedViewController& self, const std::optional<std::string>& path) {
            auto image = path ? gfx::Image::fromFileDecoded(*path) : nullptr;
            // A missing path or an unreadable file gives no image, which clears and hides the
            // banner through the same two lines.
            self.bannerImageView_->setImage(image);
            self.bannerImageView_->setHidden(!image);
        }));
}

void QVSFeedViewController::onBannerView() {
    if (auto setting = QVCBaseManager::defaultManager()->socialSettings())
        setting->handleBannerUrl();
}

// MARK: - Bottom bars and the inline comment bar

void QVSFeedViewController::showView(const std::shared_ptr<ui::View>& bar, bool animated) {
    if (!bar || !bar->isHidden()) return;
    bar->setHidden(false);
    auto change = [this, bar] {
        gfx::Rect frame = bar->frame();
        frame.origin.y = view()->bounds().height() - frame.height();
        bar->setFrame(frame);
    };
    ui::View::animate(animated ? kBarSlideSeconds : 0, change);
}

void QVSFeedViewController::hideView(const std::shared_ptr<ui::View>& bar, bool animated) {
    if (!bar || bar->isHidden()) return;
    auto change = [this, bar] {
        gfx::Rect frame = bar->frame();
        // Just below the view's lower edge, which is also where the next showView starts from.
        frame.origin.y = view()->bounds().height();
        bar->setFrame(frame);
    };
    ui::View::animate(animated ? kBarSlideSeconds : 0, change);
    // Set straight after the animation is started, so a hideView call during the slide returns
    // early and a showView call is accepted.
    bar->setHidden(true);
}

void QVSFeedViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    QVSPhotosViewController::scrollViewDidScroll(scrollView);
    // The bars belong to phones, and this delegate may also be called for other scroll views, such
    // as a text view.
    if (isPad() || &scrollView != photosView().get()) return;
    if (addCommentView_) {
        // While typing the bars stay, and the offset before the typing is kept.
        if (addCommentView_->textView()->isFirstResponder()) return;
        // A comment bar that is showing closes at the first movement once nobody is typing. This
        // is also why didSelectCommentButton waits for its own scrolling to end before showing the
        // bar.
        if (!addCommentView_->isHidden()) return hideView(addCommentView_, true);
    }
    const double offsetY = scrollView.contentOffset().y;
    // Only a finger on the grid swaps the bars; scrolling by program or by momentum just updates
    // the stored offset. Going from 100 to 120 hides the add-photo bar and shows the banner if
    // there is one; going from 120 to 110 does the reverse.
    if (scrollView.isDragging()) {
        if (feedContentOffsetY_ < offsetY) {
            hideView(addPhotoView_, true);
            if (bannerImageView_ && !bannerImageView_->isHidden()) showView(bannerView_, true);
        } else if (feedContentOffsetY_ > offsetY) {
            showView(addPhotoView_, true);
            hideView(bannerView_, true);
        }
    }
    feedContentOffsetY_ = offsetY;
}

void QVSFeedViewController::scrollViewDidEndScrollingAnimation(ui::ScrollView& scrollView) {
    QVSPhotosViewController::scrollViewDidEndScrollingAnimation(scrollView);
    if (&scrollView != photosView().get()) return;
    // A feed switch meanwhile closed the bar for good.
    if (commentedPhoto_) showView(addCommentView_, true);
    isAutoScrolling_ = false;
}

// Made at the first comment on a phone's own feed and then kept. It starts hidden and with sending
// disabled, because its text is empty.
void QVSFeedViewController::buildCommentBar() {
    const gfx::Rect content = contentView()->bounds();
    addCommentView_ = QVSAddCommentView::create(
        {0, content.height() - kCommentBarHeight, content.width(), kCommentBarHeight});
    addCommentView_->setHidden(true);
    addCommentView_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth |
                                         ui::Autoresizing::FlexibleTopMargin);
    addCommentView_->setOutletName("addCommentView");
    addCommentView_->sendButton()->setEnabled(false);
    addCommentView_->textView()->setDelegate(
        std::static_pointer_cast<QVSFeedViewController>(shared_from_this()));
    addCommentView_->sendButton()->addTarget(
        shared_from_this(),
        base::bindWeak(this, [](QVSFeedViewController& self,
                                const std::shared_ptr<ui::Control>&) { self.sendComment(); }),
        ui::ControlEvent::TouchUpInside);
    contentView()->addSubview(addCommentView_);
}

void QVSFeedViewController::didSelectCommentButton(const QVSPhoto& photo) {
    if (currentFeedIndex_ == kOwnFeed && !isPad() && !addCommentView_) buildCommentBar();
    const auto& list = photos();
    const auto found = std::find(list.begin(), list.end(), photo);
    // A photo that has left the grid meanwhile cannot be scrolled to, so the touch is ignored.
    if (found == list.end()) return;
    const int index = int(found - list.begin());
    if (isPad()) {
        auto detail = QVSPhotoDetailViewController::photoController();
        detail->setPhotos(list, index);
        return openScreen(detail);
    }
    hideView(addPhotoView_, true);
    hideView(bannerView_, true);
    isAutoScrolling_ = true;
    // The scrolling is animated, so its end is reported after setCommentedPhoto below has run;
    // scrollViewDidEndScrollingAnimation needs the photo to show the bar.
    photosView()->scrollToItemAtIndexPath({0, index}, ui::CollectionViewScrollPosition::Bottom,
                                          true);
    setCommentedPhoto(photo);
    // Covers a grid that did not need to move, so that no scroll animation ends.
    base::RunLoop::main().postDelayed(
        kCommentBarDelay, base::bindWeak(this, [](QVSFeedViewController& self) {
            // By now the bar may be out already, or closed by a change of feed, or not built at
            // all; in those cases the delayed call has nothing to do.
            if (!self.addCommentView_ || !self.addCommentView_->isHidden() || !self.commentedPhoto_)
                return;
            self.showView(self.addCommentView_, true);
            self.isAutoScrolling_ = false;
        }));
}

// The bar's text belongs to its photo: another photo's bar puts it aside and brings back what
// was kept for the new one (a comment the server refused).
void QVSFeedViewController::setCommentedPhoto(const QVSPhoto& photo) {
    // Touching the same photo's button again must not disturb a text being written.
    if (commentedPhoto_ == photo) return;
    if (addCommentView_) {
        const auto& textView = addCommentView_->textView();
        if (commentedPhoto_) {
            // A text is stored either in the bar or in the map, not in both. Leaving photo A with
            // "hello" stores it under A, and coming back puts it into the bar and removes the
            // entry. Blank texts are not stored, and an old entry for that photo goes.
            if (addCommentView_->comment().empty())
                keptComments_.erase(commentedPhoto_.photoId());
            else
                keptComments_[commentedPhoto_.photoId()] = textView->text();
        }
        auto kept = keptComments_.find(photo.photoId());
        textView->setText(kept == keptComments_.end() ? std::string() : kept->second);
        if (kept != keptComments_.end()) keptComments_.erase(kept);
        addCommentView_->sendButton()->setEnabled(!addCommentView_->comment().empty());
    }
    commentedPhoto_ = photo;
}

// Another feed no longer shows the bar's photo: the bar closes, its text kept with the photo,
// and the add-photo bar comes back (unless an upload holds its place).
void QVSFeedViewController::closeCommentBar() {
    // A hidden bar can still have a photo, for instance while the grid is scrolling to it, so both
    // must be clear before there is nothing to do.
    if (!addCommentView_ || (addCommentView_->isHidden() && !commentedPhoto_)) return;
    endEditing();
    hideView(addCommentView_, true);
    // An empty photo puts the present text aside and leaves the bar without an owner. The delayed
    // calls that would show the bar test for exactly this.
    setCommentedPhoto(QVSPhoto());
    isAutoScrolling_ = false;
    hideView(bannerView_, true);
    if (progressView_->isHidden()) showView(addPhotoView_, true);
}

void QVSFeedViewController::didSelectComments(const QVSPhoto& photo) {
    auto comments = QVSScreenMakers::shared()->makeComments(photo);
    if (auto nav = navigationController(); nav && comments) nav->pushViewController(comments, true);
}

void QVSFeedViewController::cellTouched() {
    endEditing();
}

void QVSFeedViewController::moveCommentBar(double y, double duration) {
    if (!addCommentView_) return;
    // Holds the bar and the target position rather than the screen, so the change needs nothing
    // else.
    auto change = [bar = addCommentView_, y] {
        gfx::Rect frame = bar->frame();
        frame.origin.y = y;
        bar->setFrame(frame);
    };
    ui::View::animate(duration > 0 ? duration : 0, change);
}

void QVSFeedViewController::keyboardWillShow(const base::Notification& note) {
    if (!addCommentView_) return;
    const base::Value* frame = note.userInfo.find(ui::Keyboard::kFrameBeginUserInfoKey);
    const base::Value* duration = note.userInfo.find(ui::Keyboard::kAnimationDurationUserInfoKey);
    // Only the height is taken from the frame. A missing frame counts as 0, which leaves the bar
    // at the bottom.
    const double keyboard = frame ? ui::Keyboard::rectFromUserInfo(*frame).height() : 0;
    // In a view 568 high with a bar of 44 and a keyboard of 216, the bar's top goes to 568 - 44 -
    // 216 = 308. Using the keyboard's own duration keeps the two moving together.
    moveCommentBar(view()->bounds().height() - addCommentView_->frame().height() - keyboard,
                   duration ? duration->doubleValue() : 0);
}

void QVSFeedViewController::keyboardWillHide(const base::Notification& note) {
    if (!addCommentView_) return;
    const base::Value* duration = note.userInfo.find(ui::Keyboard::kAnimationDurationUserInfoKey);
    moveCommentBar(view()->bounds().height() - addCommentView_->frame().height(),
                   duration ? duration->doubleValue() : 0);
}

void QVSFeedViewController::textViewDidChange(ui::TextView&) {
    if (addCommentView_)
        addCommentView_->sendButton()->setEnabled(!addCommentView_->comment().empty());
}

// Computes the length the text would have after the edit and refuses the edit if that is over the
// limit. Lengths are in UTF-16 units, so an emoji outside the basic range counts as two or more.
bool QVSFeedViewController::shouldChangeTextInRange(ui::TextView& textView, gfx::TextRange range,
                                                    const std::string& text) {
    const std::size_t length = base::text::utf16Length(textView.text());
    // Both ends are held within the text, which keeps the unsigned subtraction from wrapping. With
    // 10 units, a range from 8 to 15 becomes 8 to 10, and inserting 5 gives 10 - 2 + 5 = 13.
    const std::size_t from = std::min(range.location, length);
    const std::size_t to = std::min(range.end(), length);
    return length - (to - from) + base::text::utf16Length(text) <= kMaxCommentLength;
}

void QVSFeedViewController::sendComment() {
    if (!addCommentView_) return;
    hideView(addCommentView_, true);
    const std::string text = addCommentView_->comment();
    if (text.empty()) return;
    // The bar keeps the text until the server has taken it: a refused comment can be sent again.
    endEditing();
    // Disabled until the reply, so the same text is not sent twice from the button.
    addCommentView_->sendButton()->setEnabled(false);
    // Photo and text are copied for the callback, because the bar may belong to another photo by
    // the time the server answers.
    const QVSPhoto photo = commentedPhoto_;
    photo.postComment(
        text, base::bindWeak(this, [photo, text](QVSFeedViewController& self,
                                                 const std::optional<base::Error>& error) {
            auto& bar = *self.addCommentView_;
            if (!error && !(self.commentedPhoto_ == photo)) {
                // The bar moved on: the text put aside for the photo went out.
                auto kept = self.keptComments_.find(photo.photoId());
                // The text set aside is kept with its outer spaces, so it is trimmed before the
                // comparison. If it was edited after sending, it differs and stays.
                if (kept != self.keptComments_.end() && base::text::trim(kept->second) == text)
                    self.keptComments_.erase(kept);
            } else if (!error && bar.comment() == text) {
                bar.textView()->setText("");
            }
            bar.sendButton()->setEnabled(!bar.comment().empty());
            if (!error) self.commentPosted(photo);
        }));
}

void QVSFeedViewController::commentPosted(const QVSPhoto& photo) {
    if (commentedPhoto_ == photo) {
        // Works on a copy, since the parameter is const. The comments are fetched again only while
        // the bar still belongs to this photo, and that is checked once more when they arrive.
        QVSPhoto(photo).getPhotoCommentsWithCompletion(
            base::bindWeak(this, [photo](QVSFeedViewController& self) {
                if (!(self.commentedPhoto_ == photo)) return;
                // The update of the grid is put off to a later turn of the main loop, out of the
                // middle of the completion callback.
                base::postToMain(base::bindWeak(
                    &self, [photo](QVSFeedViewController& screen) { screen.photoUpdated(photo); }));
            }));
    }
    // The post counts even when the bar has moved on to another photo.
    if (auto tracker = QVSAppManager::manager()->tracker()) tracker->trackComment();
    base::Dictionary info{{kQVSUpdatedObjectTypeKey, kPhotoCommentType},
                          {"photoId", photo.photoId()}};
    // Tells other listeners by photo id. This screen observes the same notification, but
    // updatedObject has no branch for this type and ignores it.
    base::NotificationCenter::defaultCenter().post(kQVSUpdatedObjectNotification, this,
                                                   base::Value(std::move(info)));
}

// MARK: - Store and location events

void QVSFeedViewController::updatedObject(const base::Notification& note) {
    const std::string type = note.userInfo[kQVSUpdatedObjectTypeKey].stringValue();
    if (type == "following") {
        // A changed following affects the own feed alone. It is marked for a later reload instead
        // of being loaded here.
        if (currentFeedIndex_ == kOwnFeed) setNeedsReload(true);
        return;
    }
    if (type != "photo-removed") return;
    const std::int64_t removed = note.userInfo["photoId"].intValue();
    std::vector<QVSPhoto> kept;
    for (const auto& photo : photos())
        if (photo.photoId() != removed) kept.push_back(photo);
    // Equal sizes mean the removed photo was not in this grid, so the grid is left untouched.
    if (kept.size() != photos().size()) mergePhotos(std::move(kept), false);
}

void QVSFeedViewController::locationDidUpdate() {
    // Carries on a nearby load that reloadAnimated stopped for lack of a position. Later positions
    // also reload the nearby feed while it is on show, with the cover.
    if (currentFeedIndex_ == kNearbyFeed) reloadAnimated(true);
}

void QVSFeedViewController::locationDidDenied() {
    // The alert matters only to a person looking at the nearby feed; other feeds do without a
    // position.
    if (currentFeedIndex_ != kNearbyFeed) return;
    if (loader()) loader()->stopAnimating();
    showAlert(localizedStringWithKey("_loc:AlertTitleLocationDisabled"),
              localizedStringWithKey("_loc:AlertMessageLocationDisabled"),
              localizedStringWithKey("_loc:ButtonOK"));
}
