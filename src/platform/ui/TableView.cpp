/*
 * Shows a data source's rows as cells, holding cells just for the rows in view. Counts and heights
 * are read by ensureGeometry into flat tables of sections and rows, and layoutVisibleRows uses
 * them to queue the cells that left and obtain those that came in. Changes call invalidate, which
 * marks the geometry stale until something needs it. Visible cells, selection and measured heights
 * are all keyed by index path, so applyUpdates has to move them together to the new paths, or
 * reloadData drops them.
 */
#include "platform/ui/TableView.h"

#include "platform/base/WeakCallback.h"
#include "platform/ui/IndexPathRemap.h"

#include <algorithm>
#include <cmath>

#include "platform/base/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/PropertyTable.h"
#include "platform/ui/TableViewCell.h"

namespace ui {

TableView::TableView() : TableView(gfx::Rect{0, 0, 320, 480}) {}

TableView::TableView(gfx::Rect frame, Style style) : ScrollView(frame), style_(style) {
    setBackgroundColor(style == Style::Grouped ? gfx::Color::groupTableViewBackground()
                                               : gfx::Color::white());
    // Grouped tables keep this space around sections even without a header view; plain ones give a
    // header height just where there is something to show.
    if (style == Style::Grouped) {
        headerHeight_ = 10;
        footerHeight_ = 10;
    }
}

// Marks the geometry stale but leaves the cells on screen; reloadData is what replaces them.
void TableView::setDataSource(const std::shared_ptr<TableViewDataSource>& ds) {
    dataSource_ = ds;
    invalidate();
}

void TableView::setDelegate(const std::shared_ptr<TableViewDelegate>& d) {
    tableDelegate_ = d;
    // The base class gets the same object, so one delegate serves both scrolling and rows.
    ScrollView::setDelegate(d);
    invalidate();
}

void TableView::setRowHeight(double h) {
    // The automatic value is tested first so that the range check below cannot replace it. Zero,
    // negative and non-finite heights become 44.
    if (h == kAutomaticDimension)
        rowHeight_ = h;
    else
        rowHeight_ = h > 0 && std::isfinite(h) ? h : 44;
    measured_.clear();
    invalidate();
}

void TableView::setEstimatedRowHeight(double h) {
    // Zero stands for no estimate, and defaultRowHeight then falls back to 44.
    estimatedRowHeight_ = h > 0 && std::isfinite(h) ? h : 0;
    invalidate();
}

// A fixed height wins; for automatic rows a measured height comes before the estimate. The
// delegate's own height is not looked at here: ensureGeometry asks for that first.
double TableView::defaultRowHeight(const IndexPath& ip) const {
    if (rowHeight_ != kAutomaticDimension) return rowHeight_;
    if (auto found = measured_.find(ip); found != measured_.end()) return found->second;
    return estimatedRowHeight_ > 0 ? estimatedRowHeight_ : 44;
}

// Returns true when the height found differs from the one the geometry used, which tells the
// layout to run again. Rows with a fixed height, a height from the delegate or an earlier measure
// are left alone.
bool TableView::measure(const IndexPath& ip, TableViewCell& cell) {
    if (rowHeight_ != kAutomaticDimension || measured_.count(ip)) return false;
    auto dg = delegate();
    if (dg && dg->heightForRowAtIndexPath(*this, ip)) return false;
    const double width = bounds().width();
    // The cell gets the table's width and is laid out before it is asked, as its fitting height
    // can depend on that width.
    cell.setFrame({0, 0, width, cell.frame().height()});
    cell.layoutIfNeeded();
    double h = cell.sizeThatFits({width, 0}).height;
    h = std::isfinite(h) ? std::max(0.0, h) : 0;
    // Must be read before the new height is stored, since defaultRowHeight looks in measured_
    // first. With no estimate, a cell of 60 differs from 44 and gives true, a cell of 44 gives
    // false.
    const double before = defaultRowHeight(ip);
    measured_[ip] = h;
    return h != before;
}

void TableView::setTableHeaderView(std::shared_ptr<View> v) {
    if (tableHeader_) tableHeader_->removeFromSuperview();
    tableHeader_ = std::move(v);
    if (tableHeader_) addSubview(tableHeader_);
    // The next ensureGeometry stretches the view to the table's width, keeps its height and moves
    // the rows below it.
    invalidate();
}

void TableView::setTableFooterView(std::shared_ptr<View> v) {
    if (tableFooter_) tableFooter_->removeFromSuperview();
    tableFooter_ = std::move(v);
    if (tableFooter_) addSubview(tableFooter_);
    invalidate();
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(const std::string& id) {
    return cells_.dequeue(id);
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(const std::string& id,
                                                                            const IndexPath&) {
    return cells_.dequeueOrMake(id);
}

// Asks nobody for anything yet, so several changes in a row cost one rebuild of the geometry.
void TableView::invalidate() {
    geometryValid_ = false;
    setNeedsLayout();
}

void TableView::reloadData() {
    // Goes first, while the cell that holds the Delete button is still in place. The new cells are
    // not made here but in the next layout; selection and measured heights are forgotten.
    hideDeleteConfirmation();
    for (auto& [ip, cell] : visible_) enqueue(cell);
    visible_.clear();
    for (auto& [s, h] : headers_) h->removeFromSuperview();
    headers_.clear();
    selected_.clear();
    measured_.clear();
    // Lets layoutSubviews run even when there is no data source, so the table lays out as an empty
    // one.
    loaded_ = true;
    invalidate();
}

void TableView::ensureGeometry() {
    if (geometryValid_ && geometryWidth_ == bounds().width()) return;
    // Measured heights hold for one width, so a new width throws them away.
    if (geometryWidth_ != bounds().width()) measured_.clear();
    // Set before the calls below: a delegate that asks the table something from inside them does
    // not start a second build, and an invalidate made there still holds afterwards.
    geometryValid_ = true;
    geometryWidth_ = bounds().width();
    sections_.clear();
    rows_.clear();
    auto ds = dataSource();
    auto dg = delegate();
    double y = tableHeader_ ? tableHeader_->frame().height() : 0;
    int count = ds ? std::max(0, ds->numberOfSectionsInTableView(*this)) : 0;
    for (int s = 0; s < count; ++s) {
        Section sec;
        sec.top = y;
        sec.rows = std::max(0, ds->numberOfRowsInSection(*this, s));
        std::optional<double> hh = dg ? dg->heightForHeaderInSection(*this, s) : std::nullopt;
        // The delegate's height comes first, with negatives raised to zero. Without one, a plain
        // section gets a header height just when it has a header view.
        sec.headerHeight = hh ? std::max(0.0, *hh)
                              : (hasHeaderView(s) || style_ == Style::Grouped ? headerHeight_ : 0);
        std::optional<double> fh = dg ? dg->heightForFooterInSection(*this, s) : std::nullopt;
        sec.footerHeight = fh ? std::max(0.0, *fh) : (style_ == Style::Grouped ? footerHeight_ : 0);
        y += sec.headerHeight;
        // Rows of all sections lie in one list. After a section of 3 rows the next one has
        // firstRow 3, so its row 1 is entry 4.
        sec.firstRow = rows_.size();
        for (int r = 0; r < sec.rows; ++r) {
            IndexPath ip{s, r};
            std::optional<double> h = dg ? dg->heightForRowAtIndexPath(*this, ip) : std::nullopt;
            // A NaN or infinite answer from the delegate counts as no answer; a negative one
            // becomes zero.
            double height = h && std::isfinite(*h) ? std::max(0.0, *h) : defaultRowHeight(ip);
            // Heights are not negative here, so y never decreases along rows_, which the binary
            // searches below depend on.
            rows_.push_back({y, height, ip});
            y += height;
        }
        y += sec.footerHeight;
        sections_.push_back(sec);
    }
    if (tableFooter_) {
        gfx::Rect f = tableFooter_->frame();
        tableFooter_->setFrame({0, y, bounds().width(), f.height()});
        y += f.height();
    }
    if (tableHeader_) {
        gfx::Rect f = tableHeader_->frame();
        tableHeader_->setFrame({0, 0, bounds().width(), f.height()});
    }
    setContentSize({bounds().width(), y});
    loaded_ = true;
}

int TableView::numberOfSections() {
    ensureGeometry();
    return int(sections_.size());
}

int TableView::numberOfRowsInSection(int section) {
    ensureGeometry();
    if (section < 0 || section >= int(sections_.size())) return 0;
    return sections_[std::size_t(section)].rows;
}

bool TableView::validIndexPath(const IndexPath& ip) {
    ensureGeometry();
    return ip.section >= 0 && ip.section < int(sections_.size()) && ip.row >= 0 &&
           ip.row < sections_[std::size_t(ip.section)].rows;
}

// Gives the null rectangle for a path that does not exist, so callers need not check first.
gfx::Rect TableView::rectForRowAtIndexPath(const IndexPath& ip) {
    if (!validIndexPath(ip)) return gfx::Rect::null();
    const Row& r = rows_[sections_[std::size_t(ip.section)].firstRow + std::size_t(ip.row)];
    return {0, r.y, bounds().width(), r.height};
}

// Shortens a height so that no row is cut at the bottom. With rows of 44, no inset and a height of
// 100, the third row spans 88 to 132 and the result is 88. If the cut row starts at or above zero,
// the height is returned unchanged rather than shrunk to nothing.
double TableView::heightEndingOnWholeRow(double height) {
    ensureGeometry();
    const double top = contentInset().top;
    for (const Row& r : rows_) {
        const double minY = top + r.y;
        if (minY < height && minY + r.height > height) return minY > 0 ? minY : height;
    }
    return height;
}

gfx::Rect TableView::rectForHeaderInSection(int section) {
    ensureGeometry();
    if (section < 0 || section >= int(sections_.size())) return gfx::Rect::null();
    const Section& s = sections_[std::size_t(section)];
    return {0, s.top, bounds().width(), s.headerHeight};
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(gfx::Point p) {
    ensureGeometry();
    // Finds the first row that starts below the point and steps back to the last one starting at
    // or above it. With rows at 0 and 44, y 44 gives the second. The check that follows rules out
    // points in a header, a footer or past the last row.
    auto it = std::upper_bound(rows_.begin(), rows_.end(), p.y,
                               [](double y, const Row& r) { return y < r.y; });
    if (it == rows_.begin()) return std::nullopt;
    --it;
    if (p.y >= it->y + it->height || p.x < 0 || p.x > bounds().width()) return std::nullopt;
    return it->ip;
}

void TableView::enqueue(const std::shared_ptr<TableViewCell>& cell) {
    // The button must come off before the cell is queued, or it would turn up again on whichever
    // row reuses the cell.
    if (deleteButton_ && deleteButton_->superview() == cell) hideDeleteConfirmation();
    cells_.enqueue(cell);
}

std::shared_ptr<TableViewCell> TableView::makeCell(const IndexPath& ip) {
    auto ds = dataSource();
    std::shared_ptr<TableViewCell> cell;
    if (ds) {
        try {
            cell = ds->cellForRowAtIndexPath(*this, ip);
        } catch (const std::exception& e) {
            LOG_ERROR("ui: cellForRowAtIndexPath {} threw: {}", ip.description(), e.what());
        }
    }
    if (!cell) {
        LOG_ERROR("ui: the data source gave no cell for {}", ip.description());
        cell = std::make_shared<TableViewCell>();
    }
    return cell;
}

bool TableView::hasHeaderView(int section) {
    // A header view the delegate makes is kept for the layout that shows it: a delegate may hand
    // out the same subviews every time, and a view made only to be counted would take them away.
    if (auto found = headers_.find(section); found != headers_.end() && found->second) return true;
    auto view = headerView(section);
    if (!view) return false;
    // Kept even if the header is out of view; the next layout pass then lets it go again.
    headers_[section] = std::move(view);
    return true;
}

// The delegate's view comes first, then a label made from the data source's title. Null means that
// the section has no header to show.
std::shared_ptr<View> TableView::headerView(int section) {
    auto dg = delegate();
    if (dg) {
        if (auto v = dg->viewForHeaderInSection(*this, section)) return v;
    }
    auto ds = dataSource();
    auto title = ds ? ds->titleForHeaderInSection(*this, section) : std::nullopt;
    if (!title) return nullptr;
    auto label = std::make_shared<Label>();
    label->setText(*title);
    label->setFont(gfx::Font::boldSystemFont(style_ == Style::Grouped ? 14 : 17));
    label->setBackgroundColor(style_ == Style::Grouped ? gfx::Color::clear()
                                                       : gfx::Color::whiteLevel(0.93));
    return label;
}

void TableView::layoutSubviews() {
    if (!loaded_ && !dataSource()) return;
    // Each pass measures the automatic rows that came into view; the rows they move are placed
    // again. A row keeps its measure, so a few passes settle it.
    for (int pass = 0; pass < 8; ++pass) {
        if (layoutVisibleRows()) break;
        // New heights reach the row positions only through a rebuild of the geometry. If the last
        // pass still changed something, the flag stays down and the next reader rebuilds.
        geometryValid_ = false;
    }
}

// Returns false when a newly made cell had a height other than the one its row was placed with.
bool TableView::layoutVisibleRows() {
    ensureGeometry();
    // Keep the offset in range when the content shrank.
    gfx::Point clamped = clampOffset(contentOffset());
    if (clamped != contentOffset()) setBounds({clamped, bounds().size});
    gfx::Rect visibleRect = bounds();
    double width = visibleRect.width();

    std::set<IndexPath> wanted;
    auto first = std::upper_bound(rows_.begin(), rows_.end(), visibleRect.minY(),
                                  [](double y, const Row& r) { return y < r.y; });
    // The row before the first one starting below the top edge may still cover that edge. The test
    // in the loop drops it if it ended above.
    if (first != rows_.begin()) --first;
    for (auto it = first; it != rows_.end() && it->y < visibleRect.maxY(); ++it) {
        // Rows of zero height get no cell.
        if (it->y + it->height > visibleRect.minY() && it->height > 0) wanted.insert(it->ip);
    }
    // Cells that left are queued before new ones are made, so the data source can reuse them in
    // this same pass.
    for (auto it = visible_.begin(); it != visible_.end();) {
        if (!wanted.count(it->first)) {
            enqueue(it->second);
            it = visible_.erase(it);
        } else {
            ++it;
        }
    }
    auto dg = delegate();
    bool settled = true;
    for (const auto& ip : wanted) {
        gfx::Rect r = rectForRowAtIndexPath(ip);
        auto found = visible_.find(ip);
        std::shared_ptr<TableViewCell> cell;
        if (found == visible_.end()) {
            cell = makeCell(ip);
            // The frame r still has the old height; the next pass places this row and those after
            // it with the new one.
            if (measure(ip, *cell)) settled = false;
            visible_[ip] = cell;
            cell->setSelected(selected_.count(ip) > 0);
            // A new or reused cell is brought in line with the table's mode, since setEditing
            // reaches just the cells visible at the time.
            if (cell->isEditing() != editing_) {
                cell->setEditing(editing_);
                cell->willTransitionToState(editing_ ? TableViewCell::kStateShowingEditControlMask
                                                     : 0);
            }
            cell->setFrame(r);
            // Called when a cell comes into view, after its frame is set; cells that stay in view
            // are moved without another call.
            if (dg) dg->willDisplayCell(*this, cell, ip);
        } else {
            cell = found->second;
            cell->setFrame(r);
        }
        // Index 0 puts cells beneath the other subviews, so headers stay on top.
        if (cell->superview().get() != this) insertSubview(cell, 0);
    }
    // Section headers.
    std::set<int> wantedHeaders;
    for (std::size_t s = 0; s < sections_.size(); ++s) {
        const Section& sec = sections_[s];
        if (sec.headerHeight <= 0) continue;
        if (sec.top < visibleRect.maxY() && sec.top + sec.headerHeight > visibleRect.minY()) {
            wantedHeaders.insert(int(s));
        }
    }
    for (auto it = headers_.begin(); it != headers_.end();) {
        if (!wantedHeaders.count(it->first)) {
            it->second->removeFromSuperview();
            it = headers_.erase(it);
        } else {
            ++it;
        }
    }
    for (int s : wantedHeaders) {
        auto& h = headers_[s];
        if (!h) h = headerView(s);
        if (!h) {
            // The lookup above made an empty entry. It has to go, because the clean-up loops call
            // removeFromSuperview on each entry without a null check.
            headers_.erase(s);
            continue;
        }
        const Section& sec = sections_[std::size_t(s)];
        h->setFrame({0, sec.top, width, sec.headerHeight});
        if (h->superview().get() != this) addSubview(h);
    }
    return settled;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() {
    // Lays out first, so the answer reflects a reload or scroll made just before. The lookups
    // below do the same, which means that they can make cells and call the delegate.
    layoutIfNeeded();
    return cellsOf(visible_);
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() {
    layoutIfNeeded();
    return indexPathsOf(visible_);
}

std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(const IndexPath& ip) {
    layoutIfNeeded();
    return cellAt(visible_, ip);
}

std::optional<IndexPath> TableView::indexPathForCell(const std::shared_ptr<TableViewCell>& cell) {
    layoutIfNeeded();
    return indexPathOfCell(visible_, cell);
}

void TableView::scrollToRowAtIndexPath(const IndexPath& ip, TableViewScrollPosition position,
                                       bool animated) {
    if (!validIndexPath(ip)) {
        LOG_ERROR("ui: scrolling to a row that does not exist: {}", ip.description());
        return;
    }
    gfx::Rect r = rectForRowAtIndexPath(ip);
    double h = bounds().height();
    gfx::Point o = contentOffset();
    switch (position) {
        case TableViewScrollPosition::Top:
            o.y = r.minY();
            break;
        case TableViewScrollPosition::Middle:
            // For a row from 440 to 484 in a table 400 high this gives 462 - 200 = 262, which
            // clampOffset then limits.
            o.y = r.midY() - h / 2;
            break;
        case TableViewScrollPosition::Bottom:
            o.y = r.maxY() - h;
            break;
        case TableViewScrollPosition::None:
            scrollRectToVisible(r, animated);
            return;
    }
    setContentOffset(clampOffset(o), animated);
}

std::optional<IndexPath> TableView::indexPathForSelectedRow() const {
    if (selected_.empty()) return std::nullopt;
    // The first path in the set's order, not the one selected last.
    return *selected_.begin();
}

std::vector<IndexPath> TableView::indexPathsForSelectedRows() const {
    return {selected_.begin(), selected_.end()};
}

// Changes the selection without telling the delegate; tapRow is the path that does.
void TableView::selectRowAtIndexPath(const IndexPath& ip, bool animated,
                                     TableViewScrollPosition position) {
    if (!validIndexPath(ip)) return;
    if (!allowsMultiple_) {
        // Loops over a copy, because deselectRowAtIndexPath erases from selected_.
        for (auto& old : std::set<IndexPath>(selected_)) deselectRowAtIndexPath(old, animated);
    }
    selected_.insert(ip);
    // A row out of view has no cell to change; it gets its selected state from selected_ when the
    // layout makes one.
    if (auto it = visible_.find(ip); it != visible_.end()) it->second->setSelected(true, animated);
    if (position != TableViewScrollPosition::None) scrollToRowAtIndexPath(ip, position, animated);
}

void TableView::deselectRowAtIndexPath(const IndexPath& ip, bool animated) {
    selected_.erase(ip);
    if (auto it = visible_.find(ip); it != visible_.end()) it->second->setSelected(false, animated);
}

// True means that the tap fell on an existing row and is used up, even where selection is off or
// the delegate refuses it.
bool TableView::tapRow(const IndexPath& ip) {
    if (!validIndexPath(ip)) return false;
    if (!allowsSelection_ || (editing_ && !allowsSelectionDuringEditing_)) return true;
    // Holds the table alive until the end, since a delegate call may release the last other
    // reference to it.
    auto keep = shared_from_this();
    auto dg = delegate();
    auto cell = cellForRowAtIndexPath(ip);
    if (!dg || dg->shouldHighlightRowAtIndexPath(*this, ip)) {
        if (cell) cell->setHighlighted(true);
        if (dg) dg->didHighlightRowAtIndexPath(*this, ip);
        if (cell) cell->setHighlighted(false);
        if (dg) dg->didUnhighlightRowAtIndexPath(*this, ip);
    } else {
        return true;
    }
    // With multiple selection a tap on a selected row takes it out again and ends there.
    if (allowsMultiple_ && selected_.count(ip)) {
        deselectRowAtIndexPath(ip, false);
        if (dg) dg->didDeselectRowAtIndexPath(*this, ip);
        return true;
    }
    // The delegate may name another row to select instead, or return nothing to refuse.
    std::optional<IndexPath> target = dg ? dg->willSelectRowAtIndexPath(*this, ip) : ip;
    if (!target || !validIndexPath(*target)) return true;
    if (!allowsMultiple_) {
        for (auto& old : std::set<IndexPath>(selected_)) {
            // A row that is already selected is not deselected first, yet didSelectRowAtIndexPath
            // is still called for it.
            if (old == *target) continue;
            deselectRowAtIndexPath(old, false);
            if (dg) dg->didDeselectRowAtIndexPath(*this, old);
        }
    }
    // Recorded before the cell is asked for, as that may run a layout that reads selected_ for new
    // cells.
    selected_.insert(*target);
    if (auto c = cellForRowAtIndexPath(*target)) c->setSelected(true);
    if (dg) dg->didSelectRowAtIndexPath(*this, *target);
    return true;
}

bool TableView::handleTap(gfx::Point p) {
    // A tap beside an offered Delete button only takes it away.
    if (confirming_) {
        hideDeleteConfirmation();
        return true;
    }
    auto ip = indexPathForRowAtPoint(p);
    if (!ip) return false;
    return tapRow(*ip);
}

void TableView::setEditing(bool editing, bool animated) {
    hideDeleteConfirmation();
    editing_ = editing;
    for (auto& [ip, cell] : visible_) {
        if (cell->isEditing() == editing) continue;
        cell->setEditing(editing, animated);
        cell->willTransitionToState(editing ? TableViewCell::kStateShowingEditControlMask : 0);
    }
}

// Takes nothing out of the table itself: it passes the request to the data source. With no
// delegate the editing style counts as Delete.
bool TableView::commitDeleteRow(const IndexPath& ip) {
    auto ds = dataSource();
    if (!ds || !validIndexPath(ip) || !ds->canEditRowAtIndexPath(*this, ip)) return false;
    auto dg = delegate();
    if (dg && dg->editingStyleForRowAtIndexPath(*this, ip) != TableViewEditingStyle::Delete) {
        return false;
    }
    ds->commitEditingStyle(*this, TableViewEditingStyle::Delete, ip);
    return true;
}

// Offers the Delete button and leaves the row alone until it is pressed. Refused while the table
// is editing, when the data source does not answer the commit, or when the row is not in view.
bool TableView::swipeToDeleteRow(const IndexPath& ip) {
    auto ds = dataSource();
    if (editing_ || !ds || !ds->answersCommitEditingStyle(*this) || !validIndexPath(ip) ||
        !ds->canEditRowAtIndexPath(*this, ip)) {
        return false;
    }
    auto dg = delegate();
    if (dg && dg->editingStyleForRowAtIndexPath(*this, ip) != TableViewEditingStyle::Delete) {
        return false;
    }
    auto cell = cellForRowAtIndexPath(ip);
    if (!cell) return false;
    // Takes away a button offered on another row, so there is one at most.
    hideDeleteConfirmation();
    gfx::Rect b = cell->bounds();
    auto button = Button::create(Button::Type::Custom, {b.width() - kDeleteConfirmationWidth, 0,
                                                        kDeleteConfirmationWidth, b.height()});
    button->setTitle(std::string(kDeleteConfirmationTitle));
    button->setTitleColor(gfx::Color::white());
    button->setBackgroundColor(gfx::Color::from8Bit(255, 59, 48));
    button->setAutoresizingMask(Autoresizing::FlexibleLeftMargin | Autoresizing::FlexibleHeight);
    button->addTarget(
        shared_from_this(),
        [weak = std::weak_ptr<View>(shared_from_this())](const std::shared_ptr<Control>&) {
            auto self = std::static_pointer_cast<TableView>(weak.lock());
            if (!self || !self->confirming_) return;
            // Copied out because hideDeleteConfirmation clears confirming_ before the row is
            // committed.
            IndexPath row = *self->confirming_;
            self->hideDeleteConfirmation();
            self->commitDeleteRow(row);
        },
        ControlEvent::TouchUpInside);
    cell->addSubview(button);
    cell->willTransitionToState(TableViewCell::kStateShowingDeleteConfirmationMask);
    confirming_ = ip;
    deleteButton_ = button;
    return true;
}

void TableView::hideDeleteConfirmation() {
    if (!deleteButton_) return;
    // Looked up before the button is removed, since afterwards it has no superview to ask.
    auto cell = std::dynamic_pointer_cast<TableViewCell>(deleteButton_->superview());
    deleteButton_->removeFromSuperview();
    deleteButton_.reset();
    confirming_.reset();
    if (cell) cell->willTransitionToState(0);
}

bool TableView::userMoveRow(const IndexPath& from, const IndexPath& to) {
    auto ds = dataSource();
    if (!ds || !validIndexPath(from) || !ds->canMoveRowAtIndexPath(*this, from)) return false;
    ds->moveRowAtIndexPath(*this, from, to);
    // The data source has already moved the row: the cells follow.
    reloadData();
    return true;
}

void TableView::beginUpdates() {
    // Just the outermost call starts an empty batch; nested ones add to it.
    if (updateDepth_++ == 0) pending_ = Updates{};
}

void TableView::endUpdates() {
    // An end without a begin is ignored, so the depth cannot go below zero.
    if (updateDepth_ == 0) return;
    if (--updateDepth_ > 0) return;
    // The batch is taken out before it is applied, so updates requested from the callbacks start a
    // batch of their own.
    Updates u = std::move(pending_);
    pending_ = Updates{};
    applyUpdates(std::move(u));
}

// Outside a batch the begin and end here apply the insert at once; inside one they just record it.
// A single None turns off animation for the whole batch.
void TableView::insertRowsAtIndexPaths(const std::vector<IndexPath>& ips, TableViewRowAnimation a) {
    beginUpdates();
    pending_.inserts.insert(pending_.inserts.end(), ips.begin(), ips.end());
    if (a == TableViewRowAnimation::None) pending_.animated = false;
    endUpdates();
}

void TableView::deleteRowsAtIndexPaths(const std::vector<IndexPath>& ips, TableViewRowAnimation a) {
    beginUpdates();
    pending_.deletes.insert(pending_.deletes.end(), ips.begin(), ips.end());
    if (a == TableViewRowAnimation::None) pending_.animated = false;
    endUpdates();
}

void TableView::reloadRowsAtIndexPaths(const std::vector<IndexPath>& ips, TableViewRowAnimation) {
    beginUpdates();
    pending_.reloads.insert(pending_.reloads.end(), ips.begin(), ips.end());
    endUpdates();
}

void TableView::moveRowAtIndexPath(const IndexPath& from, const IndexPath& to) {
    beginUpdates();
    pending_.moves.emplace_back(from, to);
    endUpdates();
}

// The section numbers are not used: a change of sections makes applyUpdates reload the whole
// table, dropping the selection too.
void TableView::insertSections(const std::vector<int>&, TableViewRowAnimation) {
    beginUpdates();
    pending_.sectionsChanged = true;
    endUpdates();
}

void TableView::deleteSections(const std::vector<int>&, TableViewRowAnimation) {
    beginUpdates();
    pending_.sectionsChanged = true;
    endUpdates();
}

void TableView::reloadSections(const std::vector<int>&, TableViewRowAnimation) {
    beginUpdates();
    pending_.sectionsChanged = true;
    endUpdates();
}

void TableView::applyUpdates(Updates u) {
    hideDeleteConfirmation();
    // The old counts are those of the last geometry, which must date from before the data source
    // changed; a stale one would be rebuilt here from the new rows.
    ensureGeometry();
    std::vector<int> oldCounts;
    for (auto& s : sections_) oldCounts.push_back(s.rows);
    auto ds = dataSource();
    if (!ds) return;
    int newSectionCount = std::max(0, ds->numberOfSectionsInTableView(*this));
    if (u.sectionsChanged) {
        reloadData();
        return;
    }
    auto fail = [&](const std::string& why) {
        LOG_ERROR("ui: invalid table update ({}); reloading the table instead", why);
        reloadData();
    };
    // Inserts, deletes and moves of rows leave the number of sections alone, so a difference means
    // that the batch does not describe the change.
    if (newSectionCount != int(oldCounts.size())) return fail("the number of sections changed");

    std::string error;
    auto remapped = remapIndexPaths(
        oldCounts, u.deletes, u.inserts, u.moves,
        [&](int section) { return ds->numberOfRowsInSection(*this, section); }, "row", error);
    if (!remapped) return fail(error);
    // Maps old paths to new ones. With row 1 of three deleted, row 2 maps to row 1, and the
    // missing entry for row 1 marks its cell as going.
    const auto& oldToNew = *remapped;
    std::set<IndexPath> reloads(u.reloads.begin(), u.reloads.end());
    std::map<IndexPath, std::shared_ptr<TableViewCell>> moved;
    bool animated = u.animated && View::areAnimationsEnabled();
    for (auto& [ip, cell] : visible_) {
        auto it = oldToNew.find(ip);
        if (it == oldToNew.end()) {
            if (animated) {
                // Fades out where it was, then goes.
                disappearing_.push_back(cell);
                std::shared_ptr<View> gone = cell;
                ++animating_;
                View::animate(
                    kUpdateAnimationDuration, [gone] { gone->setAlpha(0); },
                    base::bindWeak(this, [gone](TableView& t) {
                        --t.animating_;
                        gone->removeFromSuperview();
                        // The cell must be opaque again before it is queued, or the next row to
                        // reuse it would be invisible.
                        gone->setAlpha(1);
                        auto& d = t.disappearing_;
                        d.erase(std::remove(d.begin(), d.end(), gone), d.end());
                        if (auto c = std::dynamic_pointer_cast<TableViewCell>(gone)) {
                            t.cells_.enqueue(c);
                        }
                    }));
            } else {
                enqueue(cell);
            }
        } else if (reloads.count(ip)) {
            // Left out of the moved cells, so the layout below asks the data source for this row
            // afresh.
            enqueue(cell);
        } else {
            // The surviving cell goes on under its new path, and the data source is not asked for
            // it again.
            moved[it->second] = cell;
        }
    }
    visible_ = std::move(moved);
    // The selection moves by the same map as the cells, so it stays with its rows.
    selected_ = remapIndexPathSet(selected_, oldToNew);
    std::map<IndexPath, double> measured;
    for (const auto& [ip, height] : measured_) {
        auto it = oldToNew.find(ip);
        // Reloaded rows lose their height, as their new content has to be measured again.
        if (it != oldToNew.end() && !reloads.count(ip)) measured[it->second] = height;
    }
    measured_ = std::move(measured);
    invalidate();
    layoutIfNeeded();
    if (animated && !u.inserts.empty()) {
        // The inserted rows slide in over the same time.
        ++animating_;
        // The animation has no changes of its own; it keeps animating_ raised until its time is
        // over.
        View::animate(kUpdateAnimationDuration, {},
                      base::bindWeak(this, [](TableView& t) { --t.animating_; }));
    }
}

void TableView::describeState(std::vector<std::string>& parts) const {
    ScrollView::describeState(parts);
    // Counts the rows of the last built geometry; being const, it does not rebuild a stale one.
    std::size_t rows = rows_.size();
    parts.push_back("rows=" + std::to_string(rows));
}

const PropertyTable& TableView::propertyTable() {
    // Built once, on first use, on top of the scroll view's table, so that its properties work
    // here too.
    static const PropertyTable table =
        PropertyTableBuilder<TableView>(ScrollView::propertyTable())
            .number("rowHeight", &TableView::setRowHeight)
            .number("sectionHeaderHeight", &TableView::setSectionHeaderHeight)
            .number("sectionFooterHeight", &TableView::setSectionFooterHeight)
            .enumeration<Style>("style", {{"plain", Style::Plain}, {"grouped", Style::Grouped}},
                                [](TableView& t, Style s) { t.style_ = s; })
            .color("separatorColor", &TableView::setSeparatorColor)
            .insets("separatorInset", &TableView::setSeparatorInset)
            .boolean("allowsSelection", &TableView::setAllowsSelection)
            .boolean("allowsMultipleSelection", &TableView::setAllowsMultipleSelection)
            .build();
    return table;
}

}  // namespace ui
