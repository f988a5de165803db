/*
 * Builds a table row for one person and keeps it current. setUser() wires the taps once, stores
 * the person and refreshes the row; a place or picture not at hand is requested from a task posted
 * to the main run loop, and its reply comes back through a weak binding. Rows are reused, so
 * picture and follow replies compare their person with user_ before touching a view.
 * layoutSubviews() sets the frames and the baseline shared by all rows, which showLocation() needs
 * when a place arrives later. An accepted follow or unfollow is stored on the person and then
 * posted as a notification.
 */
#include "social/screens/QVSAddFriendsCell.h"

#include <cmath>

#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Stylesheet.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "social/core/QVSLocalizer.h"
#include "social/core/QVSSocialImage.h"
#include "social/frame/QVSStyleRenderer.h"
#include "social/screens/QVSUserActionCell.h"
#include "social/screens/QVSUserView.h"

namespace {

constexpr double kSeparatorWhite = 229.0 / 255.0;
// Shared by all rows: written by each layout, read when a place arrives.
double gBaseline = 0;

}  // namespace

double QVSAddFriendsCell::baseline() {
    return gBaseline;
}

// Adds no targets: shared_from_this() cannot work inside a constructor, so wire() does that on the
// first setUser().
QVSAddFriendsCell::QVSAddFriendsCell(const std::string& reuseIdentifier)
    : ui::TableViewCell(Style::Default, reuseIdentifier) {
    setSelectionStyle(SelectionStyle::None);
    auto localizer = QVSLocalizer::localizer();
    avatarView_ = std::make_shared<ui::ImageView>(gfx::Rect{0, 0, kAvatarSide, kAvatarSide});
    avatarView_->setContentMode(ui::ContentMode::ScaleAspectFit);
    // wire() puts tap recognizers on the avatar and the name, so both have to accept touches.
    avatarView_->setUserInteractionEnabled(true);
    avatarView_->setOutletName("avatarView");
    nameLabel_ = QVSStyleRenderer::buildLabelWithClass(kNameClass);
    nameLabel_->setUserInteractionEnabled(true);
    nameLabel_->setOutletName("nameLabel");
    locationLabel_ = QVSStyleRenderer::buildLabelWithClass(kLocationClass);
    locationLabel_->setOutletName("locationLabel");
    followButton_ = QVSStyleRenderer::buildCustomButtonWithClass(kFollowButtonClass);
    followButton_->setTitle(localizer->localizedStringWithKey("_loc:ButtonFollow"),
                            ui::ControlState::Normal);
    followButton_->setTitle(localizer->localizedStringWithKey("_loc:ButtonUnfollow"),
                            ui::ControlState::Selected);
    followButton_->setOutletName("followButton");
    // Read once here, because layoutSubviews() later writes its own result into the button's
    // frame.
    followButtonWidth_ = followButton_->frame().size.width;
    bottomSeparator_ = std::make_shared<ui::View>();
    bottomSeparator_->setBackgroundColor(gfx::Color::whiteLevel(kSeparatorWhite));
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>>{
             avatarView_, nameLabel_, locationLabel_, followButton_, bottomSeparator_})
        addSubview(view);
}

void QVSAddFriendsCell::wire() {
    // Taps reach the row through weak bindings, so the row must be shared first.
    if (wired_) return;
    wired_ = true;
    for (const auto& view : {std::static_pointer_cast<ui::View>(avatarView_),
                             std::static_pointer_cast<ui::View>(nameLabel_)}) {
        auto tap = std::make_shared<ui::TapGestureRecognizer>();
        tap->addTarget(weak_from_this(), base::bindWeak(this, [](QVSAddFriendsCell& cell) {
                           cell.onUserSelected();
                       }));
        view->addGestureRecognizer(tap);
    }
    followButton_->addTarget(shared_from_this(),
                             base::bindWeak(this, &QVSAddFriendsCell::tapFollowButton),
                             ui::ControlEvent::TouchUpInside);
}

// The row must already be held by a shared_ptr, which wire() relies on. user_ is set before
// update(), since the refresh steps read it.
void QVSAddFriendsCell::setUser(QVSUser user) {
    wire();
    user_ = std::move(user);
    update();
}

// Top that puts the name's text on the shared baseline. With a baseline of 28 and an ascender of
// 13.2 it is ceil(14.8) = 15, or ceil(8.8) = 9 when a place line needs room below.
double QVSAddFriendsCell::nameTop(bool withLocation) const {
    return std::ceil(gBaseline - nameLabel_->font().ascender() - (withLocation ? kNameLift : 0));
}

void QVSAddFriendsCell::update() {
    locationLabel_->setText({});
    // No value means the place is not known yet and gets fetched; an empty string counts as known,
    // so nothing is requested for it.
    if (auto location = user_.location()) {
        showLocation(*location);
    } else {
        base::RunLoop::main().post(
            base::bindWeak(this, [](QVSAddFriendsCell& cell) { cell.updateLocation(); }));
    }
    updateAvatar();
    nameLabel_->setText(user_.name());
    updateFollowing();
    setNeedsLayout();
}

void QVSAddFriendsCell::showLocation(const std::string& location) {
    locationLabel_->setText(location);
    if (location.empty()) return;
    // Lifts the name with the same nameTop() as the layout, so the place does not have to wait for
    // a layout pass.
    gfx::Rect frame = nameLabel_->frame();
    nameLabel_->setFrame({{frame.x(), nameTop(true)}, frame.size});
}

void QVSAddFriendsCell::updateLocation() {
    QVSUser asked = user_;
    if (!asked) return;
    asked.getUserInfoWithCompletion(
        base::bindWeak(this, [](QVSAddFriendsCell& cell, const std::optional<base::Error>& error) {
            // The place stays unset after an error, so the next refresh asks again.
            if (error) return;
            // Applies to whoever the row shows now.
            auto location = cell.user_.location();
            if (!location) {
                cell.user_.setLocation(std::string());
                return;
            }
            cell.showLocation(*location);
        }));
}

void QVSAddFriendsCell::updateAvatar() {
    // Clears the previous person's picture and stays up while there is nothing else to show.
    avatarView_->setImage(QVSUserView::missingPicture());
    if (user_.pictureUrl().empty()) return;
    if (auto path = user_.localPicturePath()) {
        showAvatar(*path);
        return;
    }
    base::RunLoop::main().post(base::bindWeak(this, [person = user_](QVSAddFriendsCell& cell) {
        person.loadPictureWithCompletion(base::bindWeak(
            &cell, [person](QVSAddFriendsCell& self, const std::optional<base::Error>&) {
                // The error is not read: a local path is what decides whether there is a picture
                // to show.
                if (!(self.user_ == person)) return;
                if (auto path = person.localPicturePath()) self.showAvatar(*path);
            }));
    }));
}

void QVSAddFriendsCell::showAvatar(const std::string& path) {
    avatarLoad_ = QVSSocialImage::backgroundLoad(
        path, avatarView_->frame().size, true,
        base::bindWeak(
            this, [person = user_](QVSAddFriendsCell& cell, std::shared_ptr<gfx::Image> image) {
                if (cell.user_ == person) cell.avatarView_->setImage(std::move(image));
            }));
}

void QVSAddFriendsCell::updateFollowing() {
    if (!user_.email().empty()) {
        followButton_->setHidden(true);
        return;
    }
    // A reused row may have had its button hidden for the last person. An unknown follow state
    // shows as not following.
    followButton_->setHidden(false);
    followButton_->setSelected(user_.isFollow().value_or(false));
}

void QVSAddFriendsCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    ui::Stylesheet::shared().apply(*nameLabel_, kNameClass);
    gfx::Size size = bounds().size;
    avatarView_->setFrame({{10, 10}, avatarView_->frame().size});
    // Must be set before nameTop() is called below. For a 32-point avatar at 10 the middle is 26
    // and the baseline 28.
    gBaseline = std::ceil(avatarView_->frame().midY() + 2);
    double x = avatarView_->frame().maxX() + 5;
    bool withLocation = !user_.location().value_or("").empty();
    nameLabel_->setFrame({{x, nameTop(withLocation)}, nameLabel_->frame().size});
    // The place line's baseline is 9 below the shared one and a lifted name's is 6 above it, so
    // the two are 15 apart before rounding.
    locationLabel_->setFrame({{x, std::ceil(gBaseline + 9 - locationLabel_->font().ascender())},
                              {size.width - x, locationLabel_->frame().size.height}});
    double buttonWidth = QVSUserActionCell::followButtonWidth(*followButton_, followButtonWidth_);
    followButton_->setFrame(
        {{contentView()->bounds().size.width - buttonWidth - 8, 0}, {buttonWidth, size.height}});
    double pixel = 1 / ui::Device::current().scale();
    bottomSeparator_->setFrame({{0, size.height - pixel}, {size.width, pixel}});
}

void QVSAddFriendsCell::tapFollowButton(const std::shared_ptr<ui::Control>&) {
    QVSUser person = user_;
    if (!person) return;
    bool wasFollowing = person.isFollow().value_or(false);
    // Blocks a second tap while the request is on its way.
    followButton_->setEnabled(false);
    auto enable =
        base::bindWeak(this, [](QVSAddFriendsCell& cell) { cell.followButton_->setEnabled(true); });
    auto select = base::bindWeak(this, [wasFollowing](QVSAddFriendsCell& cell, const QVSUser& p) {
        if (cell.user_ == p) cell.followButton_->setSelected(!wasFollowing);
    });
    // Holds the row only through weak bindings, so the person is marked and the change announced
    // even if the row is gone.
    auto done = [enable, select, person,
                 wasFollowing](const std::optional<base::Error>& error) mutable {
        enable();
        // A refused request changes nothing and is not announced.
        if (error) return;
        // Marked before posting, because an observer that redraws its rows reads the follow state
        // from the person.
        person.setIsFollow(!wasFollowing);
        select(person);
        base::NotificationCenter::defaultCenter().post(
            kQVSUpdatedObjectNotification, nullptr,
            base::Value::dictionary({{kQVSUpdatedObjectTypeKey, "following"},
                                     {"userId", person.userId().value_or(0)}}));
    };
    if (wasFollowing)
        person.postUnfollowWithCompletion(std::move(done));
    else
        person.postFollowWithCompletion(std::move(done));
}

void QVSAddFriendsCell::onUserSelected() {
    if (auto d = delegate()) d->didSelectUser(user_);
}
