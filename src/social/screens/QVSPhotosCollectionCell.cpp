/*
 * Shows one photo in several styles: 1 is the bare picture, 2 a square with a bar over its lower
 * edge, 3 and 4 long pages with a header, buttons and a likers line. The style decides which views
 * are placed and which layout runs, so it is set before the photo. setPhoto then fills the texts
 * and starts the picture loads, and a later layout pass gives the views their places. Answers that
 * arrive late are checked against photo_ or its owner, because a cell may be showing something
 * else by then. Taps go to the delegate or start requests whose results return through a
 * notification.
 */
#include "social/screens/QVSPhotosCollectionCell.h"

#include <cmath>
#include <string>
#include <utility>

#include "platform/base/Bundle.h"
#include "platform/base/Files.h"
#include "platform/base/Format.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Stylesheet.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "qv/QVFacebook.h"
#include "qv/UIViewAdditions.h"
#include "social/core/QVFacebookSocial.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSComplaint.h"
#include "social/core/QVSLocalizer.h"
#include "social/core/QVSSocialImage.h"
#include "social/core/QVSSocialString.h"
#include "social/core/QVSTracker.h"
#include "social/core/QVSocialConfiguration.h"
#include "social/frame/QVSStyleRenderer.h"
#include "social/screens/QVSUserView.h"

namespace {

const gfx::Color kCellGrey(221 / 255.0, 221 / 255.0, 221 / 255.0, 1);
const gfx::Color kBarWhite(241 / 255.0, 241 / 255.0, 241 / 255.0, 0.9);
const gfx::Color kCellSeparatorWhite(229 / 255.0, 229 / 255.0, 229 / 255.0, 1);

std::string cellText(const std::string& key) {
    return QVSLocalizer::localizer()->localizedStringWithKey(key);
}

void styleView(ui::View& view, const std::string& styleClass) {
    view.setStyleClass(styleClass);
    ui::Stylesheet::shared().apply(view, styleClass);
}

// One device pixel in points: 0.5 at scale 2. The lower bound of 1 keeps a scale of 0 from
// dividing by zero.
double cellPixel() {
    return 1 / std::max(1.0, ui::Device::current().scale());
}

// A touch a recogniser takes still began in the cell: the delegate hears of it first (a button
// keeps its touches to itself).
ui::GestureRecognizer::Action touchThen(QVSPhotosCollectionCell* cell,
                                        void (QVSPhotosCollectionCell::*action)()) {
    return base::bindWeak(cell, [action](QVSPhotosCollectionCell& c, ui::GestureRecognizer&) {
        c.touchesBegan();
        (c.*action)();
    });
}

// The handler holds the cell weakly, so a button owned by the cell does not keep it alive.
// sharedFrom needs a cell that a shared_ptr already owns, hence the calls from build and not from
// the constructor.
std::shared_ptr<ui::Button> actionButton(QVSPhotosCollectionCell* cell,
                                         void (QVSPhotosCollectionCell::*action)()) {
    auto button = ui::Button::create(ui::Button::Type::Custom);
    button->addTarget(base::sharedFrom(cell),
                      base::bindWeak(cell, [action](QVSPhotosCollectionCell& c) { (c.*action)(); }),
                      ui::ControlEvent::TouchUpInside);
    return button;
}

}  // namespace

// Construction takes two steps because build hands out shared and weak references to the cell,
// which do not exist while the constructor runs. A cell made without build has no subviews, and
// the other methods would dereference null.
std::shared_ptr<QVSPhotosCollectionCell> QVSPhotosCollectionCell::create(gfx::Rect frame) {
    auto cell = std::make_shared<QVSPhotosCollectionCell>(frame);
    cell->build();
    return cell;
}

QVSPhotosCollectionCell::QVSPhotosCollectionCell(gfx::Rect frame) : ui::CollectionViewCell(frame) {}

void QVSPhotosCollectionCell::build() {
    auto content = contentView();
    headerView_ = std::make_shared<ui::View>();
    content->addSubview(headerView_);

    photoView_ = std::make_shared<ui::ImageView>();
    photoView_->setUserInteractionEnabled(true);
    photoView_->setContentMode(ui::ContentMode::ScaleAspectFit);
    // Both recognisers sit on the picture, and the handlers divide the styles between them:
    // onPhotoTap returns at once for long pages, onPhotoDoubleTap for the rest. A double tap
    // therefore cannot both open the photo and like it.
    auto single = std::make_shared<ui::TapGestureRecognizer>();
    single->addTarget(weak_from_this(), touchThen(this, &QVSPhotosCollectionCell::onPhotoTap));
    single->setCancelsTouchesInView(false);
    photoView_->addGestureRecognizer(single);
    auto twice = std::make_shared<ui::TapGestureRecognizer>();
    twice->setNumberOfTapsRequired(2);
    twice->addTarget(weak_from_this(), touchThen(this, &QVSPhotosCollectionCell::onPhotoDoubleTap));
    photoView_->addGestureRecognizer(twice);
    content->addSubview(photoView_);

    bottomView_ = std::make_shared<ui::View>();
    content->addSubview(bottomView_);
    // The button row, the labels, the avatar and the summary lists get no parent here. applyStyle
    // places them in the header or the bottom view, depending on the style.
    buttonsView_ = std::make_shared<ui::View>();

    likeButton_ = actionButton(this, &QVSPhotosCollectionCell::onLikeButton);
    commentButton_ = actionButton(this, &QVSPhotosCollectionCell::onCommentButton);
    moreButton_ = actionButton(this, &QVSPhotosCollectionCell::onMoreButton);
    appButton_ = actionButton(this, &QVSPhotosCollectionCell::onAppButton);
    likeButton_->setAccessibilityLabel("like");
    commentButton_->setAccessibilityLabel("comment");
    moreButton_->setAccessibilityLabel("more");
    appButton_->setAccessibilityLabel("app");
    for (const auto& b : {likeButton_, commentButton_, moreButton_, appButton_})
        buttonsView_->addSubview(b);

    auto self = base::sharedFrom(this);
    shortLikersList_ = QVSShortUsersList::create(kSummaryStyle, kSummaryLinkStyle);
    shortLikersList_->setDelegate(self);
    shortCommentsList_ = QVSShortUsersList::create(kSummaryStyle, kSummaryLinkStyle);
    shortCommentsList_->setDelegate(self);
    likersImage_ = QVSStyleRenderer::buildImageViewWithClass("photosCell-likersImage");
    commentsImage_ = QVSStyleRenderer::buildImageViewWithClass("photosCell-commentsImage");

    followButton_ = actionButton(this, &QVSPhotosCollectionCell::onFollowButton);
    followButton_->setTitle(cellText("_loc:ButtonFollow"), ui::ControlState::Normal);
    followButton_->setTitle(cellText("_loc:ButtonUnfollow"), ui::ControlState::Selected);

    avatarView_ = std::make_shared<ui::ImageView>();
    nameLabel_ = std::make_shared<ui::Label>();
    timeLabel_ = std::make_shared<ui::Label>();

    separator_ = std::make_shared<ui::View>();
    separator_->setBackgroundColor(kCellSeparatorWhite);
    separator_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth);

    // The observer is bound weakly, so the registration alone does not keep the cell alive.
    updated_ = base::NotificationCenter::defaultCenter().addObserver(
        kQVSUpdatedObjectNotification,
        base::bindWeak(this, &QVSPhotosCollectionCell::updatedObject));
}

// Styles -------------------------------------------------------------------------------------

void QVSPhotosCollectionCell::place(const std::shared_ptr<ui::View>& view,
                                    const std::shared_ptr<ui::View>& parent) {
    // A view already in the right parent is left as it is; one that belongs elsewhere moves over.
    if (view->superview() != parent) parent->addSubview(view);
}

void QVSPhotosCollectionCell::setCellStyle(int style) {
    // The early return does more than save work: applyStyle adds a new tap recogniser on each run
    // for the styles with a bar or header, so repeating it for the same style would make one tap
    // report twice.
    if (style == cellStyle_) return;
    cellStyle_ = style;
    applyStyle();
    setNeedsLayout();
}

// Places the views a style needs and applies its style classes, which come before the sizes are
// read: the layout methods mostly move views and keep the width and height they got here. Style 1
// needs neither header nor bottom view and hides both. Changing the style does not refill texts;
// that is the work of setPhoto and updatePhotoInfo.
void QVSPhotosCollectionCell::applyStyle() {
    if (cellStyle_ == 1) {
        headerView_->setHidden(true);
        bottomView_->setHidden(true);
        setBackgroundColor(kCellGrey);
    } else if (cellStyle_ == 2) {
        headerView_->setHidden(true);
        bottomView_->setHidden(false);
        for (const auto& v : std::vector<std::shared_ptr<ui::View>>{buttonsView_, avatarView_,
                                                                    nameLabel_, timeLabel_})
            place(v, bottomView_);
        styleView(*commentButton_, "photosCell-commentButtonPad");
        styleView(*likeButton_, "photosCell-likeButtonPad");
        styleView(*nameLabel_, "photosCell-nameLabelPad");
        styleView(*timeLabel_, "photosCell-timeLabelPad");
        setBackgroundColor(kCellGrey);
        moreButton_->setHidden(true);
        appButton_->setHidden(true);
        bottomView_->setBackgroundColor(kBarWhite);
        // The layout reads this size back to centre the avatar and to start the labels beside it,
        // so it has to be set before the first layout.
        avatarView_->setFrame({0, 0, 34, 34});
        bottomTap_ = std::make_shared<ui::TapGestureRecognizer>();
        bottomTap_->addTarget(weak_from_this(),
                              touchThen(this, &QVSPhotosCollectionCell::onUserSelected));
        bottomView_->addGestureRecognizer(bottomTap_);
    } else if (isLong()) {
        headerView_->setHidden(false);
        bottomView_->setHidden(false);
        for (const auto& v :
             std::vector<std::shared_ptr<ui::View>>{avatarView_, nameLabel_, timeLabel_})
            place(v, headerView_);
        // The follow button belongs to style 4 alone, the comments summary to style 3 alone.
        if (cellStyle_ == 4) place(followButton_, headerView_);
        place(buttonsView_, bottomView_);
        place(likersImage_, bottomView_);
        place(shortLikersList_->view(), bottomView_);
        if (cellStyle_ == 3) {
            place(commentsImage_, bottomView_);
            place(shortCommentsList_->view(), bottomView_);
        }
        styleView(*likeButton_, "photosCell-likeButton");
        styleView(*commentButton_, "photosCell-commentButton");
        // Remembered straight after styling, because layoutLongStyle may widen the button. Reading
        // the frame later would take a widened button for the styled minimum, and it could not
        // shrink back for a shorter title.
        commentButtonWidth_ = commentButton_->frame().width();
        styleView(*moreButton_, "photosCell-moreButton");
        styleView(*nameLabel_, "photosCell-nameLabel");
        styleView(*timeLabel_, "photosCell-timeLabel");
        if (cellStyle_ == 4) styleView(*followButton_, "photosCell-followButton");
        avatarView_->setFrame({0, 0, 34, 34});
        // The width of 100 is provisional. The separator starts equally wide and has a flexible
        // width, so it stretches along when layoutLongStyle widens the row to the cell. Its y puts
        // it on the last device pixel of the row: 39.5 for a row 40 high at scale 2.
        buttonsView_->setFrame({0, 0, 100, likeButton_->frame().height()});
        separator_->setFrame({0, buttonsView_->frame().height() - cellPixel(),
                              buttonsView_->frame().width(), cellPixel()});
        place(separator_, buttonsView_);
        headerTap_ = std::make_shared<ui::TapGestureRecognizer>();
        headerTap_->addTarget(weak_from_this(),
                              touchThen(this, &QVSPhotosCollectionCell::onUserSelected));
        // In style 4 a recognised header tap cancels the touch for the views below it; in style 3
        // the touch still reaches them.
        headerTap_->setCancelsTouchesInView(cellStyle_ == 4);
        headerView_->addGestureRecognizer(headerTap_);
    }
}

// Layout -------------------------------------------------------------------------------------

void QVSPhotosCollectionCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    if (isLong())
        layoutLongStyle();
    else if (cellStyle_ == 2)
        layoutIpadFeedStyle();
    else if (cellStyle_ == 1)
        layoutThumbStyle();
    // A picture that arrived while the photo view had no size waits in unplacedPicture_ and starts
    // loading here, once the layout has given it one. exchange empties the field before the load
    // begins, so a further layout pass does not start it again.
    if (!unplacedPicture_.empty() && !photoView_->frame().isEmpty())
        loadPhotoPicture(std::exchange(unplacedPicture_, {}));
}

// Runs the layout directly instead of waiting for a flagged pass, so the result fits the present
// texts and width. On a long page 320 wide, the header takes 45 and the square photo 320; with a
// button row of 40, a gap of 5 and a likers line of 20 the bottom view is 65 high, and the result
// is 430. The cell's own height plays no part there.
double QVSPhotosCollectionCell::optimalHeight() {
    layoutSubviews();
    return bottomView_->frame().maxY();
}

void QVSPhotosCollectionCell::layoutThumbStyle() {
    gfx::Rect b = bounds();
    photoView_->setFrame({0, 0, b.width(), b.height()});
    // A bottom view of height 0 at the lower edge makes optimalHeight return the cell's own
    // height.
    bottomView_->setFrame({0, photoView_->frame().maxY(), b.width(), 0});
}

void QVSPhotosCollectionCell::layoutIpadFeedStyle() {
    double w = bounds().width();
    // The bar lies over the photo rather than below it: at width 300 the photo is 300 high, the
    // bar covers 260 to 300, and optimalHeight gives 300.
    photoView_->setFrame({0, 0, w, w});
    bottomView_->setFrame({0, w - 40, w, 40});
    double buttonsWidth = likeButton_->frame().width() + commentButton_->frame().width();
    double barHeight = bottomView_->frame().height();
    buttonsView_->setFrame({w - buttonsWidth, 0, buttonsWidth, barHeight});
    likeButton_->setFrame({{0, 0}, likeButton_->frame().size});
    commentButton_->setFrame({{likeButton_->frame().maxX(), 0}, commentButton_->frame().size});
    // In a bar 40 high, the avatar of 34 sits 3 points from the top; the cast to int keeps it on a
    // whole point.
    avatarView_->setFrame({{10, double(int(barHeight - avatarView_->frame().height()) / 2)},
                           avatarView_->frame().size});
    double x = avatarView_->frame().maxX() + 10;
    double width = buttonsView_->frame().x() - x - 2;
    // The label first gets the whole room between avatar and buttons, then adjustFrameSize sets
    // its size, and the second setFrame moves it without changing that size. Subtracting the
    // ascender brings the baseline of the name to the middle of the bar, with the time starting
    // just below. The time label and the long layout go through the same steps.
    nameLabel_->setFrame({x, 0, width, 20});
    UIViewAdditions::adjustFrameSize(*nameLabel_);
    nameLabel_->setFrame({{x, double(int(barHeight * 0.5 - nameLabel_->font().ascender()))},
                          nameLabel_->frame().size});
    timeLabel_->setFrame({x, 0, width, 20});
    UIViewAdditions::adjustFrameSize(*timeLabel_);
    timeLabel_->setFrame(
        {{x, double(int(barHeight) / 2) + 1 + cellPixel()}, timeLabel_->frame().size});
}

// Works from top to bottom, since later frames build on earlier ones: the labels need the follow
// button's x, the follow button's y needs the name label, and the bottom view's height is known
// only after the summaries have been measured. Just the width of the cell is read, which lets a
// measuring cell have whatever height it likes.
void QVSPhotosCollectionCell::layoutLongStyle() {
    double w = bounds().width();
    double scale = std::max(1.0, ui::Device::current().scale());
    headerView_->setFrame({0, 0, w, 45});
    double headerHeight = headerView_->frame().height();
    avatarView_->setFrame({{10, double(int((headerHeight - avatarView_->frame().height()) * 0.5))},
                           avatarView_->frame().size});
    followButton_->setFrame(
        {{w - followButton_->frame().width() - 10, 0}, followButton_->frame().size});
    double x = avatarView_->frame().maxX() + 10;
    // In style 4 the names stop short of the follow button. At width 320 with a button 80 wide,
    // its x is 230 and the labels start at 54, which leaves 174; in style 3 they get 264.
    double rightEdge = cellStyle_ == 4 ? followButton_->frame().x() : w;
    double width = rightEdge - x - 2;
    nameLabel_->setFrame({x, 0, width, 20});
    UIViewAdditions::adjustFrameSize(*nameLabel_);
    nameLabel_->setFrame(
        {{x, headerHeight / 2 - nameLabel_->frame().height()}, nameLabel_->frame().size});
    if (cellStyle_ == 4) {
        auto title = followButton_->titleLabel();
        // Brings the baseline of the button's title level with that of the name, rounded up to a
        // device pixel. At scale 2, with ascenders of 13.3 and 12 and the title 5 points down in
        // the button, the offset is -3.7; doubled and rounded up that is -7, so the button sits
        // 3.5 above the top of the name label.
        double y = std::ceil(float(scale * (nameLabel_->font().ascender() -
                                            title->font().ascender() - title->frame().y()))) /
                       scale +
                   nameLabel_->frame().y();
        followButton_->setFrame({{followButton_->frame().x(), y}, followButton_->frame().size});
    }
    timeLabel_->setFrame({x, 0, width, 20});
    UIViewAdditions::adjustFrameSize(*timeLabel_);
    timeLabel_->setFrame({{x, double(int(headerHeight) / 2)}, timeLabel_->frame().size});

    photoView_->setFrame({0, headerView_->frame().maxY(), w, w});
    buttonsView_->setFrame({0, 0, w, buttonsView_->frame().height()});
    likeButton_->setFrame({{70, 0}, likeButton_->frame().size});
    // A longer translation widens the comment button, as far as the more button.
    const double moreX = buttonsView_->frame().width() - moreButton_->frame().width();
    // If the more button starts at 270 and the like button ends at 150, the room is 120: a title
    // needing 140 gets 120, one needing 100 gets 100, and one needing 60 gets the styled width,
    // say 80. The styled width also wins when the room is smaller than that.
    const double commentWidth = std::max(
        commentButtonWidth_,
        std::min(commentButton_->widthFittingTitle(), moreX - likeButton_->frame().maxX()));
    commentButton_->setFrame(
        {{likeButton_->frame().maxX(), 0}, {commentWidth, commentButton_->frame().height()}});
    moreButton_->setFrame({{moreX, 0}, moreButton_->frame().size});
    appButton_->setFrame({10, 5, 25, 25});

    auto likers = shortLikersList_->view();
    // The 400 is room to measure in; adjustFrame then sets the height that is used below.
    likers->setFrame({25, buttonsView_->frame().maxY() + 5, w - 25 - 5, 400});
    shortLikersList_->adjustFrame();
    // Puts the lower edge of the icon on the baseline of the first line of text, rounded up to a
    // whole point.
    likersImage_->setFrame({{8, std::ceil(float(likers->frame().y() + likers->font().ascender() -
                                                likersImage_->frame().height()))},
                            likersImage_->frame().size});
    // Runs as the lower edge of the content so far, in the coordinates of the bottom view. It
    // becomes that view's height at the end, so a summary added below must move it on as well.
    double bottom = likers->frame().maxY();
    if (cellStyle_ == 3) {
        auto comments = shortCommentsList_->view();
        if (comments->isHidden()) {
            // A hidden summary adds no height.
            comments->setFrame({25, bottom, w - 25 - 5, 0});
        } else {
            comments->setFrame({25, bottom + 5, w - 25 - 5, 400});
            shortCommentsList_->adjustFrame();
        }
        commentsImage_->setFrame(
            {{8, std::ceil(float(comments->frame().y() + comments->font().ascender() -
                                 commentsImage_->frame().height()))},
             commentsImage_->frame().size});
        bottom = comments->frame().maxY();
    }
    bottomView_->setFrame({0, photoView_->frame().maxY(), w, bottom});
}

// The photo ----------------------------------------------------------------------------------

void QVSPhotosCollectionCell::didMoveToSuperview() {
    ui::CollectionViewCell::didMoveToSuperview();
    // Having a superview counts as being on screen, even for a cell scrolled out of sight. Both
    // loaders are told, so the picture and the avatar follow the same state.
    const bool onScreen = superview() != nullptr;
    photoLoad_.setOnScreen(onScreen);
    avatarLoad_.setOnScreen(onScreen);
}

QVSUser QVSPhotosCollectionCell::owner() const {
    return photo_.user();
}

// Setting the photo already shown does nothing, which spares its picture a reload; to show changed
// likes or comments, call updatePhotoInfo. For a new photo, photo_ is replaced first because the
// loads below capture it. The old loads are then cancelled and the waiting path cleared, or the
// next layout could put the previous picture into this cell.
void QVSPhotosCollectionCell::setPhoto(const QVSPhoto& photo) {
    if (photo_ && photo == photo_) return;
    photo_ = photo;
    photoLoad_.cancel();
    unplacedPicture_.clear();
    avatarLoad_.cancel();
    photoView_->setImage(nullptr);
    // Names the picture for the terminal and the test driver, as the home strip names its own.
    photoView_->setAccessibilityLabel(photo_ ? "Photo " + std::to_string(photo_.photoId()) : "");
    QVSImage image = photo_.feedImage();
    if (image && !image.url().empty()) setImage(image);
    // Style 1 shows no person, so its avatar and labels are not filled. A cell given another style
    // afterwards would lack them, which is why the style comes before the photo.
    if (cellStyle_ != 1) {
        avatarView_->setImage(owner() ? QVSUserView::missingPicture() : nullptr);
        updateUserView();
    }
    updatePhotoInfo();
    setNeedsLayout();
}

void QVSPhotosCollectionCell::setImage(QVSImage image) {
    // A cell with hideImages_ is used for measuring and needs no picture: the photo's place is a
    // square of the cell's width whatever it shows.
    if (hideImages_) return;
    if (auto path = image.localImagePath()) return showImage(*path);
    QVSPhoto shown = photo_;
    // Without a local file the image is fetched first, and its path is asked for again when the
    // fetch ends. An error, or a cell that has moved on to another photo, leaves the picture as it
    // is.
    image.loadImageWithCompletion(base::bindWeak(
        this,
        [shown, image](QVSPhotosCollectionCell& cell, const std::optional<base::Error>& error) {
            if (error || !(cell.photo_ == shown)) return;
            if (auto path = image.localImagePath()) cell.showImage(*path);
        }));
}

void QVSPhotosCollectionCell::showImage(const std::string& path) {
    // The loader is given the size of the photo view, so pending layout has to be done before the
    // frame is read.
    layoutIfNeeded();
    // A list sets the photo of a new cell before it gives the cell its size.
    if (photoView_->frame().isEmpty()) {
        unplacedPicture_ = path;
        return;
    }
    loadPhotoPicture(path);
}

void QVSPhotosCollectionCell::loadPhotoPicture(const std::string& path) {
    QVSPhoto shown = photo_;
    photoLoad_.start(
        path, photoView_->frame().size, false,
        base::bindWeak(
            this, [shown](QVSPhotosCollectionCell& cell, std::shared_ptr<gfx::Image> image) {
                // A reused cell drops a late picture of its previous photo.
                if (!(cell.photo_ == shown)) return;
                cell.photoView_->setImage(std::move(image));
                // The fade from 0.1 to full belongs to style 2; in the other styles the picture
                // appears at once.
                if (cell.cellStyle_ != 2) return;
                cell.photoView_->setAlpha(0.1);
                ui::View::animate(
                    0.15, base::bindWeak(cell.photoView_, [](ui::View& v) { v.setAlpha(1); }));
            }));
}

void QVSPhotosCollectionCell::showAvatar(const std::string& path) {
    layoutIfNeeded();
    QVSUser shown = owner();
    avatarLoad_.start(path, avatarView_->frame().size, true,
                      base::bindWeak(this, [shown](QVSPhotosCollectionCell& cell,
                                                   std::shared_ptr<gfx::Image> image) {
                          // Compares the owner, not the photo: if the cell now shows another photo
                          // of the same person, the avatar is still right.
                          if (cell.owner() == shown) cell.avatarView_->setImage(std::move(image));
                      }));
}

// Name and time are set at once, and the avatar follows when its file is there. A measuring cell
// stops after the texts, as does a photo without an owner.
void QVSPhotosCollectionCell::updateUserView() {
    setNeedsLayout();
    QVSUser user = owner();
    nameLabel_->setText(user.name());
    timeLabel_->setText(QVSSocialString::timeElapsedString(
        photo_.object() ? photo_.object()->value("createdAt") : base::Value()));
    if (hideImages_ || !user) return;
    if (auto path = user.localPicturePath()) return showAvatar(*path);
    user.loadPictureWithCompletion(base::bindWeak(
        this, [user](QVSPhotosCollectionCell& cell, const std::optional<base::Error>& error) {
            if (error || !(cell.owner() == user)) return;
            if (auto path = user.localPicturePath()) cell.showAvatar(*path);
        }));
}

// Rereads the photo's present state into the views without touching the picture. setPhoto calls it
// for a new photo, updatedObject after a refetch. Setting the like button from hasLiked also ends
// the waiting state that onLikeButton recognises by the two being different.
void QVSPhotosCollectionCell::updatePhotoInfo() {
    likeButton_->setSelected(photo_.hasLiked());
    // A measuring cell skips what never changes a height: the follow button, the more button
    // and the icon (each a store or file look-up).
    if (!hideImages_) updateFollowButton();
    updateLabels();
    if (isLong()) {
        if (!hideImages_) updateAppIcon();
        updateLikers();
    }
    setNeedsLayout();
}

// While the person is followed, the normal and the selected title both read as unfollow, so the
// text does not depend on which state the button draws.
void QVSPhotosCollectionCell::applyFollowState(bool following) {
    followButton_->setSelected(following);
    styleView(*followButton_, following ? kFollowingStyle : kFollowStyle);
    followButton_->setTitle(cellText(following ? "_loc:ButtonUnfollow" : "_loc:ButtonFollow"),
                            ui::ControlState::Normal);
}

void QVSPhotosCollectionCell::updateFollowButton() {
    QVSUser user = owner();
    // There is nobody to follow without an owner, and one cannot follow oneself, so the button
    // goes away in both cases.
    if (!user || user.isCurrentUser()) {
        followButton_->setHidden(true);
        return;
    }
    followButton_->setHidden(false);
    // isFollow has three outcomes: yes, no and not known yet. While it is unknown the button stays
    // hidden rather than offering a guess, and the user's info is fetched. The completion ignores
    // the error and looks at isFollow again: if the fetch brought no answer, the button remains
    // hidden.
    if (auto following = user.isFollow()) return applyFollowState(*following);
    followButton_->setHidden(true);
    user.getUserInfoWithCompletion(base::bindWeak(
        this, [user](QVSPhotosCollectionCell& cell, const std::optional<base::Error>&) {
            auto following = user.isFollow();
            if (!following || !(cell.owner() == user)) return;
            cell.followButton_->setHidden(false);
            cell.applyFollowState(*following);
        }));
}

void QVSPhotosCollectionCell::updateLabels() {
    if (isLong()) {
        commentButton_->setTitle(cellText("_loc:ButtonComment"), ui::ControlState::Normal);
        likeButton_->setTitle(cellText("_loc:ButtonLike"), ui::ControlState::Normal);
        if (!hideImages_) {
            // The more button is hidden if a complaint about the photo is on record and the
            // owner's email is empty. Otherwise it is shown again, which matters when the cell was
            // hiding it for an earlier photo.
            bool reported =
                photo_ && QVSComplaint::complaintWithPhoto(photo_) && owner().email().empty();
            moreButton_->setHidden(reported);
        }
    } else if (cellStyle_ == 2) {
        commentButton_->setTitle(std::to_string(photo_.commentCount()), ui::ControlState::Normal);
        // Style 2 shows counts instead of words. The like count is set for both states, so the
        // number stays when the button becomes selected.
        std::string likes = std::to_string(photo_.likeCount());
        likeButton_->setTitle(likes, ui::ControlState::Normal);
        likeButton_->setTitle(likes, ui::ControlState::Selected);
    }
}

void QVSPhotosCollectionCell::updateAppIcon() {
    // A path can be known before the file is there, so both are checked. Without a path there is
    // nothing to fetch; with a path but no file, the icon is fetched and the file checked once
    // more before it is read.
    auto path = photo_.localAppIconPath();
    if (path && base::files::exists(*path)) {
        appButton_->setImage(gfx::Image::fromFile(*path), ui::ControlState::Normal);
        return;
    }
    if (!path) return;
    QVSPhoto shown = photo_;
    photo_.loadAppIconWithCompletion(base::bindWeak(
        this, [shown](QVSPhotosCollectionCell& cell, const std::optional<base::Error>& error) {
            if (error || !(cell.photo_ == shown)) return;
            auto path = shown.localAppIconPath();
            if (path && base::files::exists(*path))
                cell.appButton_->setImage(gfx::Image::fromFile(*path), ui::ControlState::Normal);
        }));
}

// Fills the two summaries. If the photo has more likes than the short list holds, a single line
// with the count takes the place of the names and opens the likers as a link; otherwise the names
// are listed, or nothing at 0 likes. The link style is set in both branches because the list is
// reused: after a photo with a count line, names would otherwise keep that line's style.
void QVSPhotosCollectionCell::updateLikers() {
    int64_t likeCount = photo_.likeCount();
    likersImage_->setHidden(likeCount == 0);
    if (photo_.hasMoreLikes()) {
        likersImage_->setHidden(false);
        std::string line = base::text::format(cellText("_loc:PhotoLikesCount"),
                                              {base::Value(std::to_string(likeCount))});
        shortLikersList_->setLinkStyle(kLikesCountLinkStyle);
        shortLikersList_->reloadWithString(line);
        shortLikersList_->injectActionUrl(QVSShortUsersList::kShowLikers, line);
    } else {
        shortLikersList_->setLinkStyle(kSummaryLinkStyle);
        shortLikersList_->reloadWithUserActions(likeCount ? photo_.shortLikes()
                                                          : std::vector<store::ObjectPtr>{});
    }
    std::vector<store::ObjectPtr> comments;
    for (const auto& c : photo_.shortComments()) comments.push_back(c.object());
    bool hasComments = !comments.empty();
    // Without comments the list and its icon are hidden, and layoutLongStyle gives the hidden list
    // no height. The line for viewing all comments is appended after the short ones, and the same
    // text is then tied to the action that reaches actionWithSelector.
    shortCommentsList_->reloadWithUserActions(std::move(comments));
    commentsImage_->setHidden(!hasComments);
    shortCommentsList_->view()->setHidden(!hasComments);
    if (hasComments && photo_.hasMoreComments()) {
        std::string line = base::text::format(cellText("_loc:PhotoCommentsViewAll"),
                                              {base::Value(std::to_string(photo_.commentCount()))});
        shortCommentsList_->appendString(line);
        shortCommentsList_->injectActionUrl(QVSShortUsersList::kShowComments, line);
    }
}

// Taps ---------------------------------------------------------------------------------------

bool QVSPhotosCollectionCell::handleTap(gfx::Point) {
    touchesBegan();
    return true;
}

void QVSPhotosCollectionCell::touchesBegan() {
    if (auto d = cellDelegate()) d->cellTouched();
}

void QVSPhotosCollectionCell::onPhotoTap() {
    if (isLong()) return;
    if (auto d = cellDelegate()) d->didSelectPhoto(photo_);
}

// A double tap likes but does not take a like back. With the button unselected and no like stored
// it acts as a tap on the like button; otherwise no request is sent, the button shows as selected
// and the delegate is told.
void QVSPhotosCollectionCell::onPhotoDoubleTap() {
    if (!isLong()) return;
    if (!likeButton_->isSelected() && !photo_.hasLiked()) return onLikeButton();
    likeButton_->setSelected(true);
    if (auto d = cellDelegate()) d->didLikedPhoto(photo_);
}

// The button changes at once, while hasLiked changes with the refetch, so a difference between
// them marks a running request. From not liked, the first tap finds false and false, selects the
// button and posts. A second tap before the refetch finds true and false: it flips the button and
// sends nothing. The refetch then leads to updatePhotoInfo, which sets the button from the stored
// state.
void QVSPhotosCollectionCell::onLikeButton() {
    bool selected = likeButton_->isSelected();
    bool liked = photo_.hasLiked();
    likeButton_->setSelected(!selected);
    if (selected != liked) return;  // a request runs already: wait for its refetch
    QVSPhoto photo = photo_;
    auto weak = base::weakFrom(this);
    // liked holds the state before the tap, so true means that the like was just taken back.
    auto tellDelegate = base::bindWeak(weak, [photo, liked](QVSPhotosCollectionCell& cell) {
        auto d = cell.cellDelegate();
        if (!d) return;
        liked ? d->didUnlikedPhoto(photo) : d->didLikedPhoto(photo);
    });
    // Runs after the refetch, so those who hear of it read fresh counts. The cell is held weakly,
    // and the notification goes out even if it is gone, because other cells may show the same
    // photo.
    auto refetched = [weak, tellDelegate, photo] {
        tellDelegate();
        // The sender is only compared, never called: an expired cell posts as nobody.
        base::NotificationCenter::defaultCenter().post(
            kQVSUpdatedObjectNotification, weak.lock().get(),
            base::Value(base::Dictionary{{kQVSUpdatedObjectTypeKey, "photo-like"},
                                         {"photoId", photo.photoId()}}));
    };
    if (liked) {
        photo.postUnlikeWithHandler([photo, refetched](const std::optional<base::Error>&) mutable {
            photo.getPhotoInfoWithCompletion(refetched);
        });
        return;
    }
    photo.postLikeWithHandler([photo, refetched](const std::optional<base::Error>&) mutable {
        QVSUser user = photo.user();
        // Facebook and the tracker are both optional; a missing one is skipped and the refetch
        // still follows.
        if (auto facebook = QVFacebook::defaultFacebook())
            QVFacebookSocial::publishLikeWithPhotoId(*facebook, std::to_string(photo.photoId()),
                                                     user.name(), false);
        if (auto tracker = QVSAppManager::manager()->tracker()) tracker->trackLike();
        photo.getPhotoInfoWithCompletion(refetched);
    });
}

void QVSPhotosCollectionCell::onFollowButton() {
    QVSUser user = owner();
    // This button follows but does not unfollow: a tap does nothing without an owner or for
    // someone already followed. An unknown state counts as not followed.
    if (!user || user.isFollow().value_or(false)) return;
    // The follow belongs to the person tapped, whatever the cell shows (or whether it is still
    // there) when the server answers: only the button waits for a cell showing that person.
    auto button = base::bindWeak(this, [user](QVSPhotosCollectionCell& cell, bool followed) {
        if (!(cell.owner() == user)) return;
        followed ? cell.applyFollowState(true) : cell.updateFollowButton();
    });
    // Taken out of the cell and held weakly on its own, so the delegate can still hear of the
    // follow after the cell has gone.
    std::weak_ptr<QVSPhotosCollectionCellDelegate> delegate = cellDelegate_;
    user.postFollowWithCompletion(
        [user, button, delegate](const std::optional<base::Error>& error) mutable {
            // A failed follow leaves the button and the user as they were.
            button(!error);
            if (error) return;
            if (auto d = delegate.lock()) d->didFollowUser(user);
            user.setIsFollow(true);
            base::Dictionary info{{kQVSUpdatedObjectTypeKey, "following"}};
            if (auto id = user.userId()) info["userId"] = *id;
            base::NotificationCenter::defaultCenter().post(kQVSUpdatedObjectNotification, nullptr,
                                                           base::Value(std::move(info)));
        });
}

void QVSPhotosCollectionCell::onCommentButton() {
    if (auto d = cellDelegate()) d->didSelectCommentButton(photo_);
}

void QVSPhotosCollectionCell::onMoreButton() {
    bool own = owner().isCurrentUser();
    // The second title depends on whose photo it is: delete for one's own, report for another's.
    // clickedButtonAtIndex makes the same distinction again, so the two have to stay in step.
    moreSheet_ = std::make_shared<ui::ActionSheet>(
        "", base::sharedFrom(this), cellText("_loc:ButtonCancel"),
        cellText(own ? "_loc:ButtonDeletePhoto" : "_loc:ButtonReport"), std::vector<std::string>{});
    moreSheet_->showInView(base::sharedFrom(this));
}

void QVSPhotosCollectionCell::willPresentActionSheet(ui::ActionSheet& sheet) {
    for (const auto& button : sheet.buttonViews()) {
        for (unsigned state :
             {ui::ControlState::Normal, ui::ControlState::Highlighted, ui::ControlState::Selected})
            button->setTitleColor(gfx::Color::black(), state);
        button->setBackgroundColor(gfx::Color::clear());
    }
}

// Cancelling ends at the index check. For the destructive choice the more button disappears while
// the request runs, so it cannot be sent twice from here, and an error brings it back. The photo
// is copied first because photo_ may be replaced before the answer comes.
void QVSPhotosCollectionCell::clickedButtonAtIndex(ui::ActionSheet& sheet, int index) {
    moreSheet_.reset();
    if (index != sheet.destructiveButtonIndex()) return;
    moreButton_->setHidden(true);
    QVSPhoto photo = photo_;
    if (owner().isCurrentUser()) {
        photo.deletePhotoWithHandler(base::bindWeak(
            this, [photo](QVSPhotosCollectionCell& cell, const std::optional<base::Error>& error) {
                if (error) return cell.moreButton_->setHidden(false);
                if (auto d = cell.cellDelegate()) d->didRemovePhoto(photo);
            }));
        return;
    }
    // The report stores its marker once the server took it.
    photo.postComplaintWithHandler(base::bindWeak(
        this, [](QVSPhotosCollectionCell& cell, const std::optional<base::Error>& error) {
            if (error) return cell.moreButton_->setHidden(false);
            // Success does not show the button directly: updateLabels decides from the stored
            // complaint.
            cell.updateLabels();
        }));
}

// Gives no link for an invalid bundle id or for this app's own, as opening a page about the
// running app would lead nowhere new. The id is percent-encoded before it goes into the address.
// onAppButton does nothing when there is no link.
std::optional<std::string> QVSPhotosCollectionCell::appLinkUrl() const {
    std::string id = photo_.bundleId();
    if (!QVSPhoto::isValidBundleId(id)) return std::nullopt;
    if (id == base::Bundle::main()->bundleIdentifier()) return std::nullopt;
    return base::text::format(kAppLinkFormat, {base::Value(QVSocialConfiguration::socialHost()),
                                               base::Value(base::text::percentEncode(id))});
}

void QVSPhotosCollectionCell::onAppButton() {
    if (auto url = appLinkUrl()) (void)ui::Application::shared().openURL(*url);
}

void QVSPhotosCollectionCell::onUserSelected() {
    if (auto d = cellDelegate()) d->didSelectUser(owner());
}

void QVSPhotosCollectionCell::showLikers() {
    if (auto d = cellDelegate()) d->didSelectLikers(photo_);
}

void QVSPhotosCollectionCell::showComments() {
    if (auto d = cellDelegate()) d->didSelectComments(photo_);
}

void QVSPhotosCollectionCell::shortUserListDidSelectUser(QVSShortUsersList&, const QVSUser& user) {
    if (auto d = cellDelegate()) d->didSelectUser(user);
}

// The names are those that updateLikers tied to its count lines; other names are ignored.
void QVSPhotosCollectionCell::actionWithSelector(const std::string& name) {
    if (name == QVSShortUsersList::kShowLikers) showLikers();
    if (name == QVSShortUsersList::kShowComments) showComments();
}

// Answers likes and comments on the photo shown, from whichever cell they came; other types, such
// as a follow, are ignored. The photo's info is fetched again before the views are updated, and
// the id is compared a second time in the completion because the cell may have been given another
// photo in the meantime.
void QVSPhotosCollectionCell::updatedObject(const base::Notification& notification) {
    std::string type = notification.userInfo[kQVSUpdatedObjectTypeKey].stringValue();
    if (type != "photo-comment" && type != "photo-like") return;
    int64_t id = notification.userInfo["photoId"].intValue();
    if (!photo_ || id != photo_.photoId()) return;
    QVSPhoto photo = photo_;
    photo.getPhotoInfoWithCompletion(base::bindWeak(this, [id](QVSPhotosCollectionCell& cell) {
        if (cell.photo_ && cell.photo_.photoId() == id) cell.updatePhotoInfo();
    }));
}
