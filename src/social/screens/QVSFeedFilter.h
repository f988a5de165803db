#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/base/Value.h"
#include "platform/ui/Control.h"
#include "platform/ui/TableView.h"

// The feed screen's drop-down: a list of rows over a see-through control. Choosing a row, or a
// touch on the control outside the rows, sends ValueChanged; the owner reads `selectedIndex`
// and `rowChosen` (NO for a touch outside the rows, which chooses nothing).
// Each item may hold "title" (already localized) and "image" (a picture name); other keys are
// the owner's.
class QVSFeedFilter : public ui::Control,
                      public ui::TableViewDataSource,
                      public ui::TableViewDelegate {
  public:
    static constexpr const char* kCellIdentifier = "FilterCell";
    static constexpr int kImageTag = 10;
    static constexpr double kAnimationDuration = 0.2;

    // Over the main screen's bounds.
    static std::shared_ptr<QVSFeedFilter> create();
    static std::shared_ptr<QVSFeedFilter> create(gfx::Rect frame);
    explicit QVSFeedFilter(gfx::Rect frame) : ui::Control(frame) {}
    std::string className() const override { return "QVSFeedFilter"; }

    // Reloads the rows; the list becomes as tall as its rows.
    void reload();
    // The "title" of the chosen item.
    std::string currentTitle() const;
    // The list slides down to the top (0.2 s when animated) and the control shows.
    void showAnimated(bool animated);
    // The list slides up by its own height and the control turns transparent.
    void hideAnimated(bool animated);
    void filterTouched();

    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                             const ui::IndexPath&) override;
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    const std::vector<base::Value>& items() const { return items_; }
    void setItems(std::vector<base::Value> items) { items_ = std::move(items); }
    int selectedIndex() const { return selectedIndex_; }
    // Whether the last ValueChanged came from a row.
    bool rowChosen() const { return rowChosen_; }
    void setSelectedIndex(int index) { selectedIndex_ = index; }

  private:
    void build();
    void placeImage(ui::TableViewCell& cell, const base::Value& item) const;

    std::shared_ptr<ui::TableView> tableView_;
    std::vector<base::Value> items_;
    int selectedIndex_ = 0;
    bool rowChosen_ = false;
};
