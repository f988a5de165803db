/*
 * Shows one notification as a table row: text with tappable names, the elapsed time, an avatar
 * and, unless the row is about a person, a picture at the right. setNotification starts a refill;
 * text and links are ready at once, while pictures may come later through weak callbacks. As the
 * row can be given another notification meanwhile, these compare the user or photo they were
 * started for with the current one. The static text and size functions serve both the height
 * calculation and the row's own layout, so the two must stay in step.
 */
#include "social/screens/QVSNotificationCell.h"

#include <cmath>
#include <string_view>

#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Stylesheet.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "social/core/QVSSocialImage.h"
#include "social/core/QVSSocialString.h"
#include "social/frame/QVSStyleRenderer.h"
#include "social/screens/QVSUserView.h"

namespace {

constexpr double kNotificationSeparatorWhite = 229.0 / 255.0;
constexpr const char* kLinkScheme = "action://";

gfx::TextAttributes attributesOf(const char* styleClass) {
    // The label is never shown; it is built only to read the font and colour that the stylesheet
    // gives the class.
    auto look = QVSStyleRenderer::buildLabelWithClass(styleClass);
    gfx::TextAttributes attributes;
    attributes.font = look->font();
    attributes.foregroundColor = look->textColor();
    return attributes;
}

// The UTF-16 ranges of every occurrence of `part` in `text`.
std::vector<gfx::TextRange> occurrences(std::string_view text, std::string_view part) {
    std::vector<gfx::TextRange> out;
    // An empty part would be found at every position and the search would never move on, so the
    // loop would not end.
    if (part.empty()) return out;
    std::size_t length = base::text::utf16Length(part);
    // The search counts bytes while the ranges count UTF-16 units. In the UTF-8 text "Zoë met Zoë"
    // the second name is found at byte 9, but its range starts at 8 and is 3 long.
    for (std::size_t at = text.find(part); at != std::string_view::npos;
         at = text.find(part, at + part.size()))
        out.push_back({base::text::utf16Length(text.substr(0, at)), length});
    return out;
}

// Styles the first occurrence (font and colour) and the others (font), and links every one to
// the path.
void markUp(QVSNotificationCell::Shown& shown, std::string_view part,
            const gfx::TextAttributes& style, const std::string& path) {
    auto found = occurrences(shown.text.string(), part);
    if (found.empty()) return;
    shown.text.addAttributes(style, found.front());
    // A copy with the font alone, so that later occurrences keep the colour of the surrounding
    // text.
    gfx::TextAttributes font;
    font.font = style.font;
    for (const auto& range : found) {
        shown.text.addAttributes(font, range);
        shown.links.push_back({kLinkScheme + path, range});
    }
}

// These rows hide the right picture and give its room to the text.
bool isPersonType(const std::string& type) {
    return type == "follow" || type == "fb_friend";
}

// These rows get a higher minimum height and a picture that reacts to taps. A type in neither
// group still shows the picture, but a tap on it does nothing.
bool isPhotoType(const std::string& type) {
    return type == "like" || type == "comment";
}

}  // namespace

QVSNotificationCell::Look QVSNotificationCell::Look::fromStylesheet() {
    Look look;
    look.text = attributesOf(kLabelClass);
    look.link = attributesOf(kLinkClass);
    look.action = attributesOf(kActionClass);
    // Only the plain look carries the paragraph style, because shownText lays it over the whole
    // string and the other two looks only over parts.
    gfx::ParagraphStyle paragraph;
    paragraph.lineBreakMode = gfx::LineBreakMode::WordWrap;
    look.text.paragraphStyle = paragraph;
    return look;
}

QVSNotificationCell::QVSNotificationCell(const std::string& reuseIdentifier, gfx::Rect rect)
    : ui::TableViewCell(Style::Default, reuseIdentifier), look_(Look::fromStylesheet()) {
    setFrame(rect);
    ui::Stylesheet::shared().apply(*this, kCellClass);
    avatarView_ =
        std::make_shared<ui::ImageView>(gfx::Rect{kInsetLeft, kInsetTop, kAvatarSide, kAvatarSide});
    avatarView_->setContentMode(ui::ContentMode::ScaleAspectFit);
    avatarView_->setUserInteractionEnabled(true);
    avatarView_->setOutletName("avatarView");
    rightView_ = std::make_shared<ui::ImageView>(
        gfx::Rect{rect.size.width - kAvatarSide - kInsetLeft, kInsetTop, kAvatarSide, kAvatarSide});
    rightView_->setUserInteractionEnabled(true);
    rightView_->setOutletName("rightView");
    timeLabel_ = QVSStyleRenderer::buildLabelWithClass(kTimeLabelClass);
    attributedLabel_ = std::make_shared<ui::AttributedLabel>();
    ui::Stylesheet::shared().apply(*attributedLabel_, kLabelClass);
    attributedLabel_->setLineBreakMode(gfx::LineBreakMode::WordWrap);
    attributedLabel_->setNumberOfLines(0);
    attributedLabel_->setVerticalAlignment(ui::AttributedLabel::VerticalAlignment::Top);
    // The label's link look holds just a font; the colour of a link comes from the attributes that
    // markUp puts into the text.
    gfx::TextAttributes linkLook;
    linkLook.font = look_.link.font;
    attributedLabel_->setLinkAttributes(linkLook);
    attributedLabel_->setOutletName("attributedLabel");
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>>{
             avatarView_, attributedLabel_, timeLabel_, rightView_})
        addSubview(view);
    bottomSeparator_ = std::make_shared<ui::View>();
    bottomSeparator_->setBackgroundColor(gfx::Color::whiteLevel(kNotificationSeparatorWhite));
    addSubview(bottomSeparator_);
}

void QVSNotificationCell::wire() {
    // Taps reach the row through weak bindings, so the row must be shared first.
    if (wired_) return;
    // setNotification calls this each time, so without the flag a reused row would collect
    // recognizers and report one tap several times.
    wired_ = true;
    auto avatarTap = std::make_shared<ui::TapGestureRecognizer>();
    avatarTap->addTarget(weak_from_this(), base::bindWeak(this, [](QVSNotificationCell& cell) {
                             cell.onUserSelected();
                         }));
    avatarView_->addGestureRecognizer(avatarTap);
    auto pictureTap = std::make_shared<ui::TapGestureRecognizer>();
    pictureTap->addTarget(weak_from_this(), base::bindWeak(this, [](QVSNotificationCell& cell) {
                              cell.onRightViewSelected();
                          }));
    rightView_->addGestureRecognizer(pictureTap);
    attributedLabel_->setDelegate(base::sharedFrom(this));
}

QVSUser QVSNotificationCell::user() const {
    auto object = notification_.object();
    // Without an object or a related user, the result wraps null; the tap handlers test it before
    // they tell the delegate.
    return QVSUser(object ? object->related("user") : nullptr);
}

QVSUser QVSNotificationCell::targetUser() const {
    auto object = notification_.object();
    return QVSUser(object ? object->related("targetUser") : nullptr);
}

QVSPhoto QVSNotificationCell::photo() const {
    auto object = notification_.object();
    return QVSPhoto(object ? object->related("photo") : nullptr);
}

void QVSNotificationCell::setNotification(const QVSNotification& notification) {
    wire();
    // Setting the same notification again leaves the row as it is, so its pictures are not loaded
    // and faded in a second time.
    if (notification == notification_) return;
    notification_ = notification;
    update();
}

void QVSNotificationCell::update() {
    // Both pictures are reset before any load starts; otherwise a reused row would show those of
    // its previous notification until the new ones arrive, or for good if none do.
    avatarView_->setImage(user() ? QVSUserView::missingPicture() : nullptr);
    rightView_->setImage(nullptr);
    updateAvatar(user());
    updateLabels();
    updateRightView();
    setNeedsLayout();
}

// MARK: text

QVSNotificationCell::Shown QVSNotificationCell::shownText(const QVSNotification& notification,
                                                          const Look& look) {
    Shown shown{gfx::AttributedString(notification.localizedText(), look.text), {}};
    auto object = notification.object();
    std::vector<std::string> names;
    // The order matters: with both names present, the user becomes link "user/0" and the target
    // "user/1", which the link handler maps back to the same two people. A missing person or an
    // empty name is skipped.
    for (const char* role : {"user", "targetUser"}) {
        auto person = object ? object->related(role) : nullptr;
        if (!person) continue;
        std::string name = person->stringValue("name");
        if (!name.empty()) names.push_back(name);
    }
    for (std::size_t i = 0; i < names.size(); ++i)
        markUp(shown, names[i], look.link, "user/" + std::to_string(i));
    // Adds nothing when the text lacks the phrase, as markUp returns on no match.
    markUp(shown, kFriendAction, look.action, "friendUser");
    return shown;
}

double QVSNotificationCell::textWidth(const std::string& type, double rowWidth) {
    // The same left edge as in layoutSubviews: the avatar's right side plus one inset. A person
    // row keeps 20 free at the right and others 80, so its text is 60 wider.
    double x = kInsetLeft + kAvatarSide + kInsetLeft;
    return rowWidth - x - (isPersonType(type) ? 20 : 80);
}

double QVSNotificationCell::textHeight(const gfx::AttributedString& text, double width) {
    // The 4 is added before the fraction is cut: a text 33.6 high gives 37.
    return std::trunc(
        ui::AttributedLabel::sizeThatFitsAttributedString(text, {width, 0}, 0).height + 4);
}

double QVSNotificationCell::heightForNotification(const QVSNotification& notification,
                                                  double rowWidth, double minimum,
                                                  const Look& look) {
    std::string type = notification.type();
    // Measures the same marked-up text at the same width as the row will use, because the fonts of
    // names and links can change where lines break.
    double height =
        textHeight(shownText(notification, look).text, textWidth(type, rowWidth)) + kBelowText;
    // The photo minimum can only raise the caller's minimum, never lower it; the text height wins
    // if it is larger than both.
    if (isPhotoType(type)) minimum = std::max(minimum, kPhotoRowMinimum);
    return std::max(height, minimum);
}

void QVSNotificationCell::updateLabels() {
    // Cleared first, so that a notification without a numeric creation time doesn't keep the time
    // of the row's previous one.
    timeLabel_->setText({});
    base::Value createdAt =
        notification_.object() ? notification_.object()->value("createdAt") : base::Value();
    if (createdAt.isNumber()) timeLabel_->setText(QVSSocialString::timeElapsedString(createdAt));
    // A new text drops the old links.
    Shown shown = shownText(notification_, look_);
    attributedLabel_->setAttributedText(shown.text);
    for (const auto& link : shown.links) attributedLabel_->addLinkToURL(link.url, link.range);
}

// MARK: pictures

void QVSNotificationCell::updateAvatar(const QVSUser& person) {
    if (person.pictureUrl().empty()) return;
    if (auto path = person.localPicturePath()) {
        showAvatar(*path);
        return;
    }
    person.loadPictureWithCompletion(base::bindWeak(
        this, [person](QVSNotificationCell& cell, const std::optional<base::Error>&) {
            // The row may show someone else by the time the download ends. The error is not looked
            // at; whether a local file now exists decides.
            if (!(cell.user() == person)) return;
            if (auto path = person.localPicturePath()) cell.showAvatar(*path);
        }));
}

void QVSNotificationCell::updateRightView() {
    QVSPhoto shown = photo();
    // Named as the feed names its photos, so that the terminal can tap it.
    rightView_->setAccessibilityLabel(shown ? "Photo " + std::to_string(shown.photoId()) : "");
    if (isPersonType(notification_.type())) {
        // Returns before any picture is asked for, as a hidden view needs none.
        rightView_->setHidden(true);
        return;
    }
    // A reused row may have been hidden by a person notification, so it has to be shown again.
    rightView_->setHidden(false);
    // The frame must be set before the picture is requested, because showImage loads for the
    // view's current size. It also follows the row's present width, which may differ from the one
    // at construction.
    rightView_->setFrame({{bounds().size.width - kPictureSide - kInsetLeft, kInsetTop},
                          {kPictureSide, kPictureSide}});
    if (shown) setQVSImage(shown.thumbImage());
}

void QVSNotificationCell::setQVSImage(QVSImage image) {
    if (!image) return;
    if (auto path = image.localImagePath()) {
        showImage(*path);
        return;
    }
    // The photo is remembered now and compared when the download ends, so a late picture can't
    // land in a row that has moved on to another photo.
    QVSPhoto asked = photo();
    image.loadImageWithCompletion(base::bindWeak(
        this, [asked, image](QVSNotificationCell& cell, const std::optional<base::Error>& error) {
            if (error || !(cell.photo() == asked)) return;
            if (auto path = image.localImagePath()) cell.showImage(*path);
        }));
}

namespace {

void fadeIn(const std::shared_ptr<ui::ImageView>& view, std::shared_ptr<gfx::Image> image) {
    // The view is dimmed before the new picture goes in, so the picture doesn't flash at full
    // strength before the fade of 0.15 seconds.
    view->setAlpha(0.1);
    view->setImage(std::move(image));
    ui::View::animate(0.15, ui::AnimationCurve::Linear, [view] { view->setAlpha(1.0); });
}

}  // namespace

void QVSNotificationCell::showAvatar(const std::string& path) {
    // The user is captured when the load starts and checked again when the image is ready, since
    // the row can change in this second wait too, after the check made at the end of the download.
    avatarLoad_ = QVSSocialImage::backgroundLoad(
        path, avatarView_->frame().size, true,
        base::bindWeak(
            this, [person = user()](QVSNotificationCell& cell, std::shared_ptr<gfx::Image> image) {
                if (cell.user() == person) fadeIn(cell.avatarView_, std::move(image));
            }));
}

void QVSNotificationCell::showImage(const std::string& path) {
    // Works like showAvatar, but is tied to the photo instead of the user.
    imageLoad_ = QVSSocialImage::backgroundLoad(
        path, rightView_->frame().size, false,
        base::bindWeak(
            this, [shown = photo()](QVSNotificationCell& cell, std::shared_ptr<gfx::Image> image) {
                if (cell.photo() == shown) fadeIn(cell.rightView_, std::move(image));
            }));
}

// MARK: layout and taps

void QVSNotificationCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    gfx::Size size = bounds().size;
    // Old notifications are white and new ones pale yellow, RGB(255, 255, 221). The colour is
    // chosen during layout, so a change of the old state shows at the next layout pass.
    setBackgroundColor(notification_.isOld() ? gfx::Color::white()
                                             : gfx::Color::rgba(1, 1, 221.0 / 255.0));
    double x = avatarView_->frame().maxX() + kInsetLeft;
    double width = textWidth(notification_.type(), size.width);
    // Without text the height is 0, and the time label moves up to the text's top.
    double height = attributedLabel_->attributedText()
                        ? textHeight(*attributedLabel_->attributedText(), width)
                        : 0;
    attributedLabel_->setFrame({{x, kTextTop}, {width, height}});
    // Needs the text's new frame, so it comes after it; the time label keeps its size and only
    // moves.
    timeLabel_->setFrame({{x, attributedLabel_->frame().maxY()}, timeLabel_->frame().size});
    double pixel = 1 / ui::Device::current().scale();
    // At a screen scale of 2 the line is half a point high and ends exactly at the row's bottom
    // edge.
    bottomSeparator_->setFrame({{0, size.height - pixel}, {size.width, pixel}});
}

void QVSNotificationCell::onUserSelected() {
    if (auto d = delegate(); d && user()) d->didSelectUser(user());
}

void QVSNotificationCell::onRightViewSelected() {
    // Only a like or a comment opens its photo, and only when there is one.
    QVSPhoto shown = photo();
    if (!isPhotoType(notification_.type()) || !shown) return;
    if (auto d = delegate()) d->didSelectPhoto(shown);
}

void QVSNotificationCell::attributedLabelDidSelectLinkWithURL(ui::AttributedLabel&,
                                                              const std::string& url) {
    std::string_view rest(url);
    // Links with another scheme are ignored.
    if (rest.substr(0, std::string_view(kLinkScheme).size()) != kLinkScheme) return;
    rest.remove_prefix(std::string_view(kLinkScheme).size());
    auto d = delegate();
    if (!d) return;
    // Stays empty for a path that matches none of the cases, and the delegate is then not called.
    // "friendUser" and "user/0" both lead to the notification's user.
    QVSUser person;
    if (rest == "friendUser") {
        person = user();
    } else if (rest == "user/0") {
        person = user();
    } else if (rest == "user/1") {
        person = targetUser();
    }
    if (person) d->didSelectUser(person);
}
