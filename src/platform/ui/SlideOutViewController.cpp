/*
 * Holds a front and a rear view controller and shows the rear by moving the front's view sideways.
 * The position is the central state: frontX turns it into an offset, place applies it to the
 * views, and appearanceChildren derives from it which children count as showing. Toggles, pushes
 * and the end of a drag all go through setFrontViewPosition, which tells the delegate and pairs
 * the rear's appearance calls. Children are attached by adopt on first use, and the rear's view is
 * loaded only when it is first needed.
 */
#include "platform/ui/SlideOutViewController.h"

#include "platform/base/RunLoop.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/Device.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/View.h"

namespace ui {

SlideOutViewController::SlideOutViewController(std::shared_ptr<ViewController> rear,
                                               std::shared_ptr<ViewController> front)
    : rear_(std::move(rear)), front_(std::move(front)) {}

// Cannot be done in the constructor, because shared_from_this needs a shared_ptr that already owns
// the object. The methods that need the children attached call this first, and the flag makes
// later calls do nothing.
void SlideOutViewController::adopt() {
    if (adopted_) return;
    // Set before the loop, so that a child calling back into this controller does not start a
    // second adoption.
    adopted_ = true;
    for (auto& vc : {rear_, front_}) {
        if (!vc) continue;
        addChildViewController(vc);
        vc->didMoveToParentViewController(shared_from_this());
    }
}

double SlideOutViewController::frontX(FrontViewPosition p) const {
    // Before the view is loaded, the screen width stands in for its width.
    double w =
        viewIfLoaded() ? viewIfLoaded()->bounds().width() : Device::current().screenSize().width;
    // With a width of 320 and the default widths of 272 and 260, the offsets run from left to
    // right as -580, -320, -260, 0, 272, 320 and 592.
    switch (p) {
        case FrontViewPosition::LeftSideMostRemoved:
            return -w - rightWidth_;
        case FrontViewPosition::LeftSideMost:
            return -w;
        case FrontViewPosition::LeftSide:
            return -rightWidth_;
        case FrontViewPosition::Left:
            return 0;
        case FrontViewPosition::Right:
            return rearWidth_;
        case FrontViewPosition::RightMost:
            return w;
        case FrontViewPosition::RightMostRemoved:
            return w + rearWidth_;
    }
    // Reached only by a value outside the enumerators, such as one cast from an int; it counts as
    // closed.
    return 0;
}

void SlideOutViewController::loadView() {
    adopt();
    auto root = std::make_shared<View>(Device::current().screenBounds());
    root->setBackgroundColor(gfx::Color::black());
    // Must come before place, which returns at once while no view is loaded.
    setView(root);
    // The rear is loaded when it first shows (place): a closed menu is not drawn.
    if (front_) {
        auto v = front_->view();
        v->setAutoresizingMask(Autoresizing::FlexibleHeight);
        root->addSubview(v);
    }
    place();
}

// Can be called repeatedly: it derives the frames and the hidden flag from position_ alone, so a
// layout pass and a change of position share it.
void SlideOutViewController::place() {
    if (!isViewLoaded()) return;
    gfx::Rect b = viewIfLoaded()->bounds();
    if (front_ && front_->viewIfLoaded()) {
        front_->viewIfLoaded()->setFrame({frontX(position_), 0, b.width(), b.height()});
    }
    if (rear_) {
        // The rear shows only while the front is moved right.
        const bool shown = position_ > FrontViewPosition::Left;
        if (shown) insertRear();
        // Uses viewIfLoaded so that hiding a rear that was never shown does not load it. After
        // closing, the view stays in the tree, hidden, ready for the next opening.
        if (auto v = rear_->viewIfLoaded()) v->setHidden(!shown);
    }
}

void SlideOutViewController::insertRear() {
    auto root = viewIfLoaded();
    if (!root || !rear_) return;
    // A rear already in place keeps its frame and its place among the subviews.
    if (auto loaded = rear_->viewIfLoaded(); loaded && loaded->superview() == root) return;
    auto v = rear_->view();
    v->setFrame(root->bounds());
    v->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    root->insertSubview(v, 0);  // under the front
}

std::vector<std::shared_ptr<ViewController>> SlideOutViewController::appearanceChildren() const {
    std::vector<std::shared_ptr<ViewController>> out;
    if (front_) out.push_back(front_);
    // The rear counts only while the front is moved right, so the answer changes as soon as
    // position_ does.
    if (rear_ && position_ > FrontViewPosition::Left) out.push_back(rear_);
    return out;
}

// Asking for the current position again still tells the delegate both will and did, but starts no
// appearance transition, since the rear's visibility does not change.
void SlideOutViewController::setFrontViewPosition(FrontViewPosition p, bool animated) {
    adopt();
    // Holds a reference for the length of the call, as the delegate may let go of this controller.
    auto self = base::sharedFrom(this);
    if (auto d = delegate()) d->willMoveToPosition(*this, p);
    // Taken before position_ is overwritten below; the comparison with the new value decides
    // whether the rear appears, disappears or stays as it was.
    bool rearWasShown = position_ > FrontViewPosition::Left;
    bool rearShown = p > FrontViewPosition::Left;
    // Captured once and reused in finish, so that the end call is made exactly under the condition
    // that made the begin call, even if the state changes in between.
    bool onScreen = appearanceState() == AppearanceState::Appeared;
    if (rearShown) insertRear();  // in place before it hears it appears
    if (rear_ && onScreen && rearShown != rearWasShown)
        rear_->beginAppearanceTransition(rearShown, animated);
    position_ = p;
    place();
    // Bound weakly so that a pending animation does not keep the controller alive. The position
    // travels by value, so the delegate hears the one this call asked for even if another move has
    // begun.
    auto finish = base::bindWeak(
        self, [p, onScreen, changed = rearShown != rearWasShown](SlideOutViewController& s) {
            if (s.rear_ && onScreen && changed) s.rear_->endAppearanceTransition();
            if (auto d = s.delegate()) d->didMoveToPosition(s, p);
        });
    if (animated) {
        // position_ and the frames are already set by now; the animation has an empty body and
        // serves to run finish when it completes.
        View::animate(kAnimationDuration, {}, [finish](bool) { finish(); });
    } else {
        finish();
    }
}

void SlideOutViewController::revealToggle(bool animated) {
    // Any position other than Left closes, so a front moved to the left side also goes back to
    // Left and not across to Right.
    setFrontViewPosition(
        position_ == FrontViewPosition::Left ? FrontViewPosition::Right : FrontViewPosition::Left,
        animated);
}

void SlideOutViewController::rightRevealToggle(bool animated) {
    setFrontViewPosition(position_ == FrontViewPosition::Left ? FrontViewPosition::LeftSide
                                                              : FrontViewPosition::Left,
                         animated);
}

void SlideOutViewController::setFrontViewController(std::shared_ptr<ViewController> front, bool) {
    adopt();
    // The same controller again is left alone; otherwise it would be taken off its parent and sent
    // through a needless disappearance.
    if (front == front_) return;
    bool onScreen = appearanceState() == AppearanceState::Appeared;
    auto old = front_;
    if (old) {
        // The old front's view is removed between the begin and end calls, and only then is the
        // old front detached as a child.
        if (onScreen) old->beginAppearanceTransition(false, false);
        if (old->viewIfLoaded()) old->viewIfLoaded()->removeFromSuperview();
        if (onScreen) old->endAppearanceTransition();
        old->removeFromParentViewController();
    }
    front_ = std::move(front);
    if (!front_) return;
    addChildViewController(front_);
    front_->didMoveToParentViewController(shared_from_this());
    if (isViewLoaded()) {
        auto v = front_->view();
        // Added last and so above the rear, which insertRear puts at index 0. place then gives it
        // the offset of the current position, so an open menu stays open.
        viewIfLoaded()->addSubview(v);
        place();
        if (onScreen) {
            // The appearance calls come after the view has its parent and frame, so the new front
            // hears them in its final place.
            front_->beginAppearanceTransition(true, false);
            front_->endAppearanceTransition();
        }
    }
}

void SlideOutViewController::pushFrontViewController(std::shared_ptr<ViewController> front,
                                                     bool animated) {
    setFrontViewController(std::move(front), animated);
    // The swap comes first, so it is the new front that slides closed. Even when the controller
    // passed is already the front, an open menu is closed.
    if (position_ != FrontViewPosition::Left)
        setFrontViewPosition(FrontViewPosition::Left, animated);
}

const std::shared_ptr<PanGestureRecognizer>& SlideOutViewController::panGestureRecognizer() {
    if (pan_) return pan_;
    pan_ = std::make_shared<PanGestureRecognizer>();
    // The controller owns the recognizer, so a strong capture of the controller here would form a
    // cycle and neither would be freed.
    pan_->addAction(base::bindWeak(this, [](SlideOutViewController& s, GestureRecognizer& g) {
        auto& pan = static_cast<PanGestureRecognizer&>(g);
        if (!s.front_ || !s.front_->viewIfLoaded()) return;
        auto fv = s.front_->viewIfLoaded();
        // The translation counts from the start of the drag, so it is added to the offset saved at
        // Began. In the Began call itself, x still uses the previous start and is not read.
        double x = s.panStartX_ + pan.translationInView().x;
        switch (g.state()) {
            case GestureRecognizer::State::Began:
                s.panStartX_ = fv->frame().x();
                break;
            case GestureRecognizer::State::Changed:
                // Limits the drag to the two reveal widths: from 0, a translation of 300 stops at
                // 272 and one of -300 at -260 with the defaults. position_ does not change until
                // the drag ends.
                fv->setFrame({std::max(-s.rightWidth_, std::min(s.rearWidth_, x)), 0,
                              fv->frame().width(), fv->frame().height()});
                break;
            case GestureRecognizer::State::Ended: {
                // Settles on the nearer side, or follows a quick flick.
                double v = pan.velocityInView().x;
                FrontViewPosition to = FrontViewPosition::Left;
                // With the default width of 272, letting go beyond 136 opens the rear, as does a
                // rightward speed above 250 from a shorter drag. The test for the left side comes
                // second and wins if both hold.
                if (x > s.rearWidth_ / 2 || v > 250) to = FrontViewPosition::Right;
                if (x < -s.rightWidth_ / 2 || v < -250) to = FrontViewPosition::LeftSide;
                // From an open rear, a flick left only closes. Without this, a speed of -300 would
                // carry the front past closed to the left side.
                if (s.position_ == FrontViewPosition::Right && v < -250)
                    to = FrontViewPosition::Left;
                s.setFrontViewPosition(to, true);
                break;
            }
            default:
                break;
        }
    }));
    return pan_;
}

}  // namespace ui
