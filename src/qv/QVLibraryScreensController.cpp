#include "qv/QVLibraryScreensController.h"

#include "platform/base/WeakCallback.h"
#include "platform/ui/View.h"
#include "qv/BaseViewController_iPhone.h"
#include "qv/QVBaseViewController.h"
#include "qv/QVNavigationController.h"
#include "qv/QVTabBar.h"
#include "qv/QVTabBarController.h"
#include "qv/QVViewController.h"

namespace {

// A library screen of type `Base` whose left button closes the whole sample.
template <class Base>
class Closable : public Base {
  public:
    Closable(std::string title, std::weak_ptr<QVLibraryScreensController> host) : host_(host) {
        this->setTitle(std::move(title));
    }
    void leftNavigationButtonTapped() override {
        if (auto host = host_.lock()) host->close();
    }

  private:
    std::weak_ptr<QVLibraryScreensController> host_;
};

template <class Base>
std::shared_ptr<QVNavigationController> tab(const std::string& title,
                                            const std::weak_ptr<QVLibraryScreensController>& host) {
    auto screen = std::make_shared<Closable<Base>>(title, host);
    screen->addLeftStandardNavigationButtonWithText(QVLibraryScreensController::kCloseTitle);
    auto nav = QVNavigationController::create(screen);
    auto item = QVTabBarItem::create();
    item->setTitle(title);
    nav->setQvTabBarItem(item);
    return nav;
}

}  // namespace

std::shared_ptr<QVLibraryScreensController> QVLibraryScreensController::create() {
    return std::make_shared<QVLibraryScreensController>();
}

void QVLibraryScreensController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    auto self = std::static_pointer_cast<QVLibraryScreensController>(shared_from_this());
    std::weak_ptr<QVLibraryScreensController> host = self;
    tabs_ = QVTabBarController::create();
    auto info = tab<BaseViewController_iPhone>("Base", host);
    std::static_pointer_cast<BaseViewController_iPhone>(info->viewControllers().front())
        ->addRightSmallRoundedButtonWithTitle("Info");
    tabs_->setControllers({tab<QVViewController>("Screen", host), info,
                           tab<QVBaseViewController>("Orientation", host)});
    tabs_->setTabBarHeight(kTabBarHeight);
    auto root = view();
    tabs_->view()->setFrame(root->bounds());
    root->addSubview(tabs_->view());
}

void QVLibraryScreensController::close() {
    dismissViewControllerAnimated(true);
}
