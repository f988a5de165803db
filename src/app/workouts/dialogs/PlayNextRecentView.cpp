/*
 * Shows either the next or the previous group of one layout as an overlay and forwards its taps to
 * a weakly held delegate. makePlayNextRecentView picks the device class, whose name selects the
 * layout, and returns the view only once initWithFrame has loaded it.
 */
#include "app/workouts/dialogs/PlayNextRecentView.h"

#include "platform/base/Log.h"
#include "platform/ui/Device.h"
#include "platform/ui/Label.h"

void PlayNextRecentView::bindOutlets(ui::OutletBinder& b) {
    b.outlet("playPreviousView", playPreviousView);
    b.outlet("playNextView", playNextView);
    b.outlet("lbRecent", lbRecent);
    b.outlet("lbNext", lbNext);
    b.action("didPrevious", this, &PlayNextRecentView::didPrevious);
    b.action("didNext", this, &PlayNextRecentView::didNext);
}

bool PlayNextRecentView::initWithFrame(gfx::Rect frame,
                                       const std::shared_ptr<PlayNextRecentViewDelegate>& d,
                                       bool forNext) {
    setFrame(frame);
    auto loaded = ui::LayoutLoader::load(className(), this);
    if (!loaded) {
        LOG_ERROR("{}", loaded.error().localizedDescription());
        return false;
    }
    delegate_ = d;
    setBackgroundColor(gfx::Color::clear());
    // Only the origin of the given frame survives; the size comes from the next group.
    setFrame({frame.origin, playNextView->frame().size});
    auto group = forNext ? playNextView : playPreviousView;
    // The group keeps its size but moves to the overlay's corner, dropping its position from the
    // layout. The other group is never added, so it stays off screen.
    group->setFrame({{0, 0}, group->frame().size});
    addSubview(group);
    return true;
}

void PlayNextRecentView::hide(bool hide) {
    // Transparency alone could leave the buttons live, so interaction is switched off too.
    setAlpha(hide ? 0.0 : 1.0);
    setUserInteractionEnabled(!hide);
}

void PlayNextRecentView::hideNextView(bool h) {
    hide(h);
}

void PlayNextRecentView::hidePrevView(bool h) {
    hide(h);
}

void PlayNextRecentView::didPrevious() {
    if (auto d = delegate()) d->playViewDidPrevious();
}

void PlayNextRecentView::didNext() {
    if (auto d = delegate()) d->playViewDidNext();
}

std::shared_ptr<PlayNextRecentView> makePlayNextRecentView(
    gfx::Rect frame, const std::shared_ptr<PlayNextRecentViewDelegate>& d, bool forNext) {
    std::shared_ptr<PlayNextRecentView> view;
    if (ui::Device::current().isPad())
        view = std::make_shared<PlayNextRecentView_iPad>();
    else
        view = std::make_shared<PlayNextRecentView_iPhone>();
    if (!view->initWithFrame(frame, d, forNext)) return nullptr;
    return view;
}
