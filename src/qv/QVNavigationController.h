#pragma once

#include <memory>

#include "platform/ui/NavigationController.h"
#include "qv/QVContainer.h"

class QVTabBarController;
class QVTabBarItem;

// The library's navigation stack: rotation rules from the screen on top, a reference to the
// container that holds it, and a tab button when it is one tab of a QVTabBarController.
class QVNavigationController : public ui::NavigationController, public QVContainer {
  public:
    // A root that is a QVViewController gets this stack as its parent; later screens do not.
    static std::shared_ptr<QVNavigationController> create(
        std::shared_ptr<ui::ViewController> root = {});
    explicit QVNavigationController(std::shared_ptr<ui::ViewController> root = {});
    std::string className() const override { return "QVNavigationController"; }

    std::shared_ptr<QVContainer> qvParentViewController() const { return parent_.lock(); }
    void setQvParentViewController(const std::shared_ptr<QVContainer>& parent) { parent_ = parent; }
    const std::shared_ptr<QVTabBarItem>& qvTabBarItem() const { return tabBarItem_; }
    void setQvTabBarItem(std::shared_ptr<QVTabBarItem> item) { tabBarItem_ = std::move(item); }
    // The tab container that holds this stack, if any.
    std::shared_ptr<QVTabBarController> qvTabBarController() const;

    unsigned supportedInterfaceOrientations() const override;
    bool shouldAutorotate() const override;

  private:
    std::weak_ptr<QVContainer> parent_;
    std::shared_ptr<QVTabBarItem> tabBarItem_;
};
