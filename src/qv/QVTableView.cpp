/*
 * Places just the cells that cover the visible bounds and reuses those that scrolled out.
 * reloadData turns the delegate's counts into section offsets and drops the old cells;
 * updateVisibleCells, run from there and on layout and scrolling, walks the positions from the
 * first visible row and gets a cell for each through cellFor. The delegate in turn calls back into
 * dequeueCell, which offers the queue left by the previous update. handedOut_ keeps a cell from
 * serving two positions in one walk.
 */
#include "qv/QVTableView.h"

#include <algorithm>
#include <cmath>

#include "platform/base/Log.h"
#include "platform/base/ThreadCheck.h"

namespace {

bool contains(const std::vector<std::shared_ptr<QVTableViewCell>>& list,
              const std::shared_ptr<QVTableViewCell>& cell) {
    return std::find(list.begin(), list.end(), cell) != list.end();
}

}  // namespace

QVTableView::QVTableView(gfx::Rect frame) : ui::ScrollView(frame) {
    setBackgroundColor(gfx::Color::clear());
    setClipsToBounds(true);
    setShowsHorizontalScrollIndicator(false);
    setShowsVerticalScrollIndicator(false);
}

void QVTableView::layoutSubviews() {
    ui::ScrollView::layoutSubviews();
    updateVisibleCells();
}

void QVTableView::didScroll() {
    ui::ScrollView::didScroll();
    updateVisibleCells();
}

// Needed whenever the counts, sizes or orientation change, because the section offsets and the
// content size are computed here alone.
void QVTableView::reloadData() {
    BASE_DCHECK_MAIN_THREAD();
    sections_.clear();
    for (auto& header : headers_) header->removeFromSuperview();
    headers_.clear();
    auto source = tableViewDelegate();
    int count = source ? source->numberOfSectionInTableView(*this).value_or(1) : 1;
    if (count >= 1) {
        double offset = 0;
        for (int s = 0; s < count; ++s) {
            int rows = source ? source->numberOfRowsForSection(*this, s).value_or(0) : 0;
            auto header = source ? source->headerViewForSection(*this, s) : nullptr;
            sections_.push_back({rows, float(offset)});
            if (header) {
                gfx::Size size = header->frame().size;
                header->setFrame(orientation_ == Horizontal
                                     ? gfx::Rect{offset, 0, size.width, size.height}
                                     : gfx::Rect{0, offset, size.width, size.height});
                addSubview(header);
                headers_.push_back(header);
            }
            // Each offset is the sum of the extents before it. With the default sizes, 3 rows in a
            // vertical list take 3 * 80 + 50 = 290, so the next section starts at 290. In a strip,
            // 5 rows need ceil(2.5) = 3 columns, or 600; the header lies above the cells there and
            // adds no width.
            offset += orientation_ == Horizontal ? std::ceil(rows / 2.0) * rowWidth_
                                                 : rows * rowHeight_ + headerHeight_;
        }
        setContentSize(orientation_ == Horizontal
                           ? gfx::Size{offset, headerHeight_ + 2 * rowHeight_}
                           : gfx::Size{rowWidth_, offset});
    }
    // The cells and their positions go before the update below, so that it asks the delegate for
    // every position again instead of showing old content.
    for (auto& cell : allCells_) cell->removeFromSuperview();
    allCells_.clear();
    queue_.clear();
    byIndexPath_.clear();
    updateVisibleCells();
}

// Rows in a strip fill a column from top to bottom before the next one: with the default sizes,
// row 3 is in column 3 / 2 = 1 at x = origin + 200, y = 50 + 80 = 130. In a list, row 2 is at y =
// origin + 160 + 50. A section out of range counts from origin 0.
gfx::Rect QVTableView::frameForCellWithIndexPath(const ui::IndexPath& path) const {
    double origin = 0;
    if (path.section >= 0 && path.section < int(sections_.size()))
        origin = sections_[std::size_t(path.section)].sectionOffset;
    if (orientation_ == Horizontal) {
        double y = path.row % 2 == 0 ? headerHeight_ : headerHeight_ + rowHeight_;
        return {origin + std::floor(path.row / 2) * rowWidth_, y, rowWidth_, rowHeight_};
    }
    return {0, origin + path.row * rowHeight_ + headerHeight_, rowWidth_, rowHeight_};
}

bool QVTableView::isVisibleCellWithFrame(const gfx::Rect& frame) const {
    return frame.intersects(bounds());
}

// A queued cell keeps its position until it is reused, so a result here does not mean that the
// cell is visible.
std::shared_ptr<QVTableViewCell> QVTableView::cellWithIndexPath(const ui::IndexPath& path) const {
    auto it = byIndexPath_.find(path);
    return it == byIndexPath_.end() ? nullptr : it->second;
}

// The cell stays in queue_ and is only noted in handedOut_, which is how a second call in the same
// walk gets a different one.
std::shared_ptr<QVTableViewCell> QVTableView::dequeueCell() {
    for (auto& cell : queue_) {
        if (!contains(handedOut_, cell)) {
            handedOut_.push_back(cell);
            return cell;
        }
    }
    return nullptr;
}

bool QVTableView::wasQueued(const std::shared_ptr<QVTableViewCell>& cell) const {
    return contains(queue_, cell) || contains(handedOut_, cell);
}

std::shared_ptr<QVTableViewCell> QVTableView::cellFor(QVTableViewDelegate& source,
                                                      const ui::IndexPath& p) {
    // A position that still has its cell is shown without asking the delegate, so changed content
    // appears only after reloadData.
    if (auto mapped = cellWithIndexPath(p)) {
        // Shown again at its own position: not to be handed out for another in this update.
        if (contains(queue_, mapped) && !contains(handedOut_, mapped)) handedOut_.push_back(mapped);
        return mapped;
    }
    auto cell = source.cellViewForIndexPath(*this, p);
    if (!cell) {
        LOG_ERROR("qv table: the data source gave no cell for {}", p.description());
        return nullptr;
    }
    if (wasQueued(cell)) {
        // A reused cell must lose its old position, or scrolling back there would find a cell that
        // now shows another row. The entry goes only if it still points to this cell.
        if (auto old = cell->indexPath(); old && cellWithIndexPath(*old) == cell)
            byIndexPath_.erase(*old);
    } else if (!contains(allCells_, cell)) {
        // New to the table, so it becomes a subview once; a reused cell already is one.
        allCells_.push_back(cell);
        addSubview(cell);
    }
    cell->setIndexPath(p);
    byIndexPath_[p] = cell;
    return cell;
}

void QVTableView::updateVisibleCells() {
    BASE_DCHECK_MAIN_THREAD();
    auto source = tableViewDelegate();
    handedOut_.clear();
    // Nothing to place before the first reload or without sections.
    if (!source || sections_.empty()) return;
    // Starts as all the cells known before the walk, and the visible ones are struck out. A cell
    // created during the walk is not in this copy, so it can be queued by a later update at the
    // earliest.
    std::vector<std::shared_ptr<QVTableViewCell>> notVisible = allCells_;
    double start = orientation_ == Horizontal ? bounds().x() : bounds().y();
    int first = int(sections_.size()) - 1;
    for (int s = 0; s < int(sections_.size()); ++s) {
        // The window starts in the section before the first one that lies beyond it: with offsets
        // 0, 290 and 580 and a start of 300, section 1. A start below 0 gives section 0, and a
        // start past the last offset leaves the last section.
        if (sections_[std::size_t(s)].sectionOffset > start) {
            first = std::max(s - 1, 0);
            break;
        }
    }
    const Section& firstSection = sections_[std::size_t(first)];
    // Stays at the row count when no row of the section is visible, so the walk passes straight on
    // to the next section.
    int firstRow = firstSection.rowCount;
    for (int r = 0; r < firstSection.rowCount; ++r) {
        if (isVisibleCellWithFrame(frameForCellWithIndexPath({first, r}))) {
            firstRow = r;
            break;
        }
    }
    bool walking = true;
    for (int s = first; walking && s < int(sections_.size()); ++s) {
        for (int r = s == first ? firstRow : 0; r < sections_[std::size_t(s)].rowCount; ++r) {
            auto cell = cellFor(*source, {s, r});
            // A position without a cell is passed over and does not end the walk.
            if (!cell) continue;
            gfx::Rect frame = frameForCellWithIndexPath({s, r});
            cell->setFrame(frame);
            // Positions run along the scroll direction, so the first cell outside the window ends
            // the walk. It has its frame already but is not struck from notVisible.
            if (!isVisibleCellWithFrame(frame)) {
                walking = false;
                break;
            }
            notVisible.erase(std::remove(notVisible.begin(), notVisible.end(), cell),
                             notVisible.end());
        }
    }
    // Replaced only after the walk, because dequeueCell and wasQueued read the previous queue
    // during it.
    queue_ = std::move(notVisible);
    handedOut_.clear();
}
