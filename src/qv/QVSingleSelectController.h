#pragma once

#include <memory>
#include <string>
#include <vector>

#include "qv/QVViewController.h"

namespace gfx {
class Image;
}
namespace ui {
class TableView;
class TableViewCell;
}  // namespace ui
class QVSingleSelectController;

// Hears the picker's buttons; it closes the picker itself.
class QVSingleSelectControllerDelegate {
  public:
    virtual ~QVSingleSelectControllerDelegate() = default;
    virtual void willDismissQVSingleSelectController(QVSingleSelectController&) {}
    virtual void qvSingleSelectControllerDidSelectItemAtIndex(QVSingleSelectController&,
                                                              int /*index*/) {}
};

// A grouped list of strings with one marked; "Done" reports the marked index, "Cancel" that the
// user left. Tapping a row moves the mark; nothing is reported before "Done".
class QVSingleSelectController : public QVViewController {
  public:
    static constexpr const char* kCellIdentifier = "identifier";

    static std::shared_ptr<QVSingleSelectController> create();
    QVSingleSelectController();
    std::string className() const override { return "QVSingleSelectController"; }

    const std::shared_ptr<ui::TableView>& tableView() const { return table_; }
    const std::vector<std::string>& list() const { return list_; }
    void setList(std::vector<std::string> list) { list_ = std::move(list); }
    int selectedIndex() const { return selectedIndex_; }
    void setSelectedIndex(int index) { selectedIndex_ = index; }
    std::shared_ptr<QVSingleSelectControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVSingleSelectControllerDelegate>& d) { delegate_ = d; }

    void loadView() override;
    void viewDidLoad() override;
    void didSelectRow(int row);
    // Hooks: the mark's image (none: the platform's checkmark) and a row's look.
    virtual std::shared_ptr<gfx::Image> checkmarkImage() const { return nullptr; }
    virtual void setupCell(ui::TableViewCell& cell, int row);
    void leftNavigationButtonTapped() override;
    void rightNavigationButtonTapped() override;

  private:
    class Rows;
    std::shared_ptr<ui::TableView> table_;
    std::shared_ptr<Rows> rows_;
    std::vector<std::string> list_;
    int selectedIndex_ = 0;
    std::weak_ptr<QVSingleSelectControllerDelegate> delegate_;
};

class QVSingleSelectController_iPhone : public QVSingleSelectController {
  public:
    std::string className() const override { return "QVSingleSelectController_iPhone"; }
};

class QVSingleSelectController_iPad : public QVSingleSelectController {
  public:
    std::string className() const override { return "QVSingleSelectController_iPad"; }
};
