/*
 * Shows a list of strings in a table and tracks which row is marked. The nested Rows object serves
 * as the table's data source and delegate and forwards its questions and taps to the controller,
 * which fills cells in setupCell and moves the mark in didSelectRow. The mark lives only in
 * selectedIndex_, and the table is reloaded to show a change. The navigation buttons just inform
 * the delegate.
 */
#include "qv/QVSingleSelectController.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/SystemTexts.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

namespace {

// Finds the custom mark again in a recycled cell; setupCell falls back to the platform's accessory
// when no view carries this tag.
constexpr int kMarkTag = 7301;

}  // namespace

// The table's rows and taps, while the picker lives.
class QVSingleSelectController::Rows : public ui::TableViewDataSource,
                                       public ui::TableViewDelegate {
  public:
    // The controller owns this object through rows_, so the way back is weak to avoid a cycle;
    // once the controller is gone the table gets 0 rows and taps do nothing.
    explicit Rows(std::weak_ptr<ui::ViewController> owner) : owner_(std::move(owner)) {}
    int numberOfRowsInSection(ui::TableView&, int) override {
        auto o = lock();
        return o ? int(o->list().size()) : 0;
    }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             const ui::IndexPath& p) override {
        auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
        auto o = lock();
        if (!cell) {
            cell = std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::Default,
                                                       kCellIdentifier);
            cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
            // The mark is added only when a cell is created. A recycled cell already has it, and
            // adding it on each use would stack image views.
            if (auto image = o ? o->checkmarkImage() : nullptr) {
                auto mark = std::make_shared<ui::ImageView>(image);
                mark->setTag(kMarkTag);
                cell->addSubview(mark);
            }
        }
        if (o) o->setupCell(*cell, p.row);
        return cell;
    }
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& p) override {
        if (auto o = lock()) o->didSelectRow(p.row);
    }

  private:
    std::shared_ptr<QVSingleSelectController> lock() const {
        // The static cast holds because loadView, the one place that creates Rows, passes the
        // controller's own weak pointer.
        return std::static_pointer_cast<QVSingleSelectController>(owner_.lock());
    }
    std::weak_ptr<ui::ViewController> owner_;
};

std::shared_ptr<QVSingleSelectController> QVSingleSelectController::create() {
    return std::make_shared<QVSingleSelectController>();
}

QVSingleSelectController::QVSingleSelectController() {
    // Created here rather than in loadView, so tableView() can be used before the view is loaded.
    table_ = std::make_shared<ui::TableView>(gfx::Rect{}, ui::TableView::Style::Grouped);
    table_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
    table_->setAllowsSelectionDuringEditing(true);
    table_->setBackgroundColor(gfx::Color::clear());
}

void QVSingleSelectController::loadView() {
    QVViewController::loadView();
    // weak_from_this() is still empty during construction, so Rows cannot be made in the
    // constructor.
    rows_ = std::make_shared<Rows>(weak_from_this());
    table_->setDataSource(rows_);
    table_->setDelegate(rows_);
    const auto& root = viewIfLoaded();
    table_->setFrame(root->bounds());
    root->addSubview(table_);
    addRightStandardNavigationButtonWithText(ui::systemText("Done"));
    addLeftStandardNavigationButtonWithText(ui::systemText("Cancel"));
}

void QVSingleSelectController::viewDidLoad() {
    QVViewController::viewDidLoad();
    table_->reloadData();
}

void QVSingleSelectController::setupCell(ui::TableViewCell& cell, int row) {
    // A row outside the list gets an empty text instead of reading past the end.
    cell.textLabel()->setText(row >= 0 && row < int(list_.size()) ? list_[std::size_t(row)]
                                                                  : std::string());
    auto mark = cell.viewWithTag(kMarkTag);
    bool marked = row == selectedIndex_;
    if (mark) {
        mark->setHidden(!marked);
        mark->setAlpha(marked ? 1 : 0);
    } else {
        // Both cases are set explicitly, since a recycled cell may still carry the checkmark of
        // the row it showed before.
        cell.setAccessoryType(marked ? ui::TableViewCell::Accessory::Checkmark
                                     : ui::TableViewCell::Accessory::None);
    }
}

void QVSingleSelectController::didSelectRow(int row) {
    selectedIndex_ = row;
    // Reloading the table clears the old mark as well as drawing the new one.
    table_->reloadData();
}

void QVSingleSelectController::leftNavigationButtonTapped() {
    // selectedIndex_ is not put back here: after a cancel it still holds the last tapped row.
    if (auto d = delegate()) d->willDismissQVSingleSelectController(*this);
}

void QVSingleSelectController::rightNavigationButtonTapped() {
    // Without a tap this reports the index set beforehand, or the initial 0.
    if (auto d = delegate()) d->qvSingleSelectControllerDidSelectItemAtIndex(*this, selectedIndex_);
}
