/*
 * Ties the user screen to the slide-out menu and reports its appearances to the event tracker. The
 * container's position reports set one flag, which is read when the screen goes away to decide
 * whether the menu needs closing.
 */
#include "app/shell/MyQVSUserViewController.h"

#include "app/core/DXEventTracker.h"
#include "app/shell/SlideOutMenuControl.h"

void MyQVSUserViewController::viewDidLoad() {
    QVSUserViewController::viewDidLoad();
    SlideOutMenuControl::install(
        *this, std::dynamic_pointer_cast<ui::SlideOutViewControllerDelegate>(shared_from_this()));
}

// Reported here rather than on loading, so coming back to the screen counts again.
void MyQVSUserViewController::viewDidAppear(bool animated) {
    QVSUserViewController::viewDidAppear(animated);
    DXEventTracker::trackScreen(kScreenName);
}

void MyQVSUserViewController::viewWillDisappear(bool animated) {
    QVSUserViewController::viewWillDisappear(animated);
    SlideOutMenuControl::closeMenuIfShown(*this, isLeftActive_);
}

void MyQVSUserViewController::willMoveToPosition(ui::SlideOutViewController&,
                                                 ui::FrontViewPosition position) {
    isLeftActive_ = SlideOutMenuControl::showsMenu(position);
}
