#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/IndexPath.h"
#include "platform/ui/LayoutLoader.h"
#include "platform/ui/ReusePool.h"
#include "platform/ui/ScrollView.h"

namespace ui {

class Button;
class TableView;
class TableViewCell;

enum class TableViewEditingStyle { None, Delete, Insert };
enum class TableViewRowAnimation { Fade, Right, Left, Top, Bottom, None, Middle, Automatic };
enum class TableViewScrollPosition { None, Top, Middle, Bottom };

class TableViewDataSource {
  public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSectionsInTableView(TableView&) { return 1; }
    virtual int numberOfRowsInSection(TableView&, int section) = 0;
    virtual std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, const IndexPath&) = 0;
    virtual std::optional<std::string> titleForHeaderInSection(TableView&, int) {
        return std::nullopt;
    }
    virtual std::optional<std::string> titleForFooterInSection(TableView&, int) {
        return std::nullopt;
    }
    virtual bool canEditRowAtIndexPath(TableView&, const IndexPath&) { return true; }
    virtual bool canMoveRowAtIndexPath(TableView&, const IndexPath&) { return false; }
    virtual void commitEditingStyle(TableView&, TableViewEditingStyle, const IndexPath&) {}
    // Whether this data source answers commitEditingStyle, so that a left swipe on a row it
    // lets edit offers Delete.
    virtual bool answersCommitEditingStyle(TableView&) { return false; }
    virtual void moveRowAtIndexPath(TableView&, const IndexPath& /*from*/,
                                    const IndexPath& /*to*/) {}
};

// Optional answers are none when the delegate does not give one (the table's default is used).
class TableViewDelegate : public ScrollViewDelegate {
  public:
    virtual std::optional<double> heightForRowAtIndexPath(TableView&, const IndexPath&) {
        return std::nullopt;
    }
    virtual std::optional<double> heightForHeaderInSection(TableView&, int) { return std::nullopt; }
    virtual std::optional<double> heightForFooterInSection(TableView&, int) { return std::nullopt; }
    virtual std::shared_ptr<View> viewForHeaderInSection(TableView&, int) { return nullptr; }
    virtual std::shared_ptr<View> viewForFooterInSection(TableView&, int) { return nullptr; }
    virtual void willDisplayCell(TableView&, const std::shared_ptr<TableViewCell>&,
                                 const IndexPath&) {}
    virtual bool shouldHighlightRowAtIndexPath(TableView&, const IndexPath&) { return true; }
    virtual void didHighlightRowAtIndexPath(TableView&, const IndexPath&) {}
    virtual void didUnhighlightRowAtIndexPath(TableView&, const IndexPath&) {}
    // The row to select instead, or none to select nothing.
    virtual std::optional<IndexPath> willSelectRowAtIndexPath(TableView&, const IndexPath& ip) {
        return ip;
    }
    virtual void didSelectRowAtIndexPath(TableView&, const IndexPath&) {}
    virtual void didDeselectRowAtIndexPath(TableView&, const IndexPath&) {}
    virtual TableViewEditingStyle editingStyleForRowAtIndexPath(TableView&, const IndexPath&) {
        return TableViewEditingStyle::Delete;
    }
    virtual void accessoryButtonTappedForRowWithIndexPath(TableView&, const IndexPath&) {}
};

// Rows in sections; only the visible rows have cells, and cells that scroll out are kept by
// identifier for reuse. Batched updates animate on the run loop's clock.
class TableView : public ScrollView, public CellRegistrations<TableViewCell> {
  public:
    enum class Style { Plain, Grouped };
    static constexpr double kUpdateAnimationDuration = 0.3;

    TableView();
    explicit TableView(gfx::Rect frame, Style style = Style::Plain);
    std::string className() const override { return "TableView"; }

    Style style() const { return style_; }
    std::shared_ptr<TableViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(const std::shared_ptr<TableViewDataSource>& ds);
    std::shared_ptr<TableViewDelegate> delegate() const { return tableDelegate_.lock(); }
    void setDelegate(const std::shared_ptr<TableViewDelegate>& d);

    // A row height the rows' cells give themselves (`sizeThatFits` at the table's width): rows
    // take the estimate until their cell is first shown, then the height it fits.
    static constexpr double kAutomaticDimension = -1;
    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double h);
    double estimatedRowHeight() const { return estimatedRowHeight_; }
    void setEstimatedRowHeight(double h);
    double sectionHeaderHeight() const { return headerHeight_; }
    void setSectionHeaderHeight(double h) {
        headerHeight_ = h;
        invalidate();
    }
    double sectionFooterHeight() const { return footerHeight_; }
    void setSectionFooterHeight(double h) {
        footerHeight_ = h;
        invalidate();
    }
    const std::shared_ptr<View>& tableHeaderView() const { return tableHeader_; }
    void setTableHeaderView(std::shared_ptr<View> v);
    const std::shared_ptr<View>& tableFooterView() const { return tableFooter_; }
    void setTableFooterView(std::shared_ptr<View> v);
    std::optional<gfx::Color> separatorColor() const { return separatorColor_; }
    void setSeparatorColor(std::optional<gfx::Color> c) { separatorColor_ = c; }
    // Where a row's separator line is left out: 15 points at the left by default, as on the
    // phone platform; only the left and right sides count.
    gfx::EdgeInsets separatorInset() const { return separatorInset_; }
    void setSeparatorInset(gfx::EdgeInsets insets) { separatorInset_ = insets; }

    // Cells are registered with registerClass / registerNib (CellRegistrations).
    // A cell kept for reuse, or none.
    std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);
    // A kept cell or a new registered one; an unregistered identifier gives a plain cell and a
    // log line.
    std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier,
                                                                     const IndexPath& indexPath);

    void reloadData();
    int numberOfSections();
    int numberOfRowsInSection(int section);

    std::vector<std::shared_ptr<TableViewCell>> visibleCells();
    std::vector<IndexPath> indexPathsForVisibleRows();
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(const IndexPath& ip);
    std::optional<IndexPath> indexPathForCell(const std::shared_ptr<TableViewCell>& cell);
    std::optional<IndexPath> indexPathForRowAtPoint(gfx::Point p);
    gfx::Rect rectForRowAtIndexPath(const IndexPath& ip);
    gfx::Rect rectForHeaderInSection(int section);
    // The height, at most `height`, at which the table scrolled to its top ends on a whole row:
    // `height` where no row runs past it, else the top of the row it would cut (a first row
    // taller than `height` keeps it).
    double heightEndingOnWholeRow(double height);
    void scrollToRowAtIndexPath(const IndexPath& ip, TableViewScrollPosition position,
                                bool animated);

    // Selection.
    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool on) { allowsSelection_ = on; }
    bool allowsMultipleSelection() const { return allowsMultiple_; }
    void setAllowsMultipleSelection(bool on) { allowsMultiple_ = on; }
    bool allowsSelectionDuringEditing() const { return allowsSelectionDuringEditing_; }
    void setAllowsSelectionDuringEditing(bool on) { allowsSelectionDuringEditing_ = on; }
    std::optional<IndexPath> indexPathForSelectedRow() const;
    std::vector<IndexPath> indexPathsForSelectedRows() const;
    void selectRowAtIndexPath(const IndexPath& ip, bool animated, TableViewScrollPosition position);
    void deselectRowAtIndexPath(const IndexPath& ip, bool animated);
    // A person's tap on a row: highlight, will/did select as the delegate allows.
    bool tapRow(const IndexPath& ip);
    bool handleTap(gfx::Point p) override;

    // Editing.
    bool isEditing() const { return editing_; }
    void setEditing(bool editing, bool animated = false);
    // A person deleting a row (swipe and Delete) or moving one (drag handle): asks the data source.
    bool commitDeleteRow(const IndexPath& ip);
    // A person's left swipe on a row: outside editing, a row that the data source lets edit
    // with the delete style (and whose commit it answers) shows a Delete button at its right
    // end; a tap on it commits the deletion. False when the row offers none.
    static constexpr const char* kDeleteConfirmationTitle = "Delete";
    static constexpr double kDeleteConfirmationWidth = 82;
    bool swipeToDeleteRow(const IndexPath& ip);
    std::optional<IndexPath> deleteConfirmationRow() const { return confirming_; }
    // Takes the Delete button away (a tap elsewhere, a reload, editing).
    void hideDeleteConfirmation();
    bool userMoveRow(const IndexPath& from, const IndexPath& to);

    // Batched updates: deletions and reloads use the old rows, insertions the new ones.
    void beginUpdates();
    void endUpdates();
    void insertRowsAtIndexPaths(const std::vector<IndexPath>& ips, TableViewRowAnimation a);
    void deleteRowsAtIndexPaths(const std::vector<IndexPath>& ips, TableViewRowAnimation a);
    void reloadRowsAtIndexPaths(const std::vector<IndexPath>& ips, TableViewRowAnimation a);
    void moveRowAtIndexPath(const IndexPath& from, const IndexPath& to);
    void insertSections(const std::vector<int>& sections, TableViewRowAnimation a);
    void deleteSections(const std::vector<int>& sections, TableViewRowAnimation a);
    void reloadSections(const std::vector<int>& sections, TableViewRowAnimation a);
    bool isAnimatingUpdates() const { return animating_ > 0; }
    // Cells of deleted rows still fading out.
    std::size_t disappearingCellCount() const { return disappearing_.size(); }

    void layoutSubviews() override;
    void describeState(std::vector<std::string>& parts) const override;
    static const PropertyTable& propertyTable();
    const PropertyTable& properties() const override { return propertyTable(); }

  private:
    struct Row {
        double y = 0;
        double height = 0;
        IndexPath ip;
    };
    struct Section {
        int rows = 0;
        double top = 0;
        double headerHeight = 0;
        double footerHeight = 0;
        std::size_t firstRow = 0;  // index into rows_
    };
    struct Updates {
        std::vector<IndexPath> inserts, deletes, reloads;
        std::vector<std::pair<IndexPath, IndexPath>> moves;
        bool sectionsChanged = false;
        bool animated = true;
    };

    void invalidate();
    void ensureGeometry();
    void applyUpdates(Updates updates);
    std::shared_ptr<TableViewCell> makeCell(const IndexPath& ip);
    void enqueue(const std::shared_ptr<TableViewCell>& cell);
    std::shared_ptr<View> headerView(int section);
    // Whether a section has a header view, asked of the delegate only when none is kept.
    bool hasHeaderView(int section);
    bool validIndexPath(const IndexPath& ip);
    // The height of a row the delegate gives none for.
    double defaultRowHeight(const IndexPath& ip) const;
    // Places the cells and headers of the visible rect; false when a row of automatic height
    // was measured anew, which moves the rows below it.
    bool layoutVisibleRows();
    // The height an automatic row's cell fits at the table's width, kept for the row.
    bool measure(const IndexPath& ip, TableViewCell& cell);

    Style style_ = Style::Plain;
    std::weak_ptr<TableViewDataSource> dataSource_;
    std::weak_ptr<TableViewDelegate> tableDelegate_;
    double rowHeight_ = 44;
    double estimatedRowHeight_ = 0;
    std::map<IndexPath, double> measured_;  // automatic rows' heights, once shown
    double headerHeight_ = 22;
    double footerHeight_ = 0;
    std::shared_ptr<View> tableHeader_;
    std::shared_ptr<View> tableFooter_;
    std::optional<gfx::Color> separatorColor_;
    gfx::EdgeInsets separatorInset_{0, 15, 0, 0};
    std::map<IndexPath, std::shared_ptr<TableViewCell>> visible_;
    std::map<int, std::shared_ptr<View>> headers_;
    std::vector<std::shared_ptr<View>> disappearing_;
    std::set<IndexPath> selected_;
    std::vector<Section> sections_;
    std::vector<Row> rows_;
    bool geometryValid_ = false;
    bool loaded_ = false;
    double geometryWidth_ = -1;
    bool allowsSelection_ = true;
    bool allowsMultiple_ = false;
    bool allowsSelectionDuringEditing_ = false;
    bool editing_ = false;
    std::optional<IndexPath> confirming_;
    std::shared_ptr<Button> deleteButton_;
    int updateDepth_ = 0;
    Updates pending_;
    int animating_ = 0;
};

}  // namespace ui
