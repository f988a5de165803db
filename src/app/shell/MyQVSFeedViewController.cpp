/*
 * Ties the feed screen to the slide-out menu: loading installs the menu control, each reported
 * position updates one flag, and leaving the screen passes that flag on so that a menu still
 * showing is closed.
 */
#include "app/shell/MyQVSFeedViewController.h"

#include "app/shell/SlideOutMenuControl.h"

void MyQVSFeedViewController::viewDidLoad() {
    QVSFeedViewController::viewDidLoad();
    SlideOutMenuControl::install(
        *this, std::dynamic_pointer_cast<ui::SlideOutViewControllerDelegate>(shared_from_this()));
}

void MyQVSFeedViewController::viewWillDisappear(bool animated) {
    QVSFeedViewController::viewWillDisappear(animated);
    SlideOutMenuControl::closeMenuIfShown(*this, isLeftActive_);
}

void MyQVSFeedViewController::willMoveToPosition(ui::SlideOutViewController&,
                                                 ui::FrontViewPosition position) {
    isLeftActive_ = SlideOutMenuControl::showsMenu(position);
}
