/*
 * Arranges the photo detail for a tablet: a square photo strip, a panel about the author, and two
 * tabs that switch one table between comments and likes. `viewDidLoad` builds the views, and
 * `layoutIfResized` picks the portrait or landscape arrangement when the content has a new size.
 * The table methods ask `likesSelected` and either answer from `likes_` or leave the call to the
 * base class. `updateUserView` redraws the panel and the counts from the photo, and most requests
 * end there. Likes and follows are announced through the notification center, which the screen
 * also listens to for new comments.
 */
#include "social/screens/QVSPhotoDetailViewControllerIpad.h"

#include <algorithm>
#include <cmath>

#include "platform/base/Format.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Stylesheet.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "qv/QVFacebook.h"
#include "social/core/QVFacebookSocial.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSComplaint.h"
#include "social/core/QVSSocialString.h"
#include "social/core/QVSTracker.h"
#include "social/core/QVSUserAction.h"
#include "social/frame/QVSContainerController.h"
#include "social/frame/QVSLoaderView.h"
#include "social/frame/QVSStyleRenderer.h"
#include "social/screens/QVSAddCommentView.h"
#include "social/screens/QVSUserActionCell.h"
#include "social/screens/QVSUserView.h"
#include "social/screens/QVSUserViewController.h"

namespace {

const gfx::Color kBorderWhite(229 / 255.0, 229 / 255.0, 229 / 255.0, 1);
// The follow button's least size: its style classes only colour it (the photo cells share them).
constexpr gfx::Size kFollowButtonSize{110, 30};
// In portrait the panel is a column of this width under the strip; in landscape it is a band of
// the height below, beside the strip.
constexpr double kPortraitPanelWidth = 165;
constexpr double kLandscapePanelHeight = 110;
// What the strip leaves for the panel, the tabs and the lists: a square as large as the
// screen's side would leave none in a sheet.
constexpr double kListRoom = 330;

void restyle(ui::View& view, const std::string& styleClass) {
    view.setStyleClass(styleClass);
    ui::Stylesheet::shared().apply(view, styleClass);
}

double pixel() {
    // A reported scale under 1 counts as 1, so the line is never thicker than a point; scale 2
    // gives 0.5.
    return 1 / std::max(1.0, ui::Device::current().scale());
}

// x that centres a view of `width` in a panel of `panelWidth`, whole points.
double centred(double panelWidth, double width) {
    // A button 110 wide in a panel of 165 gives 27.5, cut to 27. A view wider than the panel gets
    // a negative x and sticks out on both sides.
    return double(int((panelWidth - width) / 2));
}

void place(ui::View& view, double x, double y) {
    view.setFrame({{x, y}, view.frame().size});
}

std::string countTitle(const std::string& oneText, const std::string& format, int64_t count) {
    // Exactly one has a text of its own; zero and the rest go through the format with the number
    // filled in.
    if (count == 1) return oneText;
    return base::text::format(format, {base::Value(std::to_string(count))});
}

void setTitles(ui::Button& button, const std::string& title) {
    // Both states get the title, so a tab's count is the same whether or not the tab is selected.
    button.setTitle(title, ui::ControlState::Normal);
    button.setTitle(title, ui::ControlState::Selected);
}

// Tells its owner when a layout pass gave it a new size: the screen's sheet or panel takes
// its final size only after the screen appeared.
class SizeWatcher : public ui::View {
  public:
    explicit SizeWatcher(std::function<void()> resized) : resized_(std::move(resized)) {}
    void layoutSubviews() override {
        ui::View::layoutSubviews();
        if (bounds().size == seen_) return;
        // Stored before the callback, so a further layout pass at the same size that the callback
        // sets off does not call it again.
        seen_ = bounds().size;
        if (resized_) resized_();
    }

  private:
    std::function<void()> resized_;
    gfx::Size seen_;
};

}  // namespace

// Load ---------------------------------------------------------------------------------------

std::shared_ptr<ui::Button> QVSPhotoDetailViewControllerIpad::tabButton(
    const std::string& styleClass, void (QVSPhotoDetailViewControllerIpad::*action)()) {
    auto button = QVSStyleRenderer::buildCustomButtonWithClass(styleClass);
    // The screen owns the button, so the action is bound weakly; a strong binding would make a
    // cycle.
    button->addTarget(
        base::sharedFrom(this),
        base::bindWeak(this, [action](QVSPhotoDetailViewControllerIpad& s,
                                      const std::shared_ptr<ui::Control>&) { (s.*action)(); }),
        ui::ControlEvent::TouchUpInside);
    return button;
}

void QVSPhotoDetailViewControllerIpad::viewDidLoad() {
    QVSPhotoDetailViewController::viewDidLoad();
    // Set after the base class has loaded. A `reload` or layout asked for during that load returns
    // early, because the panel and buttons it would touch are made only further down.
    isLoaded_ = true;
    contentView()->addSubview(photosView());
    auto& layout = photosView()->collectionViewLayout();
    layout.scrollDirection = ui::CollectionViewFlowLayout::ScrollDirection::Horizontal;
    // A placeholder until `layoutPortrait` or `layoutLandscape` sets the real page size.
    layout.itemSize = {200, 200};
    // No gap between pages: the base class finds the page by dividing the offset by the strip's
    // width, and a gap would shift later pages off those multiples.
    layout.minimumLineSpacing = 0;
    layout.sectionInset = {};
    photosView()->invalidateLayout();

    userView_ = std::make_shared<ui::View>();
    contentView()->addSubview(userView_);
    borderView_ = std::make_shared<ui::View>();
    borderView_->setBackgroundColor(kBorderWhite);
    borderView_->setAlpha(1);
    userView_->addSubview(borderView_);

    // Makes the avatar and the name open the author's profile. Each view gets a recognizer of its
    // own, and interaction is switched on so that the tap can reach it.
    auto selectUser = [this](const std::shared_ptr<ui::View>& view) {
        auto tap = std::make_shared<ui::TapGestureRecognizer>();
        tap->addTarget(weak_from_this(),
                       base::bindWeak(this, &QVSPhotoDetailViewControllerIpad::onUserSelected));
        view->addGestureRecognizer(tap);
        view->setUserInteractionEnabled(true);
        userView_->addSubview(view);
    };
    avatarView_ = QVSStyleRenderer::buildImageViewWithClass(kAvatarClass);
    avatarView_->setAccessibilityLabel("author");
    selectUser(avatarView_);
    nameLabel_ = QVSStyleRenderer::buildLabelWithClass(kNameClass);
    selectUser(nameLabel_);
    timeLabel_ = QVSStyleRenderer::buildLabelWithClass(kTimeClass);
    userView_->addSubview(timeLabel_);

    followButton_ = tabButton(kFollowClass, &QVSPhotoDetailViewControllerIpad::onFollowButton);
    followButton_->setFrame({{0, 0}, kFollowButtonSize});
    followButton_->setTitle(localizedStringWithKey("_loc:ButtonFollow"), ui::ControlState::Normal);
    followButton_->setTitle(localizedStringWithKey("_loc:ButtonUnfollow"),
                            ui::ControlState::Selected);
    // A longer translation of either title widens the button rather than shrinking it.
    followButtonSize_ = kFollowButtonSize;
    // Measures the title of both states and keeps the wider: titles needing 95 and 140 give 140,
    // while 95 and 100 stay at 110. The order matters, as ending on false leaves the button
    // unselected.
    for (bool selected : {true, false}) {
        followButton_->setSelected(selected);
        followButtonSize_.width =
            std::max(followButtonSize_.width, followButton_->widthFittingTitle());
    }
    followButton_->setFrame({{0, 0}, followButtonSize_});
    reportButton_ = tabButton(kReportClass, &QVSPhotoDetailViewControllerIpad::onReportButton);
    reportButton_->setAccessibilityLabel("report");
    likeButton_ = tabButton(kLikeClass, &QVSPhotoDetailViewControllerIpad::onLikeButton);
    likeButton_->setAccessibilityLabel("like");
    for (const auto& button : {followButton_, reportButton_, likeButton_})
        userView_->addSubview(button);

    likesButton_ = tabButton(kLikesTabClass, &QVSPhotoDetailViewControllerIpad::onLikesButton);
    commentsButton_ =
        tabButton(kCommentsTabClass, &QVSPhotoDetailViewControllerIpad::onCommentsButton);
    view()->addSubview(likesButton_);
    view()->addSubview(commentsButton_);
    // The comments come first, so `likesSelected` is false until the user changes tabs.
    commentsButton_->setSelected(true);

    // The layout methods set these frames themselves; automatic resizing would move them a second
    // time.
    commentsView()->setAutoresizingMask(ui::Autoresizing::None);
    addCommentView()->setAutoresizingMask(ui::Autoresizing::None);

    // Lies behind the other content, takes no touches and stretches with the content view, so its
    // layout pass tells when the size changed. The weak binding keeps it from holding the screen
    // that holds it.
    auto watcher = std::make_shared<SizeWatcher>(
        base::bindWeak(this, &QVSPhotoDetailViewControllerIpad::layoutIfResized));
    watcher->setFrame(contentView()->bounds());
    watcher->setAutoresizingMask(ui::Autoresizing::FlexibleWidth |
                                 ui::Autoresizing::FlexibleHeight);
    watcher->setUserInteractionEnabled(false);
    contentView()->insertSubview(watcher, 0);
}

void QVSPhotoDetailViewControllerIpad::viewWillAppear(bool animated) {
    QVSPhotoDetailViewController::viewWillAppear(animated);
    // Observed from appearing to disappearing; `viewWillDisappear` lets go of the result again.
    updated_ = base::NotificationCenter::defaultCenter().addObserver(
        kQVSUpdatedObjectNotification,
        base::bindWeak(this, &QVSPhotoDetailViewControllerIpad::updatedObject));
}

void QVSPhotoDetailViewControllerIpad::viewDidAppear(bool animated) {
    QVSPhotoDetailViewController::viewDidAppear(animated);
    // Catches a size that settled while the screen was appearing; if that size was already laid
    // out, this does nothing.
    layoutIfResized();
}

void QVSPhotoDetailViewControllerIpad::layoutIfResized() {
    // Both layouts record the size they worked with in `laidOutContent_`, so repeated calls at one
    // size cost nothing.
    if (!isLoaded_ || contentView()->bounds().size == laidOutContent_) return;
    if (QVSContainerController::isPortrait(QVSContainerController::currentOrientation()))
        layoutPortrait();
    else
        layoutLandscape();
}

void QVSPhotoDetailViewControllerIpad::viewWillDisappear(bool animated) {
    QVSPhotoDetailViewController::viewWillDisappear(animated);
    updated_ = {};
}

// Layout -------------------------------------------------------------------------------------

void QVSPhotoDetailViewControllerIpad::layoutPortrait() {
    if (!isLoaded_) return;
    // A sheet that has just taken its size hands it to this screen's view on its next layout.
    if (auto nav = navigationController()) nav->view()->layoutIfNeeded();
    gfx::Rect content = contentView()->bounds();
    // Noted before the frames change, so a call from the size watcher during this layout finds
    // nothing new.
    laidOutContent_ = content.size;
    // The strip is square and leaves `kListRoom` below it: content of 768 by 1004 gives min(768,
    // 674) = 674. Content lower than 330 would give a negative side, hence the zero.
    double side = std::max(0.0, std::min(content.width(), content.height() - kListRoom));
    photosView()->setFrame({0, 0, side, side});
    photosView()->collectionViewLayout().itemSize = {side, side};
    photosView()->invalidateLayout();

    userView_->setFrame({0, side, kPortraitPanelWidth, content.height() - side});
    double w = userView_->frame().width();
    double h = userView_->frame().height();
    borderView_->setHidden(false);
    borderView_->setFrame({w - pixel(), 0, pixel(), h});
    // From here each view is placed from the frame of the one above it: avatar, name, time, follow
    // button. Moving one of these lines up would use a frame from the last layout.
    place(*avatarView_, centred(w, avatarView_->frame().width()), 25);
    nameLabel_->setFrame({0, avatarView_->frame().maxY() + 5, w, nameLabel_->frame().height()});
    nameLabel_->setTextAlignment(gfx::TextAlignment::Center);
    timeLabel_->setFrame({0, nameLabel_->frame().maxY(), w, timeLabel_->frame().height()});
    timeLabel_->setTextAlignment(gfx::TextAlignment::Center);
    place(*followButton_, centred(w, followButton_->frame().width()),
          timeLabel_->frame().maxY() + 30);
    followButton_->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Center);
    // Placed before the like button, whose position is limited by this one's top edge.
    place(*reportButton_, centred(w, reportButton_->frame().width()),
          h - reportButton_->frame().height() - 10);
    // Above the report button in a short panel.
    double likeY = std::min(followButton_->frame().maxY() + 70,
                            reportButton_->frame().y() - likeButton_->frame().height() - 8);
    // With the follow button ending at 200, the like button wants y 270. If the report button
    // starts at 280 and the like button is 30 high, the limit is 242 and that wins.
    place(*likeButton_, centred(w, likeButton_->frame().width()), likeY);

    double panelRight = userView_->frame().maxX();
    double bar = addCommentView()->frame().height();
    // The comment bar keeps its own height at the bottom; the table below gets what is left
    // between the tabs and the bar.
    addCommentView()->setFrame(
        {panelRight, content.height() - bar, content.width() - panelRight, bar});
    double tabsY = photosView()->frame().maxY() + 25;
    commentsButton_->setFrame({panelRight + 107, tabsY, 110, 30});
    // A starting position only: `fitCountTabs` moves this tab to the right edge of the comments
    // tab.
    likesButton_->setFrame({panelRight + 217, tabsY, 110, 30});
    fitCountTabs();
    double top = commentsButton_->frame().maxY() + 15;
    commentsView()->setFrame(
        {panelRight, top, content.width() - panelRight, addCommentView()->frame().minY() - top});
    // Last, because the page's offset follows from the strip's new frame and item size.
    keepCurrentPage();
}

void QVSPhotoDetailViewControllerIpad::fitCountTabs() {
    if (!commentsButton_ || !likesButton_) return;
    // Starts from where the comments tab stands and sets the likes tab right after it. From x 195
    // with a comments tab 120 wide, the likes tab begins at 315. It runs after a layout and again
    // whenever the counts, and so the titles, are renewed.
    double x = commentsButton_->frame().x();
    for (const auto& tab : {commentsButton_, likesButton_}) {
        auto frame = tab->frame();
        frame.origin.x = x;
        frame.size.width = tab->widthFittingTitle(kCountTabWidth);
        tab->setFrame(frame);
        x = frame.maxX();
    }
}

void QVSPhotoDetailViewControllerIpad::layoutLandscape() {
    if (!isLoaded_) return;
    // A sheet that has just taken its size hands it to this screen's view on its next layout.
    if (auto nav = navigationController()) nav->view()->layoutIfNeeded();
    gfx::Rect content = contentView()->bounds();
    laidOutContent_ = content.size;
    // The same rule turned sideways, with the room kept at the right: content of 1024 by 704 gives
    // min(704, 694) = 694 and leaves a panel of 330.
    double side = std::max(0.0, std::min(content.height(), content.width() - kListRoom));
    photosView()->setFrame({0, 0, side, side});
    photosView()->collectionViewLayout().itemSize = {side, side};
    photosView()->invalidateLayout();

    userView_->setFrame({side, 0, content.width() - side, kLandscapePanelHeight});
    double w = userView_->frame().width();
    double h = userView_->frame().height();
    // The line separates the portrait column from the lists beside it; the landscape band has no
    // such neighbour.
    borderView_->setHidden(true);
    place(*avatarView_, 8, 8);
    // Placed before the labels, because their width ends at this button.
    place(*followButton_, w - followButton_->frame().width() - 8, 8);
    followButton_->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Center);
    double x = avatarView_->frame().maxX() + 8;
    // With a panel of 330, a button of 110 and an avatar 32 wide, the button starts at 212 and the
    // text at 48, which leaves 212 - 48 - 2 = 162.
    double width = followButton_->frame().x() - x - 2;
    nameLabel_->setFrame({x, 8, width, nameLabel_->frame().height()});
    nameLabel_->setTextAlignment(gfx::TextAlignment::Left);
    timeLabel_->setFrame({x, nameLabel_->frame().maxY(), width, timeLabel_->frame().height()});
    timeLabel_->setTextAlignment(gfx::TextAlignment::Left);
    place(*likeButton_, w - likeButton_->frame().width() - 8,
          h - likeButton_->frame().height() - 8);
    place(*reportButton_, 8, h - reportButton_->frame().height() - 8);

    double bar = addCommentView()->frame().height();
    addCommentView()->setFrame({side, content.height() - bar, content.width() - side, bar});
    double tabsY = userView_->frame().maxY() + 20;
    commentsButton_->setFrame({side + 30, tabsY, 110, 30});
    likesButton_->setFrame({side + 140, tabsY, 110, 30});
    fitCountTabs();
    double top = commentsButton_->frame().maxY() + 10;
    commentsView()->setFrame(
        {side, top, content.width() - side, addCommentView()->frame().minY() - top});
    keepCurrentPage();
}

// Reload -------------------------------------------------------------------------------------

bool QVSPhotoDetailViewControllerIpad::likesSelected() const {
    // The null check matters while the base class loads: the table may ask before the tabs exist,
    // and then the comments answer.
    return likesButton_ && likesButton_->isSelected();
}

void QVSPhotoDetailViewControllerIpad::reload() {
    // The photo can be set before the view is loaded; there is nothing to refresh yet.
    if (!isLoaded_) return;
    if (likesSelected())
        reloadLikes();
    else
        QVSPhotoDetailViewController::reload();
    loadAuthorPicture();
    // Ends in `updateUserView`, at once or after a request, so the panel and the counts are
    // renewed with every reload.
    loadFollowState();
}

void QVSPhotoDetailViewControllerIpad::reloadLikes() {
    QVSPhoto shown = photo();
    likes_ = shown.sortedLikes();
    // Fetched on any difference from the count, more stored or fewer.
    if (int64_t(likes_.size()) == shown.likeCount()) return commentsView()->reloadData();
    // The old rows stay hidden until the answer comes, so likes of a previous photo are not shown
    // under this one. With five stored likes and a count of five, the line above has already
    // returned.
    commentsView()->setHidden(true);
    if (loader()) loader()->startAnimating();
    shown.getPhotoLikersWithCompletion(
        base::bindWeak(this, [](QVSPhotoDetailViewControllerIpad& s) {
            // Read from the photo on show now, since the user may have paged on during the
            // request.
            s.likes_ = s.photo().sortedLikes();
            if (s.loader()) s.loader()->stopAnimating();
            s.commentsView()->reloadData();
            s.commentsView()->setHidden(false);
        }));
}

void QVSPhotoDetailViewControllerIpad::loadAuthorPicture() {
    QVSUser author = photo().user();
    // Nothing to fetch without an author or with the picture already on disk.
    if (!author || author.localPicturePath()) return;
    author.loadPictureWithCompletion(base::bindWeak(
        this, [author](QVSPhotoDetailViewControllerIpad& s, const std::optional<base::Error>&) {
            // The file on disk decides, not the error. The author is compared because another
            // photo may be on show by now.
            if (s.photo().user() == author && author.localPicturePath()) s.updateUserView();
        }));
}

void QVSPhotoDetailViewControllerIpad::loadFollowState() {
    QVSUser author = photo().user();
    // The own photo has no follow state to ask for.
    if (!author || author.isCurrentUser() || author.isFollow().has_value()) return updateUserView();
    // Hidden while the answer is awaited. If the request fails, the state is still unknown and
    // `updateUserView` keeps the button hidden.
    followButton_->setHidden(true);
    author.getUserInfoWithCompletion(
        base::bindWeak(this, [](QVSPhotoDetailViewControllerIpad& s,
                                const std::optional<base::Error>&) { s.updateUserView(); }));
}

void QVSPhotoDetailViewControllerIpad::applyFollowState(bool following) {
    // The selected state, the style class and the title change together. The title for the normal
    // state is replaced too, so the text is right in either state.
    followButton_->setSelected(following);
    restyle(*followButton_, following ? kFollowingClass : kFollowClass);
    followButton_->setTitle(
        localizedStringWithKey(following ? "_loc:ButtonUnfollow" : "_loc:ButtonFollow"),
        ui::ControlState::Normal);
    // Restores the width measured in `viewDidLoad`; the origin is kept, so no new layout is
    // needed.
    followButton_->setFrame({followButton_->frame().origin, followButtonSize_});
}

void QVSPhotoDetailViewControllerIpad::updateUserView() {
    if (!isLoaded_) return;
    QVSPhoto shown = photo();
    QVSUser author = shown.user();
    nameLabel_->setText(author.name());
    likeButton_->setSelected(shown.hasLiked());
    std::optional<bool> following = author.isFollow();
    // An unknown state is drawn as not following, which nobody sees because the button is hidden
    // just below.
    applyFollowState(following.value_or(false));
    // Not for one's own photos, nor while the state is unknown.
    followButton_->setHidden(!author || author.isCurrentUser() || !following);
    auto picture = author ? author.localPicturePath() : std::nullopt;
    if (picture) {
        avatarView_->setImage(gfx::Image::fromFile(*picture));
        restyle(*avatarView_, kAvatarClass);
    } else {
        avatarView_->setImage(author ? QVSUserView::missingPicture() : nullptr);
    }
    timeLabel_->setText(shown.object()
                            ? QVSSocialString::timeElapsedString(shown.object()->value("createdAt"))
                            : std::string());
    setTitles(*commentsButton_,
              countTitle(localizedStringWithKey("_loc:PhotoCommentsCountOne"),
                         localizedStringWithKey("_loc:PhotoCommentsCount"), shown.commentCount()));
    setTitles(*likesButton_,
              countTitle(localizedStringWithKey("_loc:PhotoLikesCountOne"),
                         localizedStringWithKey("_loc:PhotoLikesCount"), shown.likeCount()));
    // The new titles may be wider or narrower, so the tabs are set side by side again.
    fitCountTabs();
    // The report button disappears when this device has a complaint about the photo and the
    // author's email is empty. In other cases it comes back, enabled, which also undoes what an
    // earlier photo left behind.
    bool reported = shown && QVSComplaint::complaintWithPhoto(shown) && author.email().empty();
    reportButton_->setHidden(reported);
    reportButton_->setEnabled(true);
}

// Table --------------------------------------------------------------------------------------

int QVSPhotoDetailViewControllerIpad::numberOfRowsInSection(ui::TableView& table, int section) {
    if (likesSelected()) return int(likes_.size());
    return QVSPhotoDetailViewController::numberOfRowsInSection(table, section);
}

std::shared_ptr<ui::TableViewCell> QVSPhotoDetailViewControllerIpad::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& ip) {
    if (!likesSelected()) return QVSPhotoDetailViewController::cellForRowAtIndexPath(table, ip);
    auto row = std::dynamic_pointer_cast<QVSUserActionCell>(
        table.dequeueReusableCellWithIdentifier(kUserActionCellIdentifier));
    // The selection style and the attribute are set once on a new row; the delegate and the
    // content below are set on each use.
    if (!row) {
        row = std::make_shared<QVSUserActionCell>(kUserActionCellIdentifier);
        row->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
        row->setAttribute("user");
    }
    // The step through `QVSCommentsViewController` names the base class whose
    // `QVSUserChangedProtocol` side the row talks to.
    row->setDelegate(std::static_pointer_cast<QVSUserChangedProtocol>(
        std::static_pointer_cast<QVSCommentsViewController>(base::sharedFrom(this))));
    if (ip.row >= 0 && ip.row < int(likes_.size()))
        row->setUserAction(QVSUserAction(likes_[std::size_t(ip.row)]));
    row->setSimpleView(true);
    return row;
}

std::optional<double> QVSPhotoDetailViewControllerIpad::heightForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& ip) {
    // Rows of likes have the table's fixed height; comment rows are left to the base class.
    if (likesSelected()) return table.rowHeight();
    return QVSPhotoDetailViewController::heightForRowAtIndexPath(table, ip);
}

ui::TableViewEditingStyle QVSPhotoDetailViewControllerIpad::editingStyleForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& ip) {
    // A like cannot be removed from the list, so these rows offer no editing, and
    // `commitEditingStyle` ignores them as well.
    if (likesSelected()) return ui::TableViewEditingStyle::None;
    return QVSPhotoDetailViewController::editingStyleForRowAtIndexPath(table, ip);
}

void QVSPhotoDetailViewControllerIpad::commitEditingStyle(ui::TableView& table,
                                                          ui::TableViewEditingStyle style,
                                                          const ui::IndexPath& ip) {
    if (likesSelected()) return;
    QVSPhotoDetailViewController::commitEditingStyle(table, style, ip);
}

void QVSPhotoDetailViewControllerIpad::keyboardWillShow(const base::Notification&) {
    auto table = commentsView();
    if (!table) return;
    // Content 900 high in a table of 500 scrolls to 400, which shows the latest rows at the
    // bottom. A table whose content fits stays where it is.
    double overflow = table->contentSize().height - table->frame().height();
    if (overflow > 0) table->setContentOffset({0, overflow}, false);
}

// Actions ------------------------------------------------------------------------------------

void QVSPhotoDetailViewControllerIpad::onUserSelected() {
    auto profile = std::make_shared<QVSUserViewController>();
    profile->setUser(photo().user());
    pushControllerModalOnPad(profile);
}

void QVSPhotoDetailViewControllerIpad::onLikesButton() {
    // Both tabs are switched before `reload`, which reads the selection to choose between likes
    // and comments.
    likesButton_->setSelected(true);
    commentsButton_->setSelected(false);
    reload();
}

void QVSPhotoDetailViewControllerIpad::onCommentsButton() {
    commentsButton_->setSelected(true);
    likesButton_->setSelected(false);
    reload();
}

void QVSPhotoDetailViewControllerIpad::onFollowButton() {
    QVSUser author = photo().user();
    // This screen follows only; it never unfollows.
    if (!author || author.isFollow().value_or(false)) return;
    author.postFollowWithCompletion(
        base::bindWeak(this, [author](QVSPhotoDetailViewControllerIpad& s,
                                      const std::optional<base::Error>& error) mutable {
            // A refused follow leaves the button and the author as they were, unannounced.
            if (error) return s.updateUserView();
            // The author is marked even if the user has paged on; the button changes only if the
            // photo on show is by the same author.
            author.setIsFollow(true);
            if (s.photo().user() == author) s.applyFollowState(true);
            base::Dictionary info{{kQVSUpdatedObjectTypeKey, "following"}};
            // The id is left out of the announcement when the author has none.
            if (auto id = author.userId()) info["userId"] = *id;
            base::NotificationCenter::defaultCenter().post(kQVSUpdatedObjectNotification, nullptr,
                                                           base::Value(std::move(info)));
        }));
}

void QVSPhotoDetailViewControllerIpad::onLikeButton() {
    // A first tap finds both values false, selects the button and sends the like. A second tap
    // before the store has changed finds selected true but liked false: it turns the button back
    // and sends nothing.
    bool selected = likeButton_->isSelected();
    QVSPhoto shown = photo();
    bool liked = shown.hasLiked();
    likeButton_->setSelected(!selected);
    // The screen and the store disagree while a request runs: its refetch settles it.
    if (selected != liked) return;
    // Used after a like and after an unlike. The error is not looked at, because the refetch sets
    // the button from the store in either case.
    auto refetch = base::bindWeak(
        this, [shown](QVSPhotoDetailViewControllerIpad& s, const std::optional<base::Error>&) {
            s.refetchAfterLike(shown);
        });
    if (liked) return shown.postUnlikeWithHandler(refetch);
    playLikeAnimation();
    shown.postLikeWithHandler([shown, refetch](const std::optional<base::Error>& error) {
        if (auto facebook = QVFacebook::defaultFacebook())
            QVFacebookSocial::publishLikeWithPhotoId(*facebook, std::to_string(shown.photoId()),
                                                     shown.user().name(), false);
        if (auto tracker = QVSAppManager::manager()->tracker()) tracker->trackLike();
        refetch(error);
    });
}

void QVSPhotoDetailViewControllerIpad::refetchAfterLike(const QVSPhoto& photo) {
    QVSPhoto fetched = photo;
    fetched.getPhotoInfoWithCompletion(
        base::bindWeak(this, [id = photo.photoId()](QVSPhotoDetailViewControllerIpad& s) {
            // Corrects the button and the count; the list itself is reloaded only while the likes
            // tab is open.
            s.updateUserView();
            if (s.likesSelected()) s.reload();
            base::Dictionary info{{kQVSUpdatedObjectTypeKey, "photo-like"}, {"photoId", id}};
            base::NotificationCenter::defaultCenter().post(kQVSUpdatedObjectNotification, &s,
                                                           base::Value(std::move(info)));
        }));
}

void QVSPhotoDetailViewControllerIpad::playLikeAnimation() {
    auto cover = std::make_shared<ui::ImageView>(gfx::Image::named(kLikeCoverImage));
    cover->setAccessibilityLabel("likeCover");
    cover->setCenter(photosView()->frame().center());
    cover->setAlpha(0);
    cover->setHidden(false);
    view()->addSubview(cover);
    // Fades the cover in, then out, then removes it, each step started by the end of the one
    // before. The completions hold it weakly, so the chain stops if the cover has already gone
    // with its screen.
    ui::View::animate(
        kLikeCoverIn, [cover] { cover->setAlpha(1); },
        base::bindWeak(std::weak_ptr(cover), [](ui::ImageView& shown) {
            ui::View::animate(
                kLikeCoverOut, [&shown] { shown.setAlpha(0); },
                base::bindWeak(base::weakFrom(&shown), [](ui::ImageView& gone) {
                    gone.setHidden(true);
                    gone.removeFromSuperview();
                }));
        }));
}

void QVSPhotoDetailViewControllerIpad::onReportButton() {
    // Keeps a second tap from opening another sheet; any choice but the destructive one enables
    // the button again.
    reportButton_->setEnabled(false);
    // One's own photo offers deletion and another's offers a report, both in the sheet's
    // destructive place, which `clickedButtonAtIndex` tests for.
    bool own = photo().user().isCurrentUser();
    reportSheet_ = std::make_shared<ui::ActionSheet>(
        "", std::static_pointer_cast<ui::ActionSheetDelegate>(base::sharedFrom(this)),
        localizedStringWithKey("_loc:ButtonCancel"),
        localizedStringWithKey(own ? "_loc:ButtonDeletePhoto" : "_loc:ButtonReport"),
        std::vector<std::string>{});
    reportSheet_->showInView(view());
}

void QVSPhotoDetailViewControllerIpad::willPresentActionSheet(ui::ActionSheet& sheet) {
    for (const auto& button : sheet.buttonViews()) {
        // The colour is set for each state, or a pressed button could fall back to another one.
        for (unsigned state :
             {ui::ControlState::Normal, ui::ControlState::Highlighted, ui::ControlState::Selected})
            button->setTitleColor(gfx::Color::black(), state);
        button->setBackgroundColor(gfx::Color::clear());
    }
}

void QVSPhotoDetailViewControllerIpad::clickedButtonAtIndex(ui::ActionSheet& sheet, int index) {
    reportSheet_.reset();
    if (index != sheet.destructiveButtonIndex()) return reportButton_->setEnabled(true);
    // Hidden while the request runs; a failure of either request brings it back, enabled.
    reportButton_->setHidden(true);
    if (photo().user().isCurrentUser())
        deletePhoto();
    else
        reportPhoto();
}

void QVSPhotoDetailViewControllerIpad::deletePhoto() {
    QVSPhoto shown = photo();
    shown.deletePhotoWithHandler(base::bindWeak(
        this,
        [shown](QVSPhotoDetailViewControllerIpad& s, const std::optional<base::Error>& error) {
            if (error) {
                s.reportButton_->setHidden(false);
                s.reportButton_->setEnabled(true);
                return;
            }
            // The photo captured at the tap is removed, not the one on show, as the user may have
            // paged on. The call announces the removal and closes the screen if no photo is left.
            s.processDeletedPhoto(shown);
        }));
}

void QVSPhotoDetailViewControllerIpad::reportPhoto() {
    // The complaint is recorded on this device once the server took it.
    photo().postComplaintWithHandler(base::bindWeak(
        this, [](QVSPhotoDetailViewControllerIpad& s, const std::optional<base::Error>& error) {
            // After a failure the button returns, so the report can be tried again.
            if (error) {
                s.reportButton_->setHidden(false);
                s.reportButton_->setEnabled(true);
                return;
            }
            // An accepted report closes the whole screen, not just the photo's page.
            s.dismissViewControllerAnimated(true);
        }));
}

void QVSPhotoDetailViewControllerIpad::updatedObject(const base::Notification& note) {
    if (note.userInfo[kQVSUpdatedObjectTypeKey].stringValue() != kPhotoCommentType) return;
    int64_t id = note.userInfo["photoId"].intValue();
    // A comment on another photo changes nothing in this panel.
    if (id != photo().photoId()) return;
    QVSPhoto shown = photo();
    shown.getPhotoInfoWithCompletion(
        base::bindWeak(this, [id](QVSPhotoDetailViewControllerIpad& s) {
            // Checked a second time, because the user may have turned the page while the request
            // ran.
            if (s.photo().photoId() == id) s.updateUserView();
        }));
}
