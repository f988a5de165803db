#pragma once

#include <memory>
#include <string>

#include "platform/ui/ViewController.h"

class QVTabBarController;
class QVTableViewDelegate;
namespace ui {
class TableViewDataSource;
}

// Shows the library's screens as a person reaches them from the terminal: a tab container whose
// tabs are library stacks holding a QVViewController, a BaseViewController_iPhone and a
// QVBaseViewController, each with a "Close" button that dismisses this screen. The first shows
// the library's views: a QVTableView of numbered rows, page dots and a badge; the last the
// value cells.
class QVLibraryScreensController : public ui::ViewController {
  public:
    static constexpr double kTabBarHeight = 49;
    static constexpr const char* kCloseTitle = "Close";

    static std::shared_ptr<QVLibraryScreensController> create();
    std::string className() const override { return "QVLibraryScreensController"; }
    const std::shared_ptr<QVTabBarController>& tabBarController() const { return tabs_; }

    void viewDidLoad() override;
    void close();

  private:
    std::shared_ptr<QVTabBarController> tabs_;
    std::shared_ptr<QVTableViewDelegate> rows_;
    std::shared_ptr<ui::TableViewDataSource> valueRows_;
};
