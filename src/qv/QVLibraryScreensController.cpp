/*
 * Builds a sample of library screens inside one tab container and feeds their tables with fixed
 * rows. viewDidLoad makes each tab through the tab template, which wraps a Closable screen in a
 * navigation stack, then fills two of the screens through addViews and addValueCells. The row
 * sources and the tab container are kept in members. A tap on a screen's left button runs the
 * other way: Closable locks its weak pointer to the controller and calls close, which dismisses
 * the whole sample.
 */
#include "qv/QVLibraryScreensController.h"

#include "platform/base/WeakCallback.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"
#include "qv/BaseViewController_iPhone.h"
#include "qv/QVBadgeView.h"
#include "qv/QVBaseViewController.h"
#include "qv/QVEditableRecommendedValueTableViewCell.h"
#include "qv/QVEditableValueTableViewCell.h"
#include "qv/QVNavigationController.h"
#include "qv/QVPageView.h"
#include "qv/QVTabBar.h"
#include "qv/QVTabBarController.h"
#include "qv/QVTableView.h"
#include "qv/QVValueTableViewCell.h"
#include "qv/QVViewController.h"

namespace {

// A library screen of type `Base` whose left button closes the whole sample.
template <class Base>
class Closable : public Base {
  public:
    Closable(std::string title, std::weak_ptr<QVLibraryScreensController> host) : host_(host) {
        // The base depends on the template parameter, so its members are found only through
        // `this->`.
        this->setTitle(std::move(title));
    }
    void leftNavigationButtonTapped() override {
        if (auto host = host_.lock()) host->close();
    }

  private:
    // Weak, because the host owns the tab container and through it this screen; a strong pointer
    // would close a cycle. Once the host is gone, a tap does nothing.
    std::weak_ptr<QVLibraryScreensController> host_;
};

// Returns the stack, not the screen: callers get the screen back as the first of the stack's view
// controllers and cast it to the same `Base`. The title serves both the screen and its tab item.
template <class Base>
std::shared_ptr<QVNavigationController> tab(const std::string& title,
                                            const std::weak_ptr<QVLibraryScreensController>& host) {
    auto screen = std::make_shared<Closable<Base>>(title, host);
    screen->addLeftStandardNavigationButtonWithText(QVLibraryScreensController::kCloseTitle);
    auto nav = QVNavigationController::create(screen);
    auto item = QVTabBarItem::create();
    item->setTitle(title);
    // Plain buttons without the pictures an application gives its tabs: dark on the light page,
    // the current tab in the system's blue.
    item->setTitleColor(gfx::Color::darkGray());
    item->setTitleColor(gfx::Color::systemBlue(), ui::ControlState::Selected);
    nav->setQvTabBarItem(item);
    return nav;
}

// Numbered rows, each cell a label.
class NumberedRows : public QVTableViewDelegate {
  public:
    // The section is ignored, so a table with several sections would repeat the same rows in each.
    std::optional<int> numberOfRowsForSection(QVTableView&, int) override { return 30; }
    std::shared_ptr<QVTableViewCell> cellViewForIndexPath(QVTableView& table,
                                                          const ui::IndexPath& p) override {
        auto cell = table.dequeueCell();
        // A dequeued cell already carries its label, so one is added only to a new cell; otherwise
        // labels would pile up with each reuse.
        if (!cell) {
            cell = std::make_shared<QVTableViewCell>();
            auto label = std::make_shared<ui::Label>(gfx::Rect{10, 0, 280, 40});
            label->setTag(1);
            cell->addSubview(label);
        }
        // The tag finds the label in new and reused cells alike. The text is set every time, since
        // a reused cell still shows its former row; row 0 reads "Row 1".
        if (auto label = std::dynamic_pointer_cast<ui::Label>(cell->viewWithTag(1)))
            label->setText("Row " + std::to_string(p.row + 1));
        return cell;
    }
};

// The library's value cells, one row each.
class ValueRows : public ui::TableViewDataSource {
  public:
    // The cells are built once and handed out again on every reload, so they are not recycled and
    // text typed into a field stays with its cell.
    ValueRows() {
        auto value = QVValueTableViewCell::create("value");
        value->textLabel()->setText("Height");
        value->detailTextLabel()->setText("180 cm");
        value->setAutoSize(true);
        auto editable = QVEditableValueTableViewCell::create({}, "editable");
        editable->textLabel()->setText("Weight");
        editable->valueTextField()->setText("72.00");
        editable->dimensionLabel()->setText("kg");
        editable->setValidCharacterSet(U"0123456789.");
        auto recommended = QVEditableRecommendedValueTableViewCell::create({}, "recommended");
        recommended->textLabel()->setText("Protein");
        recommended->valueTextField()->setText("50.0");
        recommended->dimensionLabel()->setText("g");
        recommended->recommendedLabel()->setText("60 g");
        recommended->setDimensionWidth(20);
        recommended->setRecommendedWidth(60);
        cells_ = {value, editable, recommended};
    }
    int numberOfRowsInSection(ui::TableView&, int) override { return int(cells_.size()); }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                             const ui::IndexPath& p) override {
        // Only the row picks the cell, without a range check: the table must ask for rows 0 to 2,
        // as numberOfRowsInSection tells it, and have a single section, since one cell cannot
        // stand in two places.
        return cells_[std::size_t(p.row)];
    }

  private:
    std::vector<std::shared_ptr<ui::TableViewCell>> cells_;
};

void addValueCells(ui::View& content, const std::shared_ptr<ui::TableViewDataSource>& rows) {
    gfx::Rect b = content.bounds();
    auto table = std::make_shared<ui::TableView>(gfx::Rect{0, 70, b.width(), 200});
    table->setDataSource(rows);
    content.addSubview(table);
    table->reloadData();
}

// The library's views on a screen's content view.
void addViews(ui::View& content, const std::shared_ptr<QVTableViewDelegate>& rows) {
    // Frames are worked out once from the bounds at this moment. With bounds of 320 by 480, the
    // badge spans x 270 to 300 beside the dots, and the table spans y 100 to 360, which shows six
    // and a half rows of 40.
    gfx::Rect b = content.bounds();
    auto dots = std::make_shared<QVPageView>(gfx::Rect{0, 70, b.width(), 20});
    dots->setCount(5);
    dots->selectPageWithIndex(1);
    content.addSubview(dots);
    auto badge = QVBadgeView::create();
    badge->setFrame({b.width() - 50, 70, 30, 20});
    badge->setValue(3);
    content.addSubview(badge);
    auto table = std::make_shared<QVTableView>(gfx::Rect{0, 100, b.width(), b.height() - 220});
    table->setRowHeight(40);
    table->setRowWidth(b.width());
    table->setSectionHeaderHeight(0);
    table->setTableViewDelegate(rows);
    content.addSubview(table);
    // Comes last, when the row sizes and the delegate that supplies the rows are set.
    table->reloadData();
}

}  // namespace

// The controller has to be owned by a shared pointer, because viewDidLoad calls shared_from_this.
std::shared_ptr<QVLibraryScreensController> QVLibraryScreensController::create() {
    return std::make_shared<QVLibraryScreensController>();
}

void QVLibraryScreensController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    auto self = std::static_pointer_cast<QVLibraryScreensController>(shared_from_this());
    std::weak_ptr<QVLibraryScreensController> host = self;
    tabs_ = QVTabBarController::create();
    auto info = tab<BaseViewController_iPhone>("Base", host);
    // The cast is unchecked; it holds because tab was given the same type as its template
    // argument. Change both together.
    std::static_pointer_cast<BaseViewController_iPhone>(info->viewControllers().front())
        ->addRightSmallRoundedButtonWithTitle("Info");
    auto screen = tab<QVViewController>("Screen", host);
    // Kept in a member so that the rows live as long as this controller, however the table holds
    // its delegate.
    rows_ = std::make_shared<NumberedRows>();
    addViews(*std::static_pointer_cast<QVViewController>(screen->viewControllers().front())
                  ->contentView(),
             rows_);
    auto orientation = tab<QVBaseViewController>("Orientation", host);
    valueRows_ = std::make_shared<ValueRows>();
    addValueCells(
        *std::static_pointer_cast<QVBaseViewController>(orientation->viewControllers().front())
             ->view(),
        valueRows_);
    // This order, not the order of creation above, is the order handed to the tab container.
    tabs_->setControllers({screen, info, orientation});
    tabs_->setTabBarHeight(kTabBarHeight);
    auto root = view();
    tabs_->view()->setFrame(root->bounds());
    root->addSubview(tabs_->view());
}

void QVLibraryScreensController::close() {
    dismissViewControllerAnimated(true);
}
