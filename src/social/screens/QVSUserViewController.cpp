/*
 * Runs a person's profile screen: header, photo grid and, on a tablet, a follow list beside the
 * grid. Each appearance shows the stored photos and starts two independent chains: reload fetches
 * the first photo page and ends in firstPageDidLoad, while updateUserInfo fetches the person, then
 * the followers, then the followed people. Replies are used by reading the stored feed or person
 * again, so the same drawing code serves stored and fresh data. On a phone the header lives in the
 * grid's section header, and its height has to be reported to the grid's layout. Callbacks are
 * bound weakly, because the screen may be gone when a reply comes.
 */
#include "social/screens/QVSUserViewController.h"

#include <algorithm>

#include "platform/base/NotificationCenter.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/ThreadCheck.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionReusableView.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "qv/QVNetworkActivityManager.h"
#include "social/core/QVSComplaint.h"
#include "social/core/QVSocialLogger.h"
#include "social/frame/QVSLoaderView.h"
#include "social/frame/QVSScreenMakers.h"
#include "social/frame/QVSocialCustomization.h"
#include "social/screens/QVSCaptureController.h"
#include "social/screens/QVSNoPhotosView.h"
#include "social/screens/QVSRegisterViewController.h"
#include "social/screens/QVSUserFollowTableView.h"
#include "social/screens/QVSUserView.h"

namespace {

// Shared by every profile: whether the last followers (following) request succeeded.
base::SharedValue<bool> gFollowersUpdated{false};
base::SharedValue<bool> gFollowingUpdated{false};

constexpr const char* kFollowersAttribute = "user";
constexpr const char* kFollowingAttribute = "followedUser";
// Empty space kept under the phone header: a header 209 high reserves 233 in the grid.
constexpr double kHeaderGap = 24;

bool userScreenOnPad() {
    return ui::Device::current().isPad();
}

// Keeps the feed's sorted order; loadNextPage takes its cursor from the last photo of the list. An
// empty feed gives an empty list.
std::vector<QVSPhoto> photosOf(const QVSFeed& feed) {
    std::vector<QVSPhoto> list;
    if (!feed) return list;
    for (const auto& object : feed.sortedPhotos()) list.emplace_back(object);
    return list;
}

// A missing key or a value that is not a number gives no id, so a malformed notification matches
// nobody.
std::optional<std::int64_t> idIn(const base::Value& info, const char* key) {
    const base::Value& value = info[key];
    if (!value.isNumber()) return std::nullopt;
    return value.intValue();
}

// An unknown count is written as a null value and not as 0, so that undoing a follow brings back a
// header without a number.
void setFollowerCount(QVSUser& person, std::optional<std::int64_t> count) {
    base::Value value = count ? base::Value(*count) : base::Value();
    (void)person.object()->set("followerCount", std::move(value));
}

}  // namespace

bool QVSUserViewController::followersUpdated() {
    return gFollowersUpdated;
}

bool QVSUserViewController::followingUpdated() {
    return gFollowingUpdated;
}

QVSUserViewController::QVSUserViewController() = default;

QVSUserViewController::~QVSUserViewController() {
    // Balances addActivity when the screen goes away before its first page has ended; otherwise
    // firstPageDidLoad has already done it and cleared the flag.
    if (networkActivity_) QVNetworkActivityManager::manager().removeActivity(this);
}

// MARK: - Life cycle

void QVSUserViewController::viewDidLoad() {
    QVSPhotosViewController::viewDidLoad();
    loadingFollowers_ = false;
    // The common end of the ways to pick an avatar, from the phone's sheet or the tablet's
    // popover: it opens the edit form with the new picture already in it.
    imageLoaded_ =
        base::bindWeak(this, [](QVSUserViewController& self, std::shared_ptr<gfx::Image> image) {
            // No picture arrived, so the form is not opened.
            if (!image) return;
            auto form = QVSocialCustomization::customization()->registerViewControllerWithMode(
                kEditProfileMode);
            if (!form) return;
            form->setDelegate(self.delegate_);
            // The form comes from the customization and may be of another class; it then opens
            // without the picture.
            if (auto account = std::dynamic_pointer_cast<QVSRegisterViewController>(form)) {
                account->setAvatarImage(std::move(image));
                account->setImageUpdated(true);
            }
            if (auto nav = self.navigationController()) nav->pushViewController(form, true);
        });
    followingLoader_ =
        std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorView::Style::Gray);
    followingLoader_->setFrame({0, 0, 40, 40});
    setTitle(localizedStringWithKey(kTitleKey));
    // Photo requests and notifications go by this id. While it is empty, reload ends without a
    // request.
    userId_ = user_.userId();
    addBarButton();

    // The style matters at creation, since the phone's separators are built once. A tablet starts
    // centred, and the layout methods switch it between its two styles.
    userView_ = QVSUserView::create(userScreenOnPad() ? QVSUserView::kStyleTabletCenter
                                                      : QVSUserView::kStylePhone);
    userView_->setUser(user_);
    wireHeader();
    // Following starts as the selected list, and the loading code asks the buttons which list to
    // show. On a phone the header is not added here: the grid's section header takes it in.
    if (userScreenOnPad()) {
        userView_->followingButton()->setSelected(true);
        contentView()->addSubview(userView_);
    }

    followTable_ = QVSUserFollowTableView::create();
    followTable_->setDelegate(
        std::dynamic_pointer_cast<QVSUserChangedProtocol>(shared_from_this()));
    // A phone opens the follow lists as screens of their own.
    followTable_->setHidden(!userScreenOnPad());
    contentView()->addSubview(followTable_);
    // Added after the table so that it turns above the rows.
    contentView()->addSubview(followingLoader_);

    QVNetworkActivityManager::manager().addActivity(this);
    // Remembers that an activity is registered, so that it is removed once, by firstPageDidLoad or
    // by the destructor.
    networkActivity_ = true;
    setPhotoCellsStyle(1);
    updatedObjectObserver_ = base::NotificationCenter::defaultCenter().addObserver(
        kQVSUpdatedObjectNotification, base::bindWeak(this, &QVSUserViewController::updatedObject));

    noPhotosView_ = QVSNoPhotosView::create();
    // Stays hidden until the person's reply tells the photo count, so that the empty message does
    // not flash up during loading.
    noPhotosView_->setHidden(true);
    contentView()->addSubview(noPhotosView_);

    photosView()->setContentInset({0, 0, 50, 0});
    photosCount_ = kPhotosCount;
    attachPaging();
    photosView()->registerClassForSupplementaryViewOfKind(
        ui::CollectionView::kElementKindSectionHeader, kHeaderViewIdentifier,
        [] { return std::make_shared<ui::CollectionReusableView>(); });
}

// The own profile gets Edit. Another person gets Report, or no button once a complaint about them
// exists.
void QVSUserViewController::addBarButton() {
    if (user_.isCurrentUser()) {
        addRightBarButtonWithTitle(localizedStringWithKey(kEditTitleKey), kEditButtonClass);
        return;
    }
    if (QVSComplaint::complaintWithUser(user_)) return;
    // The button has no title, so the label set below is what a screen reader can say.
    addRightBarButtonWithTitle("", kReportButtonClass);
    if (auto item = navigationItem()->rightBarButtonItem(); item && item->customView())
        item->customView()->setAccessibilityLabel(localizedStringWithKey("_loc:ButtonReport"));
}

void QVSUserViewController::wireHeader() {
    // A phone edits from the bar button.
    if (!userScreenOnPad()) userView_->editProfileButton()->setHidden(true);
    auto owner = shared_from_this();
    // Used inside this method alone, hence the capture by reference. The handler it registers
    // lives longer and therefore holds the action by value and the screen weakly.
    auto on = [&](const std::shared_ptr<ui::Button>& button,
                  void (QVSUserViewController::*action)()) {
        button->addTarget(
            owner,
            base::bindWeak(this,
                           [action](QVSUserViewController& self,
                                    const std::shared_ptr<ui::Control>&) { (self.*action)(); }),
            ui::ControlEvent::TouchUpInside);
    };
    on(userView_->followButton(), &QVSUserViewController::tapFollowButton);
    on(userView_->followersButton(), &QVSUserViewController::onFollowersButton);
    on(userView_->followingButton(), &QVSUserViewController::onFollowingButton);
    on(userView_->editProfileButton(), &QVSUserViewController::onUserEdit);
    // This action takes the control as its argument, so it is bound directly instead of through
    // the helper.
    userView_->profileAbuseButton()->addTarget(
        owner, base::bindWeak(this, &QVSUserViewController::rightBarButtonTouched),
        ui::ControlEvent::TouchUpInside);
    auto image = userView_->profileImage();
    // The recognizer gets taps only if the image accepts touches.
    image->setUserInteractionEnabled(true);
    image->setOutletName("profileImage");
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    tap->addTarget(owner, base::bindWeak(this, &QVSUserViewController::onUserImage));
    image->addGestureRecognizer(tap);
}

// The handler has to be added first, since the loading view styled below belongs to it. Both
// loading states share one holder.
void QVSUserViewController::attachPaging() {
    auto grid = photosView();
    grid->addInfiniteScrollingWithActionHandler(
        base::bindWeak(this, &QVSUserViewController::loadNextPage));
    // The holder is 1 point high while the loader in it is 60, so the loader hangs out below it.
    auto holder = std::make_shared<ui::View>(gfx::Rect{0, 0, 60, 1});
    if (auto loaderView = QVSocialCustomization::customization()->loaderView()) {
        loaderView->setFrame({0, 0, 60, 60});
        loaderView->startAnimating();
        holder->addSubview(loaderView);
    }
    auto infinite = grid->infiniteScrollingView();
    infinite->setCustomView(holder, ui::ScrollLoadingView::State::Triggered);
    infinite->setCustomView(holder, ui::ScrollLoadingView::State::Loading);
}

void QVSUserViewController::viewWillAppear(bool animated) {
    QVSPhotosViewController::viewWillAppear(animated);
    // The order matters. The follow loader can start here because no cover is up yet on a first
    // appearance; the stored photos then decide whether reload needs a cover, and reload stops the
    // follow loader again if it puts one up.
    updateUserInfo();
    showFeedPhotos(true);
    reload();
}

std::string QVSUserViewController::trackPageTitle() const {
    return user_.isCurrentUser() ? kOwnPageTitle : kOtherPageTitle;
}

std::string QVSUserViewController::logScreenName() const {
    return user_.isCurrentUser() ? kOwnScreenName : kOtherScreenName;
}

// MARK: - Layout

void QVSUserViewController::layoutPortrait() {
    QVSPhotosViewController::layoutPortrait();
    // A layout can be asked for before viewDidLoad has made the header.
    if (!userView_) return;
    if (userScreenOnPad()) return layoutTablet(QVSUserView::kStyleTabletCenter, 245);
    const gfx::Rect bounds = contentView()->bounds();
    userView_->setViewStyle(QVSUserView::kStylePhone);
    // 500 is a provisional height that gives the layout room; updateHeaderHeight cuts it to the
    // bottom of the count buttons.
    userView_->setFrame({0, 0, bounds.width(), 500});
    userView_->layoutSubviews();
    userView_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth |
                                   ui::Autoresizing::FlexibleBottomMargin);
    photosView()->setFrame(bounds);
    ui::CollectionViewFlowLayout layout = photosLayout();
    layout.itemSize = {106, 106};
    // Three cells of 106 and two gaps of 2 take 322 points, 2 more than a width of 320. The inset
    // of -2 on the right supplies them; without it the third cell would not fit in the row.
    layout.sectionInset = {0, 0, 0, -2};
    layout.minimumInteritemSpacing = layout.minimumLineSpacing = 2;
    setPhotosLayout(layout);
    // No real height equals -1, so the next call writes the header size again even if the height
    // is the same, as the width may have changed.
    headerHeight_ = -1;
    updateHeaderHeight();
    if (loader()) loader()->setCenter(view()->bounds().center());
}

void QVSUserViewController::layoutLandscape() {
    QVSPhotosViewController::layoutLandscape();
    if (userView_ && userScreenOnPad()) layoutTablet(QVSUserView::kStyleTabletLeft, 282);
}

// Lays out the header column, then gives the grid the rest of the width and the follow table the
// rest of the height. With bounds 768 wide and a column of 245 the grid gets 523.
void QVSUserViewController::layoutTablet(int style, double width) {
    const gfx::Rect bounds = contentView()->bounds();
    userView_->setViewStyle(style);
    // The width goes in first because the header's layout depends on it. Only after that layout
    // does currentHeight give the height for the second setFrame.
    userView_->setFrame({0, 0, width, userView_->frame().height()});
    userView_->layoutSubviews();
    userView_->setFrame({0, 0, width, userView_->currentHeight()});
    if (style == QVSUserView::kStyleTabletLeft)
        userView_->setAutoresizingMask(ui::Autoresizing::FlexibleHeight);
    const double edge = userView_->frame().maxX();
    const gfx::Rect grid{edge, 0, bounds.width() - edge, bounds.height()};
    photosView()->setFrame(grid);
    ui::CollectionViewFlowLayout layout = photosLayout();
    const double side = style == QVSUserView::kStyleTabletLeft ? 200 : 175;
    layout.itemSize = {side, side};
    layout.sectionInset = {style == QVSUserView::kStyleTabletLeft ? 0.0 : -1.0, 0, 0, 0};
    layout.minimumInteritemSpacing = layout.minimumLineSpacing = 5;
    setPhotosLayout(layout);
    photosView()->invalidateLayout();
    const double bottom = userView_->frame().maxY();
    // Starts where the header ends, so the header needs its final height before this line.
    followTable_->setFrame({0, bottom, width, bounds.height() - bottom});
    placeFollowLoader();
    noPhotosView_->setFrame(grid);
    if (loader()) loader()->setCenter(view()->bounds().center());
}

void QVSUserViewController::placeFollowLoader() {
    // Loader and table share a parent, so the centre of the table's frame can be used without
    // converting it.
    followingLoader_->setCenter(followTable_->frame().center());
}

// The phone header sits in the grid's section header: a new height makes room for it.
void QVSUserViewController::updateHeaderHeight() {
    // A tablet's header stands beside the grid and needs no room inside it.
    if (userScreenOnPad() || !userView_) return;
    const double height = userView_->followersButton()->frame().maxY();
    gfx::Rect frame = userView_->frame();
    frame.size.height = height;
    userView_->setFrame(frame);
    const gfx::Rect bounds = contentView()->bounds();
    // The empty message fills what the header and its gap leave: with bounds 480 high and a header
    // of 209 it starts at 233 and is 247 high.
    noPhotosView_->setFrame(
        {0, height + kHeaderGap, bounds.width(), bounds.height() - (height + kHeaderGap)});
    // The frames above are set in any case; the costlier new grid layout is skipped while the
    // height is the same.
    if (height == headerHeight_) return;
    headerHeight_ = height;
    ui::CollectionViewFlowLayout layout = photosLayout();
    layout.headerReferenceSize = {photosView()->frame().width(), height + kHeaderGap};
    setPhotosLayout(layout);
    photosView()->invalidateLayout();
}

void QVSUserViewController::didRotateFromInterfaceOrientation(unsigned fromOrientation) {
    QVSPhotosViewController::didRotateFromInterfaceOrientation(fromOrientation);
    // The turn moves the avatar, so an open popover is presented again at the avatar's new place.
    if (userScreenOnPad() && defaultPopover())
        defaultPopover()->presentPopoverFromRect(popoverRect(), view(), true);
}

std::shared_ptr<ui::CollectionReusableView>
QVSUserViewController::viewForSupplementaryElementOfKind(ui::CollectionView& view,
                                                         const std::string& kind,
                                                         const ui::IndexPath& ip) {
    // Sections have a header on a phone only, and not before the profile header exists.
    if (userScreenOnPad() || kind != ui::CollectionView::kElementKindSectionHeader || !userView_)
        return nullptr;
    auto header = view.dequeueReusableSupplementaryViewOfKind(kind, kHeaderViewIdentifier, ip);
    if (!header)
        header = std::make_shared<ui::CollectionReusableView>(
            gfx::Rect{0, 0, 320, userView_->frame().height() + kHeaderGap});
    // Sized before the header goes in, so that its flexible width does not grow with it.
    const gfx::Size size = view.collectionViewLayout().headerReferenceSize;
    header->setFrame({header->frame().origin, size});
    gfx::Rect frame = userView_->frame();
    // Takes the section header's width but keeps its own height, which leaves the gap free below.
    userView_->setFrame({0, 0, size.width, frame.height()});
    // A view has one parent, so this also takes the header out of the section view that held it
    // before.
    header->addSubview(userView_);
    return header;
}

// MARK: - Loading

void QVSUserViewController::showFeedPhotos(bool /*force*/) {
    // Reads the stored first page and sends no request. It therefore serves both the quick first
    // display and the refresh after a reply.
    feed_ = QVSFeed::userPhotosFromId(std::nullopt, userId_, photosCount_);
    photosView()->setShowsInfiniteScrolling(feed_ && feed_.hasMorePhotos());
    // Never set back here: once a feed has been shown, later reloads run without the cover.
    if (feed_) photosShown_ = true;
    mergePhotos(photosOf(feed_), false);
}

void QVSUserViewController::reload() {
    BASE_DCHECK_MAIN_THREAD();
    // Paging rests while the first page is fetched; showFeedPhotos turns it on again if the feed
    // has more.
    photosView()->setShowsInfiniteScrolling(false);
    const gfx::Size screen = ui::Device::current().screenBounds().size;
    // A square of the longer side still covers the screen after a turn: 320 by 480 gives 480 by
    // 480.
    const double side = std::max(screen.width, screen.height);
    auto overlay = std::make_shared<ui::View>(gfx::Rect{0, 0, side, side});
    if (!photosShown_) {
        overlay->setBackgroundColor(gfx::Color::white());
        overlay->setAlpha(0.5);
        view()->addSubview(overlay);
        overlay_ = overlay;
        if (loader()) {
            loader()->startAnimating();
            view()->bringSubviewToFront(loader());
        }
        // While the cover is up the main loader is enough. loadingFollowers_ keeps its value, and
        // firstPageDidLoad starts this one again if the list is still awaited.
        followingLoader_->stopAnimating();
    }
    // The reply takes away its own cover, and clears overlay_ only if no later reload has put
    // another one there. The error is ignored because the stored photos are shown either way.
    auto done = base::bindWeak(
        this, [overlay](QVSUserViewController& self, const std::optional<base::Error>&) {
            overlay->removeFromSuperview();
            if (self.overlay_ == overlay) self.overlay_.reset();
            self.firstPageDidLoad();
        });
    // Signed out, the core refuses at once (401) and the cover ends like after any failure.
    if (!userId_) return done(std::nullopt);
    QVSFeed::getPhotosForUser(*userId_, std::nullopt, photosCount_, std::move(done));
}

// Success and failure both end here. The activity is removed behind a flag because reload runs at
// each appearance, while the activity was added once.
void QVSUserViewController::firstPageDidLoad() {
    showFeedPhotos(false);
    if (loader()) loader()->stopAnimating();
    if (loadingFollowers_) followingLoader_->startAnimating();
    if (networkActivity_) {
        QVNetworkActivityManager::manager().removeActivity(this);
        networkActivity_ = false;
    }
}

void QVSUserViewController::loadNextPage() {
    auto infinite = photosView()->infiniteScrollingView();
    // The next page continues after the last photo on show.
    const std::string cursor = photos().empty() ? std::string() : photos().back().fromId();
    if (cursor.empty() || !userId_) {
        // Without a cursor or a person no reply will come to stop the loader, so it is stopped
        // here.
        if (infinite) infinite->stopAnimating();
        return;
    }
    const int count = photosCount_;
    QVSFeed::getPhotosForUser(
        *userId_, cursor, count,
        base::bindWeak(
            this, [cursor, count](QVSUserViewController& self, const std::optional<base::Error>&) {
                self.pageDidLoad(cursor, count);
            }));
}

// A page is appended only while the list it continues is still the one on show.
void QVSUserViewController::pageDidLoad(const std::string& fromId, int count) {
    // Stopped before the check below, so that a reply that is dropped still ends the loader.
    if (auto infinite = photosView()->infiniteScrollingView()) infinite->stopAnimating();
    // If the list ended at "a" when the page was asked for and a refresh has since made it end at
    // "b", the page after "a" would leave a hole or repeat photos, so it is dropped.
    if (photos().empty() || photos().back().fromId() != fromId || photosCount_ != count) return;
    QVSFeed page = QVSFeed::userPhotosFromId(fromId, userId_, count);
    auto list = photosOf(page);
    if (!list.empty()) addPhotos(list);
    // The newest page decides whether to go on; a page missing from the store ends the paging.
    photosView()->setShowsInfiniteScrolling(page && page.hasMorePhotos());
}

// MARK: - The person and the follow lists

void QVSUserViewController::updateUserInfo() {
    if (!userView_) return;
    // Shows the follow list's loader where the table still awaits rows. Under the cover it is left
    // out, since the main loader is already turning there.
    if (userScreenOnPad() && QVSUserFollowTableView::awaitsRows(user_) && !overlay_) {
        loadingFollowers_ = true;
        followingLoader_->startAnimating();
    }
    // Until the follow state is known the button would offer the wrong action. The reply below
    // runs updateControls, which shows it again for another person.
    if (!user_.isFollow()) userView_->followButton()->setHidden(true);
    // Goes on after an error too: the screen is then drawn from what is stored. The follower
    // request starts inside this reply, so the three requests run one after another.
    user_.getUserInfoWithCompletion(
        base::bindWeak(this, [](QVSUserViewController& self, const std::optional<base::Error>&) {
            // An unknown photo count counts as 0 and shows the empty message.
            self.noPhotosView_->setHidden(self.user_.photoCount().value_or(0) >= 1);
            self.updateControls();
            self.user_.getUserFollowersWithCompletion(
                base::bindWeak(&self, &QVSUserViewController::followersDidLoad));
        }));
}

void QVSUserViewController::followersDidLoad(const std::optional<base::Error>& error) {
    gFollowersUpdated = !error;
    // The loader stops here only if followers are the list on show. Otherwise it keeps turning
    // until the followed people arrive.
    if (userView_->followersButton()->isSelected()) {
        if (!error) showFollowers();
        stopFollowingLoader();
    }
    // Asked for whatever became of the followers, so one failed request does not hold back the
    // other list.
    user_.getUserFollowingWithCompletion(
        base::bindWeak(this, &QVSUserViewController::followingDidLoad));
}

void QVSUserViewController::followingDidLoad(const std::optional<base::Error>& error) {
    gFollowingUpdated = !error;
    if (!error && userView_->followingButton()->isSelected()) showFollowing();
    // The last step of the chain, so the loader ends on failure as well.
    stopFollowingLoader();
}

void QVSUserViewController::stopFollowingLoader() {
    loadingFollowers_ = false;
    followingLoader_->stopAnimating();
}

// Both lists share one table, so attribute and rows are replaced together, here and in
// showFollowing.
void QVSUserViewController::showFollowers() {
    followTable_->setAttribute(kFollowersAttribute);
    followTable_->setUsers(user_.sortedFollowers());
}

void QVSUserViewController::showFollowing() {
    followTable_->setAttribute(kFollowingAttribute);
    followTable_->setUsers(user_.sortedFollowing());
}

void QVSUserViewController::updateControls() {
    // The header is refreshed and laid out first, since the frames below are measured from its new
    // height.
    userView_->updateControls();
    const double top = userView_->currentHeight();
    gfx::Rect frame = followTable_->frame();
    frame.origin.y = top;
    if (userScreenOnPad()) {
        // The header grows with what it comes to show: its frame follows so that its count
        // buttons keep their taps, and the list keeps its bottom so its last rows stay on screen.
        userView_->setFrame({userView_->frame().origin, {userView_->frame().width(), top}});
        // Never negative: in bounds 700 high, a header ending at 720 leaves the table a height of
        // 0.
        frame.size.height = std::max(0.0, contentView()->bounds().height() - top);
    }
    followTable_->setFrame(frame);
    if (userScreenOnPad()) placeFollowLoader();
    // Fills the table again from the stored person, keeping the list the user has chosen.
    if (userView_->followersButton()->isSelected()) {
        showFollowers();
    } else {
        showFollowing();
    }
    // Does its work on a phone, where the grid has to make room; on a tablet it returns at once.
    updateHeaderHeight();
}

void QVSUserViewController::onFollowersButton() {
    if (!userScreenOnPad()) {
        // A phone opens no screen for an empty list, so the tap does nothing.
        if (user_.sortedFollowers().empty()) return;
        if (auto list = QVSScreenMakers::shared()->makeFollowers(user_))
            pushControllerModalOnPad(list);
        return;
    }
    // The pair works like tabs: one is selected as the other is cleared, and later replies look at
    // this state to choose the list.
    userView_->followersButton()->setSelected(true);
    userView_->followingButton()->setSelected(false);
    // After a successful request the stored list is shown at once. Otherwise it is asked for, and
    // on an error the table keeps its rows.
    if (gFollowersUpdated) return showFollowers();
    user_.getUserFollowersWithCompletion(
        base::bindWeak(this, [](QVSUserViewController& self, const std::optional<base::Error>& e) {
            if (e) return;
            self.showFollowers();
            gFollowersUpdated = true;
        }));
}

// The mirror of onFollowersButton, with its own flag and list; a change to one usually belongs in
// the other.
void QVSUserViewController::onFollowingButton() {
    if (!userScreenOnPad()) {
        if (user_.sortedFollowing().empty()) return;
        if (auto list = QVSScreenMakers::shared()->makeFollowing(user_))
            pushControllerModalOnPad(list);
        return;
    }
    userView_->followingButton()->setSelected(true);
    userView_->followersButton()->setSelected(false);
    if (gFollowingUpdated) return showFollowing();
    user_.getUserFollowingWithCompletion(
        base::bindWeak(this, [](QVSUserViewController& self, const std::optional<base::Error>& e) {
            if (e) return;
            self.showFollowing();
            gFollowingUpdated = true;
        }));
}

// MARK: - Follow

// The header shows the change at once; a refused request puts the person's follow state and
// count back, and only an accepted follow is logged.
void QVSUserViewController::tapFollowButton() {
    // The reply holds this copy, so the follow state and count are settled even if the screen has
    // closed meanwhile. The header shows the change from its own QVSUser, which relies on copies
    // sharing the stored object.
    QVSUser person = user_;
    const std::optional<bool> wasFollow = person.isFollow();
    const std::optional<std::int64_t> wasCount = person.followerCount();
    const bool following = wasFollow.value_or(false);
    std::optional<std::string> source;
    // Set for a follow only, and followDidEnd logs only when it is set. That keeps an unfollow out
    // of the log.
    if (!following) source = logScreenName();
    // Off until followDidEnd, so a second tap cannot start a request while the first may still be
    // undone.
    userView_->followButton()->setEnabled(false);
    person.setIsFollow(!following);
    // With 10 followers a follow shows 11 and an unfollow 9. An unknown count starts from 0, so a
    // follow shows 1.
    setFollowerCount(person, wasCount.value_or(0) + (following ? -1 : 1));
    userView_->updateControls();
    // Tells other open screens at once; the signed-in user's own profile answers by fetching its
    // person again.
    postFollowing();

    auto didEnd = base::bindWeak(this, &QVSUserViewController::followDidEnd);
    auto done = [didEnd, person, wasFollow, wasCount, following,
                 source](const std::optional<base::Error>& error) mutable {
        if (error) {
            // Puts back the former value as it was, including an unknown one.
            person.setIsFollow(wasFollow);
            setFollowerCount(person, wasCount);
        } else {
            // Accepted: newer than any reply computed while it was on its way.
            person.setIsFollow(!following);
        }
        // Comes last because followDidEnd redraws from the state settled above. It is the weak
        // part: if the screen is gone, nothing is redrawn or logged.
        didEnd(wasFollow, wasCount, source, error);
    };
    if (following) {
        person.postUnfollowWithCompletion(std::move(done));
    } else {
        person.postFollowWithCompletion(std::move(done));
    }
}

void QVSUserViewController::followDidEnd(std::optional<bool> /*wasFollow*/,
                                         std::optional<std::int64_t> /*wasCount*/,
                                         const std::optional<std::string>& source,
                                         const std::optional<base::Error>& error) {
    userView_->followButton()->setEnabled(true);
    // The change was shown and announced before the reply, so after a refusal the header is
    // redrawn and the other screens are told again.
    if (error) {
        userView_->updateControls();
        postFollowing();
    } else if (source) {
        QVSocialLogger::logSocialAction(std::string(kFollowAction), source);
    }
    // Fetches the followers after success and failure alike, and then redraws the header alone;
    // the follow table keeps its rows.
    user_.getUserFollowersWithCompletion(
        base::bindWeak(this, [](QVSUserViewController& self, const std::optional<base::Error>&) {
            self.userView_->updateControls();
        }));
}

void QVSUserViewController::postFollowing() const {
    base::Dictionary info{{kQVSUpdatedObjectTypeKey, "following"}};
    // Without an id the key is left out, and idIn then reads it as no id.
    if (userId_) info["userId"] = *userId_;
    base::NotificationCenter::defaultCenter().post(kQVSUpdatedObjectNotification, nullptr,
                                                   base::Value(std::move(info)));
}

// MARK: - Report, edit and the avatar

void QVSUserViewController::rightBarButtonTouched(const std::shared_ptr<ui::Control>&) {
    // Edit on the own profile and Report on another person's share this handler, so the person
    // decides which is meant.
    if (user_.isCurrentUser()) return onUserEdit();
    reportSheet_ = std::make_shared<ui::ActionSheet>(
        "", std::dynamic_pointer_cast<ui::ActionSheetDelegate>(shared_from_this()),
        localizedStringWithKey("_loc:ButtonCancel"), localizedStringWithKey("_loc:ButtonReport"),
        std::vector<std::string>{});
    // The tag lets clickedButtonAtIndex tell this sheet from others that report to the same
    // delegate.
    reportSheet_->setTag(kReportSheetTag);
    reportSheet_->showInView(view());
}

void QVSUserViewController::willPresentActionSheet(ui::ActionSheet& sheet) {
    for (const auto& button : sheet.buttonViews()) {
        // Sets the colour for each of these states, so the titles stay black while a button is
        // pressed.
        for (unsigned state :
             {ui::ControlState::Normal, ui::ControlState::Selected, ui::ControlState::Highlighted})
            button->setTitleColor(gfx::Color::black(), state);
        button->setBackgroundColor(gfx::Color::clear());
    }
}

void QVSUserViewController::clickedButtonAtIndex(ui::ActionSheet& sheet, int index) {
    if (sheet.tag() != kReportSheetTag || index == sheet.cancelButtonIndex()) return;
    // May release the last reference to the sheet, so the sheet parameter must not be used after
    // this line.
    reportSheet_.reset();
    user_.postComplaintWithHandler(base::bindWeak(this, [](QVSUserViewController& self,
                                                           const std::optional<base::Error>& e) {
        if (e) return;
        // Runs only after the report was accepted. An error in this second step is ignored and the
        // profile closes all the same.
        QVSComplaint::createComplaintWithUser(
            self.user_,
            base::bindWeak(&self, [](QVSUserViewController& self,
                                     const std::optional<base::Error>&) { self.reportDidEnd(); }));
    }));
}

void QVSUserViewController::reportDidEnd() {
    // A tablet closes the presented screen, while a phone goes back to the start of its navigation
    // stack.
    if (userScreenOnPad()) return dismissViewControllerAnimated(true);
    if (auto nav = navigationController()) (void)nav->popToRootViewControllerAnimated(true);
}

void QVSUserViewController::onUserEdit() {
    // The header's Edit button and the bar button both lead here, and nobody but the signed-in
    // person may be edited.
    if (!user_.isCurrentUser()) return;
    auto form =
        QVSocialCustomization::customization()->registerViewControllerWithMode(kEditProfileMode);
    if (!form) return;
    form->setDelegate(delegate_);
    if (auto nav = navigationController()) nav->pushViewController(form, true);
}

// The service's placeholder picture, already stored, of the signed-in user.
bool QVSUserViewController::isOwnPlaceholder() const {
    return user_.localPicturePath() && user_.hasPlaceholderPicture() && user_.isCurrentUser();
}

void QVSUserViewController::onUserImage() {
    // A tap matters only while the signed-in user still has the placeholder; on other pictures it
    // does nothing.
    if (!isOwnPlaceholder()) return;
    auto self = shared_from_this();
    if (userScreenOnPad()) {
        auto menu = QVSocialCustomization::customization()->addPhotoPopover();
        if (!menu) return;
        menu->setDelegate(std::dynamic_pointer_cast<QVSAddPhotoPopoverControllerDelegate>(self));
        defaultPopoverWithContentController(menu)->presentPopoverFromRect(popoverRect(), view(),
                                                                          true);
        return;
    }
    // The sheet is kept in a member while it is open. The chosen picture comes back through
    // imageLoaded_, as on a tablet.
    actionSheet_ = QVSCaptureController::captureImageFromController(
        self, {kAvatarSide, kAvatarSide}, false, {}, imageLoaded_);
}

gfx::Rect QVSUserViewController::popoverRect() const {
    // Asks for the view only if it is loaded, so that computing a rectangle does not load it.
    // Without it the result is an empty rectangle.
    if (!userView_ || !viewIfLoaded()) return {};
    gfx::Rect rect =
        userView_->convertRectToView(userView_->profileImage()->frame(), viewIfLoaded().get());
    // Moves the top up by 200 and leaves the bottom where it was: an avatar from 29 to 109 gives a
    // rectangle from -171 to 109.
    rect.origin.y -= 200;
    rect.size.height += 200;
    return rect;
}

// Other item types are ignored, and the popover stays open.
void QVSUserViewController::addPhotoPopoverControllerDidSelectItem(int type) {
    if (type == QVSAddPhotoPopoverControllerDelegate::kItemAlbums) return addAlbumPhoto();
    if (type == QVSAddPhotoPopoverControllerDelegate::kItemCamera) addCameraPhoto();
}

void QVSUserViewController::addAlbumPhoto() {
    openCapture(0);
}

void QVSUserViewController::addCameraPhoto() {
    openCapture(1);
}

// The number is cast straight to the capture's SourceType: 0 for the albums, 1 for the camera.
void QVSUserViewController::openCapture(int sourceType) {
    // The menu popover goes first, so that the capture can present its own from the same place.
    hideDefaultPopoverAnimated(true);
    auto capture = QVSCaptureController::captureControllerWithPresentingController(
        shared_from_this(), {kAvatarSide, kAvatarSide}, imageLoaded_);
    capture->setPopoverRect(popoverRect());
    capture->captureImageWithSourceType(QVSCaptureController::SourceType(sourceType));
}

// MARK: - Changes and people

void QVSUserViewController::updatedObject(const base::Notification& note) {
    const std::string type = note.userInfo[kQVSUpdatedObjectTypeKey].stringValue();
    if (type == "following") {
        // Someone was followed or unfollowed, which changes the signed-in user's counts, so only
        // that person's profile refreshes. The id in the notification is not read here.
        QVSUser current = QVSUser::currentUser();
        if (current && userId_ && current.userId() == userId_) updateUserInfo();
        return;
    }
    if (type == "user" || type == "photo-added") {
        // userId_ is tested first because two empty optionals compare equal: without the test, a
        // notification lacking an id would match a profile lacking one.
        if (userId_ && idIn(note.userInfo, "userId") == userId_) updateUserInfo();
        return;
    }
    if (type == "photo-removed") {
        // Without a photo id there is nothing to take out of the grid, but the person is still
        // fetched again for the new photo count.
        if (auto photoId = idIn(note.userInfo, "photoId")) removePhotoWithId(*photoId);
        updateUserInfo();
    }
}

void QVSUserViewController::didSelectUser(const QVSUser& user) {
    QVSPhotosViewController::didSelectUser(user);
}

void QVSUserViewController::didSelectPhoto(const QVSPhoto& photo) {
    QVSPhotosViewController::didSelectPhoto(photo);
}
