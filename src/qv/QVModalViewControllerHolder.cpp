/*
 * Takes its own view off the screen after a screen presented from it has gone. viewWillAppear
 * notes in dismissed_ that something was still presented, and viewDidAppear acts on that note.
 */
#include "qv/QVModalViewControllerHolder.h"

#include "platform/ui/Device.h"
#include "platform/ui/View.h"

void QVModalViewControllerHolder::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    view()->setBackgroundColor(gfx::Color::clear());
    dismissed_ = false;
}

void QVModalViewControllerHolder::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    // Appearing while still presenting: the presented screen is going away.
    if (presentedViewController()) dismissed_ = true;
}

void QVModalViewControllerHolder::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    // The flag is read and then cleared, so one dismissal removes the view once; an appearance
    // with nothing presented leaves the view in place.
    bool uncover = dismissed_;
    dismissed_ = false;
    if (uncover) view()->removeFromSuperview();
}

bool QVModalViewControllerHolder::shouldAutorotateToInterfaceOrientation(
    unsigned orientation) const {
    if (ui::Device::current().isPad()) return true;
    return orientation == ui::InterfaceOrientation::Portrait;
}
