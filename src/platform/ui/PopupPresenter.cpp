/*
 * Shows one popup per host by laying an overlay, with a dimming button and the popup's view, over
 * the outermost container, and records it in a map keyed by the host pointer. A tap on the button
 * starts the dismissal for the same host. Dismissing marks the entry as closing and animates out;
 * the completion then erases the entry, removes the views and runs the caller's callback. Until
 * then the lookups still find the popup, and another one for that host is refused.
 */
#include "platform/ui/PopupPresenter.h"

#include <map>

#include "platform/base/Log.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace ui {

namespace {
struct Popup {
    // The host is only observed, while the entry owns the popup and the overlay and so keeps both
    // alive until it is erased.
    std::weak_ptr<ViewController> host;
    std::shared_ptr<ViewController> popup;
    std::shared_ptr<View> overlay;
    std::function<void()> dismissed;
    bool appearanceCalls = false;
    bool closing = false;
};

std::map<const ViewController*, Popup>& popups() {
    static base::SharedSlot<std::map<const ViewController*, Popup>> m;
    return *m.get();
}

// Follows the cover view when it takes a new size (a turn): the dimming covers it whole and the
// popup, at its own size, stays in its middle, unless it is on its way out. A popup shown as large
// as the cover stays as large as it.
class PopupOverlay : public View {
  public:
    explicit PopupOverlay(gfx::Rect frame) : View(frame) {
        setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
        // layoutSubviews places both parts itself, so the popup keeps its own size instead of
        // being stretched by its mask.
        setAutoresizesSubviews(false);
    }
    std::string className() const override { return "PopupOverlay"; }
    void setParts(const std::shared_ptr<View>& dim, const std::shared_ptr<View>& popup) {
        dim_ = dim;
        popup_ = popup;
        // Judged once, so the popup must already have its final size here. A 320 x 480 popup on a
        // 320 x 480 cover follows later sizes; a 300 x 480 one is only centred again.
        fillsCover_ = popup->frame().size == bounds().size;
    }
    void setLeaving() { leaving_ = true; }
    void layoutSubviews() override {
        if (auto dim = dim_.lock()) dim->setFrame(bounds());
        auto popup = popup_.lock();
        // Centring the popup while it leaves would pull it back from its slide out, so only the
        // dimming follows the cover then.
        if (!popup || leaving_) return;
        if (fillsCover_) popup->setFrame(bounds());
        popup->setCenter(bounds().center());
    }

  private:
    std::weak_ptr<View> dim_;
    std::weak_ptr<View> popup_;
    bool leaving_ = false;
    bool fillsCover_ = false;
};

// The view the popup covers: the outermost container's view, so that bars are dimmed too.
std::shared_ptr<View> coverView(const std::shared_ptr<ViewController>& host) {
    auto top = host;
    while (auto p = top->parentViewController()) top = p;
    return top->view();
}

// Gives the frame just outside the area where a slide in starts or a slide out ends. Of the two
// sides in a slide's name, the first is used coming in and the second going out. A 200 x 100 popup
// centred at (60, 190) in a 320 x 480 area enters with SlideBottomTop from y = 480 and leaves to y
// = -100, with x kept at 60.
gfx::Rect offscreen(const gfx::Rect& f, const gfx::Rect& area, PopupAnimation a, bool incoming) {
    using A = PopupAnimation;
    bool fromBottom = incoming ? (a == A::SlideBottomTop || a == A::SlideBottomBottom)
                               : (a == A::SlideBottomBottom || a == A::SlideTopBottom);
    bool fromTop = incoming ? (a == A::SlideTopTop || a == A::SlideTopBottom)
                            : (a == A::SlideBottomTop || a == A::SlideTopTop);
    bool fromLeft = incoming ? (a == A::SlideLeftLeft || a == A::SlideLeftRight)
                             : (a == A::SlideLeftLeft || a == A::SlideRightLeft);
    bool fromRight = incoming ? (a == A::SlideRightLeft || a == A::SlideRightRight)
                              : (a == A::SlideLeftRight || a == A::SlideRightRight);
    gfx::Rect r = f;
    if (fromBottom) r.origin.y = area.maxY();
    if (fromTop) r.origin.y = area.minY() - f.height();
    if (fromLeft) r.origin.x = area.minX() - f.width();
    if (fromRight) r.origin.x = area.maxX();
    return r;
}
}  // namespace

void PopupPresenter::presentPopupViewController(const std::shared_ptr<ViewController>& host,
                                                const std::shared_ptr<ViewController>& popup,
                                                PopupAnimation animation,
                                                std::function<void()> dismissed,
                                                PopupAppearanceCalls appearance) {
    if (!host || !popup) return;
    if (popups().count(host.get())) {
        LOG_WARNING("ui: {} already shows a popup", host->className());
        return;
    }
    auto cover = coverView(host);
    auto overlay = std::make_shared<PopupOverlay>(cover->bounds());
    overlay->setOutletName("popupOverlay");
    auto dim = Button::create(Button::Type::Custom, overlay->bounds());
    dim->setBackgroundColor(gfx::Color::black().withAlpha(0.5));
    dim->setAccessibilityLabel("popupBackground");
    // Bound weakly, because the overlay hangs in a view tree that the host may own, and a strong
    // reference from the button could then form a cycle. The tap closes the popup with the
    // animation it was presented with.
    dim->addAction(base::bindWeak(host,
                                  [animation](ViewController& h) {
                                      dismissPopupViewController(base::sharedFrom(&h), animation);
                                  }),
                   ControlEvent::TouchUpInside);
    overlay->addSubview(dim);
    auto pv = popup->view();
    gfx::Rect f = pv->frame();
    gfx::Rect area = overlay->bounds();
    gfx::Rect finalFrame{area.midX() - f.width() / 2, area.midY() - f.height() / 2, f.width(),
                         f.height()};
    pv->setFrame(finalFrame);
    overlay->addSubview(pv);
    overlay->setParts(dim, pv);
    cover->addSubview(overlay);
    const bool calls = appearance == PopupAppearanceCalls::Sent;
    // Recorded before the appearance calls, so hostViewController already finds the popup while it
    // is told that it will appear.
    popups()[host.get()] = {host, popup, overlay, std::move(dismissed), calls};
    if (calls) popup->beginAppearanceTransition(true, true);
    std::weak_ptr<ViewController> weakPopup = popup;
    auto appeared = [weakPopup, calls](bool) {
        if (auto p = weakPopup.lock(); p && calls) p->endAppearanceTransition();
    };
    if (animation == PopupAnimation::Fade) {
        View::animate(
            kAnimationDuration, [overlay] { overlay->setAlpha(1); }, appeared);
    } else {
        // The final frame was set first, for setParts and as the target of the slide. Only the
        // popup's view moves; the dimming stays in place.
        pv->setFrame(offscreen(finalFrame, area, animation, true));
        View::animate(
            kAnimationDuration, [pv, finalFrame] { pv->setFrame(finalFrame); }, appeared);
    }
}

void PopupPresenter::dismissPopupViewController(const std::shared_ptr<ViewController>& host,
                                                PopupAnimation animation) {
    if (!host) return;
    auto it = popups().find(host.get());
    if (it == popups().end() || it->second.closing) return;
    // Set before the animation starts, so a second tap or call during it returns above and the
    // callback cannot run twice.
    it->second.closing = true;
    const ViewController* key = host.get();
    auto overlay = it->second.overlay;
    std::static_pointer_cast<PopupOverlay>(overlay)->setLeaving();
    auto pv = it->second.popup->viewIfLoaded();
    if (it->second.appearanceCalls) it->second.popup->beginAppearanceTransition(false, true);
    View::animate(
        kAnimationDuration,
        [&] {
            // A popup without a loaded view has nothing to slide, so the whole overlay fades
            // instead.
            if (animation == PopupAnimation::Fade || !pv)
                overlay->setAlpha(0);
            else
                pv->setFrame(offscreen(pv->frame(), overlay->bounds(), animation, false));
        },
        [key](bool) {
            // The entry is looked up again because the map may have changed during the animation.
            // The key is only compared, never dereferenced, so the host need not be alive by now.
            auto found = popups().find(key);
            if (found == popups().end()) return;
            // Moved out and erased before the callback runs, so the callback can present another
            // popup on the same host without being refused.
            Popup p = std::move(found->second);
            popups().erase(found);
            p.overlay->removeFromSuperview();
            if (auto v = p.popup->viewIfLoaded()) v->removeFromSuperview();
            if (p.appearanceCalls) p.popup->endAppearanceTransition();
            if (p.dismissed) p.dismissed();
        });
}

std::shared_ptr<ViewController> PopupPresenter::popupViewController(
    const std::shared_ptr<ViewController>& host) {
    auto it = popups().find(host.get());
    return it == popups().end() ? nullptr : it->second.popup;
}

std::shared_ptr<ViewController> PopupPresenter::hostViewController(
    const std::shared_ptr<ViewController>& popup) {
    // The map is keyed by host, so finding one by its popup takes a search through the values. The
    // result is also null when the host itself has gone.
    for (const auto& [key, p] : popups())
        if (p.popup == popup) return p.host.lock();
    return nullptr;
}

std::shared_ptr<View> PopupPresenter::overlayView(const std::shared_ptr<ViewController>& host) {
    auto it = popups().find(host.get());
    return it == popups().end() ? nullptr : it->second.overlay;
}

}  // namespace ui
