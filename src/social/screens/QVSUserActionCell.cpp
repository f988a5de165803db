/*
 * Fills a reusable list row from one user action and shows the person's follow state on its
 * button. setUserAction is the way in: it hooks up the taps once, sets the texts, starts the
 * avatar and any follow lookup, and asks for a layout, which decides again what is hidden. The
 * setters of attribute_ and revertedFollowing_ only store their values, so they must be called
 * before it. Pictures and follow states can arrive later, through bindings that do not keep the
 * row alive.
 */
#include "social/screens/QVSUserActionCell.h"

#include <algorithm>
#include <cmath>

#include "platform/base/RunLoop.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "qv/UIViewAdditions.h"
#include "social/core/QVSLocalizer.h"
#include "social/core/QVSSocialImage.h"
#include "social/core/QVSSocialString.h"
#include "social/frame/QVSStyleRenderer.h"
#include "social/screens/QVSUserView.h"

namespace {

constexpr double kUserActionSeparatorWhite = 229.0 / 255.0;
// Room each side of the follow button's title.
constexpr double kFollowTitleMargin = 6;

}  // namespace

QVSUserActionCell::QVSUserActionCell(const std::string& reuseIdentifier)
    : ui::TableViewCell(Style::Default, reuseIdentifier) {
    auto localizer = QVSLocalizer::localizer();
    avatarView_ = QVSStyleRenderer::buildImageViewWithClass(kAvatarClass);
    avatarView_->setUserInteractionEnabled(true);
    avatarView_->setOutletName("avatarView");
    nameLabel_ = QVSStyleRenderer::buildLabelWithClass(kNameClass);
    nameLabel_->setUserInteractionEnabled(true);
    nameLabel_->setOutletName("nameLabel");
    durationLabel_ = QVSStyleRenderer::buildLabelWithClass(kDurationClass);
    followButton_ = QVSStyleRenderer::buildCustomButtonWithClass(kFollowButtonClass);
    followButton_->setTitle(localizer->localizedStringWithKey(kFollowKey),
                            ui::ControlState::Normal);
    followButton_->setTitle(localizer->localizedStringWithKey(kUnfollowKey),
                            ui::ControlState::Selected);
    followButton_->setOutletName("followButton");
    // Read before layoutSubviews overwrites the frame, so that each layout starts from the styled
    // width and not from its own last result.
    followButtonWidth_ = followButton_->frame().size.width;
    bottomSeparator_ = std::make_shared<ui::View>();
    bottomSeparator_->setBackgroundColor(gfx::Color::whiteLevel(kUserActionSeparatorWhite));
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>>{
             avatarView_, nameLabel_, durationLabel_, followButton_})
        contentView()->addSubview(view);
    // Added to the cell itself, not to the content view, because it is laid out against the cell's
    // full bounds.
    addSubview(bottomSeparator_);
}

void QVSUserActionCell::wire() {
    // Taps reach the row through weak bindings, so the row must be shared first.
    if (wired_) return;
    // A reused row is filled many times; without the flag each fill would add more recognizers,
    // and one tap would report the person several times.
    wired_ = true;
    for (const auto& view : {std::static_pointer_cast<ui::View>(avatarView_),
                             std::static_pointer_cast<ui::View>(nameLabel_)}) {
        auto tap = std::make_shared<ui::TapGestureRecognizer>();
        tap->addTarget(weak_from_this(), base::bindWeak(this, [](QVSUserActionCell& cell) {
                           cell.onUserSelected();
                       }));
        view->addGestureRecognizer(tap);
    }
    followButton_->addTarget(shared_from_this(),
                             base::bindWeak(this, &QVSUserActionCell::onFollowButton),
                             ui::ControlEvent::TouchUpInside);
}

QVSUser QVSUserActionCell::currentUser() const {
    return userAction_.userAtKeyPath(attribute_);
}

QVSUser QVSUserActionCell::followUser() const {
    // The button need not act on the person the row shows: it takes the action's own user, or the
    // person at attribute_ when the flag is set.
    return revertedFollowing_ ? currentUser() : userAction_.user();
}

void QVSUserActionCell::setUserAction(const QVSUserAction& action) {
    wire();
    if (action == userAction_) {
        // The same row shown again (a list's reload, a "following" change): the person's follow
        // state may have changed elsewhere meanwhile.
        updateFollowing();
        // updateFollowing can show the button in the compact form too; the layout asked for here
        // hides it again.
        setNeedsLayout();
        return;
    }
    userAction_ = action;
    QVSUser person = currentUser();
    nameLabel_->setText(person.name());
    durationLabel_->setText(QVSSocialString::timeElapsedString(action.createdAt()));
    updateFollowing();
    // Set before any loading, so that a reused row does not keep the last person's picture while
    // the new one is on its way, or when there is none.
    avatarView_->setImage(QVSUserView::missingPicture());
    if (!person.pictureUrl().empty()) {
        if (auto path = person.localPicturePath()) {
            showAvatar(*path);
        } else {
            person.loadPictureWithCompletion(base::bindWeak(
                this, [person](QVSUserActionCell& cell, const std::optional<base::Error>& error) {
                    // The row may have been given another action while the picture was loading;
                    // the result is then dropped.
                    if (error || !(cell.currentUser() == person)) return;
                    if (auto path = person.localPicturePath()) cell.showAvatar(*path);
                }));
        }
    }
    setNeedsLayout();
}

void QVSUserActionCell::updateFollowing() {
    QVSUser person = followUser();
    if (!person.email().empty()) {
        followButton_->setHidden(true);
        return;
    }
    followButton_->setHidden(false);
    if (auto follows = person.isFollow()) {
        followButton_->setSelected(*follows);
        return;
    }
    // The follow state has no value until it is known. The lookup is posted, not called, and reads
    // followUser when it runs, so a row refilled before then asks about its new person.
    base::RunLoop::main().post(
        base::bindWeak(this, [](QVSUserActionCell& cell) { cell.loadFollowing(); }));
}

void QVSUserActionCell::loadFollowing() {
    QVSUser person = followUser();
    if (!person) return;
    person.getUserInfoWithCompletion(
        base::bindWeak(this, [person](QVSUserActionCell& cell, const std::optional<base::Error>&) {
            // The error is not looked at: what counts is whether the state is known now. If it is
            // not, or the row is compact, the button stays as it is.
            auto follows = person.isFollow();
            if (!follows || cell.simpleView_) return;
            auto& button = *cell.followButton_;
            button.setHidden(false);
            button.setSelected(*follows);
            double width = button.frame().size.width;
            button.setFrame({{cell.contentView()->bounds().size.width - width - 8, 0},
                             {width, cell.bounds().size.height}});
        }));
}

void QVSUserActionCell::showAvatar(const std::string& path) {
    QVSUser person = currentUser();
    // The image is loaded for the avatar view's size, so any pending layout is done before that
    // size is read.
    layoutIfNeeded();
    avatarLoad_ = QVSSocialImage::backgroundLoad(
        path, avatarView_->frame().size, true,
        base::bindWeak(this, [person](QVSUserActionCell& cell, std::shared_ptr<gfx::Image> image) {
            // An image that comes late must not land on a row that now shows someone else. The
            // fade below holds the avatar view itself, so it does not depend on the cell.
            if (!(cell.currentUser() == person)) return;
            auto avatar = cell.avatarView_;
            avatar->setImage(std::move(image));
            avatar->setAlpha(0.1);
            ui::View::animate(0.15, ui::AnimationCurve::Linear,
                              [avatar] { avatar->setAlpha(1.0); });
        }));
}

double QVSUserActionCell::followButtonWidth(const ui::Button& button, double styledWidth) {
    // A longer translation takes room from the name rather than shrinking.
    double width = styledWidth;
    // Both titles are measured, so the width stays the same when the button toggles. With a styled
    // width of 70 and a widest title of 74.3, the result is 75 + 12 = 87.
    for (auto state : {ui::ControlState::Normal, ui::ControlState::Selected}) {
        const std::string title = button.titleForState(state).value_or("");
        const double ink = gfx::measure(title, button.titleLabel()->font()).width;
        width = std::max(width, std::ceil(ink) + 2 * kFollowTitleMargin);
    }
    return width;
}

void QVSUserActionCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    gfx::Size content = contentView()->bounds().size;
    gfx::Size avatar = avatarView_->frame().size;
    // The integer division keeps the avatar on a whole point: a height difference of 17 gives y =
    // 8, not 8.5.
    avatarView_->setFrame({{8, double(int(content.height - avatar.height) / 2)}, avatar});
    double x0 = avatarView_->frame().maxX() + 8;
    if (simpleView_) {
        followButton_->setHidden(true);
        durationLabel_->setHidden(true);
        nameLabel_->setFrame({{x0, avatarView_->frame().y() + 4}, {content.width - x0 - 2, 20}});
    } else {
        durationLabel_->setHidden(false);
        double buttonWidth = followButtonWidth(*followButton_, followButtonWidth_);
        // The button is placed first because the labels get what is left. With content 320 wide, a
        // button of 87 and x0 at 50, the button starts at 225 and the labels are offered 225 - 50
        // - 2 = 173.
        followButton_->setFrame(
            {{content.width - buttonWidth - 8, 0}, {buttonWidth, bounds().size.height}});
        double width = followButton_->frame().x() - x0 - 2;
        nameLabel_->setFrame({{x0, 15}, {width, 20}});
        UIViewAdditions::adjustFrameSize(*nameLabel_);
        // Starts at the name's bottom edge, so the name must have had its size adjusted before
        // this line.
        durationLabel_->setFrame({{x0, nameLabel_->frame().maxY()}, {width, 20}});
        UIViewAdditions::adjustFrameSize(*durationLabel_);
        QVSUser person = currentUser();
        auto follows = person.isFollow();
        followButton_->setHidden(person.isCurrentUser() || !follows);
        if (follows) followButton_->setSelected(*follows);
    }
    // One device pixel in points: 0.5 at scale 2.
    double pixel = 1 / ui::Device::current().scale();
    bottomSeparator_->setFrame({{0, bounds().size.height - pixel}, {bounds().size.width, pixel}});
}

void QVSUserActionCell::onFollowButton(const std::shared_ptr<ui::Control>&) {
    QVSUser person = followUser();
    if (!person) return;
    // The button sends what its title says.
    bool wasFollowing = followButton_->isSelected();
    // Stays disabled until the request is answered, so a second tap cannot send another one
    // meanwhile.
    followButton_->setEnabled(false);
    auto settle = base::bindWeak(this, [wasFollowing](QVSUserActionCell& cell, bool refused) {
        cell.followButton_->setEnabled(true);
        if (!refused) cell.followButton_->setSelected(!wasFollowing);
    });
    // The person is captured by value and updated outside settle, so a successful answer is stored
    // even if the row is gone by then. From a selected button, success stores false and clears the
    // selection.
    auto done = [settle, person, wasFollowing](const std::optional<base::Error>& error) mutable {
        // A refused request leaves the button and the stored state as they were.
        if (!error) person.setIsFollow(!wasFollowing);
        settle(error.has_value());
    };
    if (wasFollowing)
        person.postUnfollowWithCompletion(std::move(done));
    else
        person.postFollowWithCompletion(std::move(done));
}

void QVSUserActionCell::onUserSelected() {
    // Reports the person shown, who can differ from the one the follow button acts on. Without a
    // delegate or a person the tap does nothing.
    QVSUser person = currentUser();
    auto d = delegate();
    if (d && person) d->didSelectUser(person);
}
