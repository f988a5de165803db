/*
 * Builds a profile header once and then refills and lays it out from a stored person. Setting a
 * person runs updateControls, which decides what is hidden, writes the texts and the avatar, and
 * ends in layoutSubviews, where viewStyle_ picks one of three layouts. Each layout works from top
 * to bottom and places a control from the frame of the one before it, so texts must be set before
 * the layout runs and the order of its steps matters. The owner sets the width first and reads the
 * resulting height back with currentHeight.
 */
#include "social/screens/QVSUserView.h"

#include <cmath>

#include "platform/base/WeakCallback.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Stylesheet.h"
#include "qv/UIViewAdditions.h"
#include "social/core/QVSComplaint.h"
#include "social/core/QVSLocalizer.h"
#include "social/frame/QVSStyleRenderer.h"

namespace {

bool userViewOnPad() {
    return ui::Device::current().isPad();
}

// One device pixel in points, for hairlines: 0.5 at scale 2.
double userViewPixel() {
    return 1 / ui::Device::current().scale();
}

// Up to the next device pixel.
double snapped(double v) {
    // Works in device pixels and goes back to points: at scale 2, 10.2 becomes 20.4, is raised to
    // 21 and comes back as 10.5.
    double scale = ui::Device::current().scale();
    return std::ceil(v * scale) / scale;
}

// The difference as a whole number, halved towards zero.
double halved(double difference) {
    // The cast drops the fraction before the integer division, so centred views land on whole
    // points: 165 gives 82, and -5 gives -2.
    return double(static_cast<long long>(difference) / 2);
}

// The frame passed in is a starting point that adjustFrameSize then works on, so callers read the
// label's frame back instead of reusing the numbers they gave.
void fit(ui::Label& label, gfx::Rect frame) {
    label.setFrame(frame);
    UIViewAdditions::adjustFrameSize(label);
}

// Moves a view and keeps the size it already has.
void placeAt(ui::View& view, double x, double y) {
    gfx::Rect f = view.frame();
    view.setFrame({x, y, f.width(), f.height()});
}

}  // namespace

// The constructor stores just the style. The controls exist only after build(), and setUser and
// the layouts use them without a null check, so a header has to be made here.
std::shared_ptr<QVSUserView> QVSUserView::create(int style) {
    auto header = std::make_shared<QVSUserView>(style);
    header->build();
    return header;
}

// Puts a count label inside a button and returns it for updateControls to fill. It reads the
// button's frame, so the button must have its style's size before this is called.
std::shared_ptr<ui::Label> QVSUserView::countLabelIn(const std::shared_ptr<ui::Button>& button,
                                                     const char* styleClass) {
    auto label = QVSStyleRenderer::buildLabelWithClass(styleClass);
    label->setFrame({0, 0, button->frame().width(), label->frame().height()});
    // The label starts as wide as its button and stretches with it when a layout later gives the
    // button another width.
    label->setAutoresizingMask(ui::Autoresizing::FlexibleWidth);
    button->addSubview(label);
    // The separator at the button's left edge depends on the style at build time. A later
    // setViewStyle neither adds nor removes it.
    if (viewStyle_ == kStylePhone) {
        auto line =
            std::make_shared<ui::View>(gfx::Rect{0, 0, userViewPixel(), button->frame().height()});
        line->setAutoresizingMask(ui::Autoresizing::FlexibleHeight);
        line->setBackgroundColor(gfx::Color::whiteLevel(kSeparatorWhite));
        button->addSubview(line);
    }
    return label;
}

void QVSUserView::build() {
    profileImage_ = std::make_shared<ui::ImageView>();
    addSubview(profileImage_);
    nameLabel_ = QVSStyleRenderer::buildLabelWithClass("userProfile-nameLabel");
    addSubview(nameLabel_);
    profileAbuseButton_ = QVSStyleRenderer::buildCustomButtonWithClass("userProfile-complaintUser");
    // Stays hidden until updateControls finds a tablet showing another person about whom no
    // complaint exists.
    profileAbuseButton_->setHidden(true);
    profileAbuseButton_->setAccessibilityLabel(localizedStringWithKey("_loc:ButtonReport"));
    addSubview(profileAbuseButton_);
    ageLabel_ = QVSStyleRenderer::buildLabelWithClass("userProfile-ageLabel");
    addSubview(ageLabel_);
    locationLabel_ = QVSStyleRenderer::buildLabelWithClass("userProfile-locationLabel");
    addSubview(locationLabel_);
    followButton_ = QVSStyleRenderer::buildCustomButtonWithClass("userProfile-followButton");
    followButton_->setTitle(localizedStringWithKey("_loc:ButtonFollow"), ui::ControlState::Normal);
    // updateControls swaps the two titles by setting the selected state alone, without touching
    // the texts again.
    followButton_->setTitle(localizedStringWithKey("_loc:ButtonUnfollow"),
                            ui::ControlState::Selected);
    addSubview(followButton_);
    editProfileButton_ = QVSStyleRenderer::buildCustomButtonWithClass("userProfile-editButton");
    editProfileButton_->setTitle(localizedStringWithKey("_loc:ButtonEdit"),
                                 ui::ControlState::Normal);
    addSubview(editProfileButton_);
    photoCountLabel_ = QVSStyleRenderer::buildLabelWithClass("userProfile-photoCountLabel");
    addSubview(photoCountLabel_);
    photoCountDescription_ =
        QVSStyleRenderer::buildLabelWithClass("userProfile-photoCountDescription");
    photoCountDescription_->setText(localizedStringWithKey("_loc:Photo"));
    addSubview(photoCountDescription_);
    followersButton_ = QVSStyleRenderer::buildCustomButtonWithClass("userProfile-followersButton");
    // On a phone this plain word stays and the number goes into the count label below; on a tablet
    // updateControls replaces the title with number and word together.
    followersButton_->setTitle(localizedStringWithKey("_loc:ProfileFollowers"),
                               ui::ControlState::Normal);
    addSubview(followersButton_);
    followersCountLabel_ = countLabelIn(followersButton_, "userProfile-followersCountLabel");
    followingButton_ = QVSStyleRenderer::buildCustomButtonWithClass("userProfile-followingsButton");
    followingButton_->setTitle(localizedStringWithKey("_loc:ProfileFollowing"),
                               ui::ControlState::Normal);
    addSubview(followingButton_);
    followingCountLabel_ = countLabelIn(followingButton_, "userProfile-followingCountLabel");
}

// The layout runs at once with the frame the view has now, so a caller that changes the frame
// afterwards must lay out again, as the profile screen does.
void QVSUserView::setViewStyle(int style) {
    viewStyle_ = style;
    layoutSubviews();
}

void QVSUserView::setUser(const QVSUser& user) {
    user_ = user;
    updateControls();
}

std::string QVSUserView::localizedStringWithKey(const std::string& key) const {
    return QVSLocalizer::localizer()->localizedStringWithKey(key);
}

std::string QVSUserView::countTitle(const std::optional<std::int64_t>& count, const char* wordKey,
                                    const char* oneKey) const {
    // An unknown count is not shown as zero: the title is then just the word.
    if (!count) return localizedStringWithKey(wordKey);
    const std::string one = localizedStringWithKey(oneKey);
    if (*count == 1) return one;
    // The language's text for one says where its number goes ("folgt 1"): every count follows it.
    const std::string word = localizedStringWithKey(wordKey);
    const std::string number = std::to_string(*count);
    // Decides the word order from the text for one. "1 Follower" does not end in " 1", so 5 gives
    // "5 Followers"; "folgt 1" does, so the number goes after the word. The length test asks for
    // something in front of the " 1".
    const bool numberLast = one.size() > 2 && one.ends_with(" 1") && !one.starts_with("1");
    return numberLast ? word + " " + number : number + " " + word;
}

// Visibility comes first, then avatar and texts, and the layout last, because positions follow
// from the labels' new sizes.
void QVSUserView::updateControls() {
    const bool pad = userViewOnPad();
    if (user_.isCurrentUser()) {
        followButton_->setHidden(true);
        profileAbuseButton_->setHidden(true);
        // On a phone the Edit button is left as it is: the profile screen hid it once, and showing
        // it here would bring it back beside the bar button.
        if (pad) editProfileButton_->setHidden(false);
    } else {
        followButton_->setHidden(false);
        editProfileButton_->setHidden(true);
        // An unknown follow state counts as not following, so the button reads Follow.
        followButton_->setSelected(user_.isFollow().value_or(false));
        profileAbuseButton_->setHidden(!pad || bool(QVSComplaint::complaintWithUser(user_)));
    }

    // A stored picture is shown at once. Otherwise the no-photo picture stands in, and a load
    // starts if the person has a picture address.
    if (user_.localPicturePath()) {
        showAvatar();
    } else {
        profileImage_->setImage(missingPicture());
        ui::Stylesheet::shared().apply(*profileImage_, "userProfile-avatar");
    }
    if (!user_.localPicturePath() && !user_.pictureUrl().empty()) {
        user_.loadPictureWithCompletion(
            base::bindWeak(this, [](QVSUserView& self, const std::optional<base::Error>& error) {
                // Reads the path from the person stored when the load ends, not from the one that
                // started it. If setUser changed the person meanwhile, the late reply cannot show
                // the former person's picture.
                auto path = self.user_.localPicturePath();
                if (!error && path && !path->empty()) self.showAvatar();
            }));
    }

    nameLabel_->setText(user_.name());
    auto birthday = user_.birthday();
    // A stored birthday of 0 counts as none. The age label is then hidden but still takes part in
    // the layout, so the location keeps its place below it.
    bool hasAge = birthday && std::int64_t(*birthday) != 0;
    ageLabel_->setHidden(!hasAge);
    if (hasAge) {
        ageLabel_->setText(std::to_string(user_.age().value_or(0)) + " " +
                           localizedStringWithKey("_loc:ProfileAge"));
    }
    locationLabel_->setText(user_.location().value_or(""));
    // An unknown photo count shows as 0, unlike the follower counts, which show no number.
    const std::int64_t photos = user_.photoCount().value_or(0);
    photoCountLabel_->setText(std::to_string(photos));
    // One photo takes the word for one.
    photoCountDescription_->setText(
        localizedStringWithKey(photos == 1 ? "_loc:ProfileOnePhoto" : "_loc:Photo"));

    auto followers = user_.followerCount();
    auto following = user_.followingCount();
    if (pad) {
        std::string title =
            countTitle(followers, "_loc:ProfileFollowers", "_loc:ProfileOneFollower");
        followersButton_->setTitle(title, ui::ControlState::Normal);
        // The button of the list on show is in the selected state, so both states need the same
        // title or the number would vanish on selection.
        followersButton_->setTitle(title, ui::ControlState::Selected);
        title = countTitle(following, "_loc:ProfileFollowing", "_loc:ProfileOneFollowing");
        followingButton_->setTitle(title, ui::ControlState::Normal);
        followingButton_->setTitle(title, ui::ControlState::Selected);
    } else {
        // Unknown counts show no number.
        followersCountLabel_->setText(followers ? std::to_string(*followers) : "");
        followingCountLabel_->setText(following ? std::to_string(*following) : "");
    }
    layoutSubviews();
}

std::shared_ptr<gfx::Image> QVSUserView::missingPicture() {
    return gfx::Image::named(kNoPhotoImage);
}

void QVSUserView::showAvatar() {
    auto path = user_.localPicturePath();
    // Without a stored file the picture on show stays as it is.
    if (!path) return;
    // The service's placeholder invites the signed-in user to pick a picture.
    std::shared_ptr<gfx::Image> image;
    if (user_.hasPlaceholderPicture() && user_.isCurrentUser())
        image = gfx::Image::named(kNoPhotoImage);
    // Reached for ordinary pictures, and also for the own placeholder when the named image cannot
    // be found.
    if (!image) image = gfx::Image::fromFile(*path);
    profileImage_->setImage(std::move(image));
    ui::Stylesheet::shared().apply(*profileImage_, "userProfile-avatar");
}

void QVSUserView::layoutSubviews() {
    ui::View::layoutSubviews();
    switch (viewStyle_) {
        case kStylePhone:
            layoutIphone();
            break;
        case kStyleTabletLeft:
            layoutIpadLeft();
            break;
        case kStyleTabletCenter:
            layoutIpadCenter();
            break;
        // An unknown style leaves the controls where they are.
        default:
            break;
    }
}

// The texts stand to the right of the avatar: at a width of 320 the avatar ends at 129, the labels
// start at 149 and get 320 - 149 - 5 = 166.
void QVSUserView::layoutIphone() {
    const double w = frame().width();
    photoCountLabel_->setTextAlignment(gfx::TextAlignment::Center);
    profileImage_->setFrame({15, 15, 114, 114});
    const double x = profileImage_->frame().maxX() + 20;
    // The own profile has no Follow button under its texts, so its name starts 30 lower.
    fit(*nameLabel_, {x, user_.isCurrentUser() ? 50.0 : 20.0, w - x - 5, 30});
    fit(*ageLabel_, {x, nameLabel_->frame().maxY() + 2, w - x - 5, 30});
    fit(*locationLabel_, {x, ageLabel_->frame().maxY(), w - x - 5, 30});
    placeAt(*followButton_, x, locationLabel_->frame().maxY() + 14);

    // The count row hangs on the avatar and not on the labels, so long texts do not move it: 15 +
    // 114 + 45 = 174, and the buttons end at 209.
    const double r = profileImage_->frame().maxY() + 45;
    // Three equal columns of whole points: 320 gives 106, with the buttons at 106 and 212.
    const double t = double(static_cast<long long>(bounds().width()) / 3);
    photoCountLabel_->setFrame({0, r, t, photoCountLabel_->frame().height()});
    // The caption sits on the line of the buttons' titles.
    double captionTop =
        followersButton_->titleEdgeInsets().top + followersButton_->contentEdgeInsets().top;
    photoCountDescription_->setFrame(
        {0, r + captionTop, t, photoCountDescription_->frame().height()});
    followersButton_->setFrame({t, r, t, 35});
    followingButton_->setFrame({2 * t, r, t, 35});
}

void QVSUserView::placeAbuseButton(double nameTop) {
    const double w = frame().width();
    gfx::Rect f = profileAbuseButton_->frame();
    // The height is set before the icon is measured, since imageRect depends on the button's size.
    // The second setFrame then changes only the top.
    profileAbuseButton_->setFrame({w - f.width(), f.y(), f.width(), 30});
    // The icon's bottom stands on the name's baseline.
    const gfx::Rect icon = profileAbuseButton_->imageRect();
    // With the name at 31, an ascender of 20 and an icon reaching from 5 to 25 in its button, the
    // top is 31 + 20 - 25 = 26.
    double y = snapped(nameTop + nameLabel_->font().ascender() - (icon.y() + icon.height()));
    profileAbuseButton_->setFrame({w - f.width(), y, f.width(), 30});
}

// Places the number and its word side by side. The two are fitted first, then shifted together,
// and the word is lowered last, because each step reads the frames left by the one before.
void QVSUserView::placePhotoCountRow(double x, double y, double gap, bool centred) {
    const double w = frame().width();
    fit(*photoCountLabel_, {x, y, w, 100});
    fit(*photoCountDescription_, {photoCountLabel_->frame().maxX() + gap, y, w, 100});
    if (centred) {
        // The right end of the word is the width of the pair only when x is 0, as the centred
        // layout passes it. With a width of 245 and an end at 100 the shift is 72.
        double shift = halved(w - photoCountDescription_->frame().maxX());
        for (auto* label : {photoCountLabel_.get(), photoCountDescription_.get()})
            placeAt(*label, label->frame().minX() + shift, label->frame().minY());
    }
    // Puts both texts on one baseline: a number at 200 with ascender 24 and a word with ascender
    // 12 put the word's top at 212.
    double top = snapped(photoCountLabel_->frame().minY() + photoCountLabel_->font().ascender() -
                         photoCountDescription_->font().ascender());
    placeAt(*photoCountDescription_, photoCountDescription_->frame().minX(), top);
}

void QVSUserView::layoutIpadCenter() {
    const double w = frame().width();
    for (auto* label : {nameLabel_.get(), ageLabel_.get(), locationLabel_.get()})
        label->setTextAlignment(gfx::TextAlignment::Center);
    photoCountLabel_->setTextAlignment(gfx::TextAlignment::Left);
    photoCountDescription_->setTextAlignment(gfx::TextAlignment::Left);

    // At the 245 points the screen gives this style, the avatar starts at 82.
    profileImage_->setFrame({halved(w - 80), 29, 80, 80});
    nameLabel_->setFrame({35, profileImage_->frame().maxY() + 11, w - 65, 30});
    placeAbuseButton(nameLabel_->frame().minY());
    fit(*ageLabel_, {5, nameLabel_->frame().maxY() + 7, w - 10, 30});
    fit(*locationLabel_, {5, ageLabel_->frame().maxY(), w - 10, 30});
    placePhotoCountRow(0, locationLabel_->frame().maxY() + 7, 2, true);
    placeAt(*followButton_, halved(w - followButton_->frame().width()),
            photoCountDescription_->frame().maxY() + 14);
    // Edit takes the place of Follow; updateControls hides one of the two, depending on whose
    // profile it is.
    placeAt(*editProfileButton_, followButton_->frame().minX(), followButton_->frame().minY());

    // The buttons touch at 120, with following on the left, the reverse of the phone's order.
    const double b = followButton_->frame().maxY() + 56;
    followersButton_->setFrame({120, b, 110, 30});
    followingButton_->setFrame({10, b, 110, 30});
}

void QVSUserView::layoutIpadLeft() {
    const double w = frame().width();
    for (auto* label : {nameLabel_.get(), ageLabel_.get(), locationLabel_.get(),
                        photoCountLabel_.get(), photoCountDescription_.get()})
        label->setTextAlignment(gfx::TextAlignment::Left);

    profileImage_->setFrame({14, 14, 80, 80});
    const double x = profileImage_->frame().maxX() + 20;
    // The Report button beside the name; without it (the own profile) the name takes its room.
    const double beside =
        profileAbuseButton_->isHidden() ? 5 : profileAbuseButton_->frame().width();
    // At a width of 282 the labels start at 114, so without Report the name gets 282 - 114 - 5 =
    // 163 points.
    fit(*nameLabel_, {x, 31, w - x - beside, 30});
    // Must stay the same top as the name's, or the icon leaves the name's baseline.
    placeAbuseButton(31);
    fit(*ageLabel_, {x, nameLabel_->frame().maxY() + 2, w - x - 5, 30});
    fit(*locationLabel_, {x, ageLabel_->frame().maxY(), w - x - 5, 30});
    placePhotoCountRow(x, locationLabel_->frame().maxY() + 3, 12, false);
    placeAt(*followButton_, x, photoCountDescription_->frame().maxY() + 25);
    placeAt(*editProfileButton_, followButton_->frame().minX(), followButton_->frame().minY());

    const double b = followButton_->frame().maxY() + 60;
    followersButton_->setFrame({141, b, 131, 30});
    followingButton_->setFrame({10, b, 131, 30});
}

double QVSUserView::currentHeight() const {
    // Valid only after a layout. Each layout gives both count buttons the same top and height, so
    // either one marks the header's end.
    return followingButton_->frame().maxY();
}
