#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/RunLoop.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/View.h"

namespace ui {

// What alerts and action sheets share: a list of button titles, and a tap on one that tells the
// delegate and the handler, then goes away (after kDismissDuration when animated). `Self` is the
// alert or sheet class, `Delegate` its delegate with clickedButtonAtIndex,
// willDismissWithButtonIndex and didDismissWithButtonIndex.
template <class Self, class Delegate>
class ChoiceView : public View {
  public:
    static constexpr double kDismissDuration = 0.2;
    using Handler = std::function<void(Self&, int index)>;

    int addButtonWithTitle(const std::string& title) {
        buttons_.push_back(title);
        setNeedsLayout();
        return int(buttons_.size()) - 1;
    }
    int numberOfButtons() const { return int(buttons_.size()); }
    std::string buttonTitleAtIndex(int index) const {
        if (index < 0 || index >= numberOfButtons()) return {};
        return buttons_[std::size_t(index)];
    }
    int cancelButtonIndex() const { return cancelIndex_; }
    void setHandler(Handler h) { handler_ = std::move(h); }
    std::shared_ptr<Delegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<Delegate>& d) { delegate_ = d; }
    bool isVisible() const { return visible_; }

    // What a tap on a button does.
    void clickButtonAtIndex(int index) {
        if (!visible_ || dismissing_ || index < 0 || index >= numberOfButtons()) return;
        auto keep = shared_from_this();
        if (auto d = delegate()) d->clickedButtonAtIndex(self(), index);
        if (handler_) handler_(self(), index);
        dismissWithClickedButtonIndex(index, true);
    }

    // Goes away as if that button had been tapped, without the clicked call.
    void dismissWithClickedButtonIndex(int index, bool animated) {
        if (!visible_ || dismissing_) return;
        dismissing_ = true;
        willHide();
        if (auto d = delegate()) d->willDismissWithButtonIndex(self(), index);
        auto me = base::sharedFrom(this);
        auto finish = [me, index] {
            me->removeFromSuperview();
            me->visible_ = false;
            me->dismissing_ = false;
            me->didHide();
            if (auto d = me->delegate()) d->didDismissWithButtonIndex(me->self(), index);
        };
        if (animated)
            base::RunLoop::main().postDelayed(kDismissDuration, finish);
        else
            finish();
    }

  protected:
    explicit ChoiceView(const std::shared_ptr<Delegate>& delegate) : delegate_(delegate) {}
    ChoiceView(gfx::Rect frame, const std::shared_ptr<Delegate>& delegate)
        : View(frame), delegate_(delegate) {}

    // Called as the dismissal starts, and once the view has left the screen.
    virtual void willHide() {}
    virtual void didHide() {}

    // A button that clicks `index` while this view lives.
    std::shared_ptr<Button> makeChoiceButton(int index, gfx::Rect frame) {
        auto button = Button::create(Button::Type::System, frame);
        button->setTitle(buttons_[std::size_t(index)]);
        button->addAction(
            base::bindWeak(this, [index](ChoiceView& me) { me.clickButtonAtIndex(index); }),
            ControlEvent::TouchUpInside);
        return button;
    }

    Self& self() { return static_cast<Self&>(*this); }

    std::vector<std::string> buttons_;
    int cancelIndex_ = -1;
    bool visible_ = false;

  private:
    std::weak_ptr<Delegate> delegate_;
    Handler handler_;
    bool dismissing_ = false;
};

}  // namespace ui
