/*
 * Shows the data source's items as cells, making them just for the items whose frames meet the
 * bounds, and places section headers over them. Changes to the layout, data source or delegate
 * mark the cached counts and frames stale; ensureLayout rebuilds them on the next layout pass or
 * query. layoutSubviews then matches the live cells and headers to the visible rectangle, feeding
 * those that leave to reuse pools. Batched edits collect in a pending list, and when the outermost
 * batch ends they are checked against the data source's new counts and used to re-key live cells
 * and selection. The data source must answer the new counts by that moment.
 */
#include "platform/ui/CollectionView.h"

#include "platform/ui/PropertyTable.h"

#include "platform/base/WeakCallback.h"
#include "platform/ui/IndexPathRemap.h"

#include <algorithm>

#include "platform/base/Log.h"
#include "platform/ui/CollectionViewCell.h"

namespace ui {

CollectionView::CollectionView() : CollectionView(gfx::Rect{0, 0, 320, 480}) {}
CollectionView::CollectionView(gfx::Rect frame) : ScrollView(frame) {}

void CollectionView::setCollectionViewLayout(const CollectionViewFlowLayout& layout) {
    layout_ = layout;
    invalidate();
}

void CollectionView::setDataSource(const std::shared_ptr<CollectionViewDataSource>& ds) {
    dataSource_ = ds;
    invalidate();
}

// The delegate is stored here with its full type and also passed to the scroll view for the
// scrolling calls. Item sizes can come from the delegate, so the cached frames are stale once it
// changes.
void CollectionView::setDelegate(const std::shared_ptr<CollectionViewDelegate>& d) {
    delegate_ = d;
    ScrollView::setDelegate(d);
    invalidate();
}

std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCellWithReuseIdentifier(
    const std::string& id, const IndexPath&) {
    return cells_.dequeueOrMake(id);
}

void CollectionView::invalidate() {
    valid_ = false;
    setNeedsLayout();
}

// Rebuilds counts and frames unless they are valid for the current bounds size. Scrolling moves
// just the bounds' origin, so it costs no relayout, while a resize does even without invalidate.
void CollectionView::ensureLayout() {
    if (valid_ && layoutSize_ == bounds().size) return;
    // Marked valid before the data source and delegate are asked: if one of them calls back into a
    // method such as numberOfSections, the nested ensureLayout returns at once instead of
    // recursing.
    valid_ = true;
    layoutSize_ = bounds().size;
    counts_.clear();
    frames_.clear();
    headerFrames_.clear();
    auto ds = dataSource();
    if (!ds) return;
    int sections = std::max(0, ds->numberOfSectionsInCollectionView(*this));
    // Negative counts become 0, so counts_ holds one non-negative entry per section and can be
    // indexed by section number.
    for (int s = 0; s < sections; ++s)
        counts_.push_back(std::max(0, ds->numberOfItemsInSection(*this, s)));
    CollectionViewFlowLayout::Answers answers;
    if (auto d = delegate()) {
        std::weak_ptr<CollectionViewDelegate> weak = d;
        // A nullopt, from the delegate or because it has gone, leaves the size to the flow
        // layout's own itemSize.
        answers.sizeForItem = [this, weak](const IndexPath& ip) -> std::optional<gfx::Size> {
            auto dd = weak.lock();
            return dd ? dd->sizeForItemAtIndexPath(*this, ip) : std::nullopt;
        };
    }
    gfx::Size content;
    std::vector<CollectionViewFlowLayout::Attributes> headers;
    for (auto& a : layout_.layout(counts_, bounds().size, answers, &content, &headers))
        frames_[a.indexPath] = a.frame;
    for (auto& h : headers) headerFrames_[h.indexPath.section] = h.frame;
    setContentSize(content);
}

void CollectionView::registerClassForSupplementaryViewOfKind(const std::string& kind,
                                                             const std::string& identifier,
                                                             SupplementaryFactory factory) {
    // The wrapper turns the typed factory into one that returns a plain View, and gives null for
    // an empty factory, where calling an empty std::function would throw.
    supplementary_[kind].registerFactory(identifier,
                                         [factory = std::move(factory)]() -> std::shared_ptr<View> {
                                             return factory ? factory() : nullptr;
                                         });
}

std::shared_ptr<CollectionReusableView> CollectionView::dequeueReusableSupplementaryViewOfKind(
    const std::string& kind, const std::string& identifier, const IndexPath&) {
    return supplementary_[kind].dequeueOrMake(identifier);
}

// Runs any pending layout first, so the answer matches the current offset. A section whose header
// is off screen, or for which the data source gave none, answers null.
std::shared_ptr<CollectionReusableView> CollectionView::visibleHeaderInSection(int section) {
    layoutIfNeeded();
    auto it = headers_.find(section);
    return it == headers_.end() ? nullptr : it->second;
}

void CollectionView::enqueueHeader(const std::shared_ptr<CollectionReusableView>& view) {
    view->removeFromSuperview();
    supplementary_[kElementKindSectionHeader].enqueue(view);
}

// Headers that left the screen go back to the pool before new ones are requested, so a header
// scrolled off can serve the section scrolling in within the same pass.
void CollectionView::layoutHeaders(const gfx::Rect& visibleRect) {
    for (auto it = headers_.begin(); it != headers_.end();) {
        auto frame = headerFrames_.find(it->first);
        if (frame == headerFrames_.end() || !frame->second.intersects(visibleRect)) {
            enqueueHeader(it->second);
            it = headers_.erase(it);
        } else {
            ++it;
        }
    }
    auto ds = dataSource();
    for (auto& [section, frame] : headerFrames_) {
        if (!frame.intersects(visibleRect)) continue;
        auto& header = headers_[section];
        if (!header && ds) {
            header = ds->viewForSupplementaryElementOfKind(*this, kElementKindSectionHeader,
                                                           IndexPath{section, 0});
        }
        // The lookup above inserted an empty entry for this section. It is taken out again so that
        // headers_ holds no null, which reloadData and the loop above would dereference.
        if (!header) {
            headers_.erase(section);
            continue;
        }
        header->setFrame(frame);
        if (header->superview().get() != this) addSubview(header);
    }
}

// Returns the live views to their pools and forgets the selection. The data source isn't asked
// here: new counts and cells are fetched at the next layout or query.
void CollectionView::reloadData() {
    for (auto& [section, header] : headers_) enqueueHeader(header);
    headers_.clear();
    for (auto& [ip, cell] : visible_) enqueue(cell);
    visible_.clear();
    selected_.clear();
    invalidate();
}

int CollectionView::numberOfSections() {
    ensureLayout();
    return int(counts_.size());
}

int CollectionView::numberOfItemsInSection(int section) {
    ensureLayout();
    if (section < 0 || section >= int(counts_.size())) return 0;
    return counts_[std::size_t(section)];
}

// An unknown section counts as 0 items, so this one comparison rejects a bad section as well as a
// bad row.
bool CollectionView::valid(const IndexPath& ip) {
    return ip.row >= 0 && ip.row < numberOfItemsInSection(ip.section);
}

void CollectionView::enqueue(const std::shared_ptr<CollectionViewCell>& cell) {
    cells_.enqueue(cell);
}

void CollectionView::layoutSubviews() {
    ensureLayout();
    // After the content shrinks or the bounds grow, the old offset may lie past the end. It is
    // corrected before the visible rectangle is taken, or cells would be chosen for a region that
    // is no longer shown.
    gfx::Point clamped = clampOffset(contentOffset());
    if (clamped != contentOffset()) setBounds({clamped, bounds().size});
    gfx::Rect visibleRect = bounds();
    std::set<IndexPath> wanted;
    for (auto& [ip, f] : frames_) {
        if (f.intersects(visibleRect)) wanted.insert(ip);
    }
    // Cells going off screen are pooled before the data source is asked for new ones, which lets
    // it dequeue them in this same pass.
    for (auto it = visible_.begin(); it != visible_.end();) {
        if (!wanted.count(it->first)) {
            enqueue(it->second);
            it = visible_.erase(it);
        } else {
            ++it;
        }
    }
    auto ds = dataSource();
    auto d = delegate();
    for (auto& ip : wanted) {
        auto& cell = visible_[ip];
        if (!cell) {
            if (ds) cell = ds->cellForItemAtIndexPath(*this, ip);
            // A blank cell stands in for a missing one, since the code below and the users of
            // visible_ dereference the cell without a check.
            if (!cell) {
                LOG_ERROR("ui: the data source gave no cell for item {}", ip.description());
                cell = std::make_shared<CollectionViewCell>();
            }
            // Selection lives in selected_, not in the cell, so a reused cell is set either way
            // here. State and frame are in place before the delegate's willDisplayCell.
            cell->setSelected(selected_.count(ip) > 0);
            cell->setFrame(frames_[ip]);
            if (d) d->willDisplayCell(*this, cell, ip);
        }
        // Also reached by cells that stayed visible, whose frames may have moved with a new layout
        // or a batch update.
        cell->setFrame(frames_[ip]);
        // Cells go in at the bottom of the subviews while headers are added on top, so a header
        // covers the cells it overlaps.
        if (cell->superview().get() != this) insertSubview(cell, 0);
    }
    layoutHeaders(visibleRect);
}

std::vector<std::shared_ptr<CollectionViewCell>> CollectionView::visibleCells() {
    layoutIfNeeded();
    return cellsOf(visible_);
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() {
    layoutIfNeeded();
    return indexPathsOf(visible_);
}

std::shared_ptr<CollectionViewCell> CollectionView::cellForItemAtIndexPath(const IndexPath& ip) {
    layoutIfNeeded();
    return cellAt(visible_, ip);
}

std::optional<IndexPath> CollectionView::indexPathForCell(
    const std::shared_ptr<CollectionViewCell>& cell) {
    layoutIfNeeded();
    return indexPathOfCell(visible_, cell);
}

// The point is in content coordinates, as the frames are. Where frames overlap, the lowest index
// path wins, because the map is walked in order.
std::optional<IndexPath> CollectionView::indexPathForItemAtPoint(gfx::Point p) {
    ensureLayout();
    for (auto& [ip, f] : frames_) {
        if (f.contains(p)) return ip;
    }
    return std::nullopt;
}

// An unknown item gives the null rectangle, which scrollToItemAtIndexPath tests to refuse the
// scroll.
gfx::Rect CollectionView::frameForItemAtIndexPath(const IndexPath& ip) {
    ensureLayout();
    auto it = frames_.find(ip);
    return it == frames_.end() ? gfx::Rect::null() : it->second;
}

void CollectionView::scrollToItemAtIndexPath(const IndexPath& ip, bool animated) {
    scrollToItemAtIndexPath(ip, CollectionViewScrollPosition::None, animated);
}

void CollectionView::scrollToItemAtIndexPath(const IndexPath& ip,
                                             CollectionViewScrollPosition position, bool animated) {
    gfx::Rect f = frameForItemAtIndexPath(ip);
    if (f.isNull()) {
        LOG_ERROR("ui: scrolling to an item that does not exist: {}", ip.description());
        return;
    }
    // The item lands inside the inset: a bar over the list's end leaves it clear.
    const gfx::EdgeInsets inset = contentInset();
    // The part of the view left clear by the inset, in view coordinates. With bounds 480 high and
    // a top inset of 64 it spans 64 to 480; for an item at 600 to 700, Top gives an offset of 600
    // - 64 = 536, Bottom 700 - 480 = 220, and CenteredVertically 650 - 272 = 378.
    const gfx::Rect shown = gfx::Rect{{}, bounds().size}.inset(inset);
    gfx::Point o = contentOffset();
    using P = CollectionViewScrollPosition;
    switch (position) {
        case P::None:
            scrollRectToVisible(f, animated);
            return;
        case P::Top:
            o.y = f.minY() - shown.minY();
            break;
        case P::CenteredVertically:
            o.y = f.midY() - shown.midY();
            break;
        case P::Bottom:
            o.y = f.maxY() - shown.maxY();
            break;
        case P::Left:
            o.x = f.minX() - shown.minX();
            break;
        case P::CenteredHorizontally:
            o.x = f.midX() - shown.midX();
            break;
        case P::Right:
            o.x = f.maxX() - shown.maxX();
            break;
    }
    // Items near either end can't always reach the wanted position. The clamped offset is the one
    // recorded below, so scrolledTo compares against where the list can really rest.
    o = clampOffset(o);
    setContentOffset(o, animated);
    scrolledTo_ = {ScrolledTo{ip, position}, {o, bounds().size}};
}

// Nothing resets the record when the list moves; it is compared with the present offset and size
// instead, and stops matching once either differs.
std::optional<CollectionView::ScrolledTo> CollectionView::scrolledTo() const {
    if (!scrolledTo_ || gfx::Rect{contentOffset(), bounds().size} != scrolledTo_->second)
        return std::nullopt;
    return scrolledTo_->first;
}

// Selects from code, without telling the delegate; tapItem makes those calls. An item that doesn't
// exist is ignored.
void CollectionView::selectItemAtIndexPath(const IndexPath& ip, bool) {
    if (!valid(ip)) return;
    if (!allowsMultiple_) {
        // Loops over a copy because deselectItemAtIndexPath erases from selected_, which would
        // invalidate the iterator.
        for (auto& old : std::set<IndexPath>(selected_)) deselectItemAtIndexPath(old, false);
    }
    selected_.insert(ip);
    if (auto c = cellForItemAtIndexPath(ip)) c->setSelected(true);
}

void CollectionView::deselectItemAtIndexPath(const IndexPath& ip, bool) {
    selected_.erase(ip);
    if (auto it = visible_.find(ip); it != visible_.end()) it->second->setSelected(false);
}

// Returns false just when there is no such item. A tap that selection settings or the delegate
// turn down still returns true, as it did land on an item.
bool CollectionView::tapItem(const IndexPath& ip) {
    if (!valid(ip)) return false;
    if (!allowsSelection_) return true;
    // A delegate call may drop the last outside reference to this view, so it is held until the
    // tap is done. This needs the view to be owned by a shared_ptr.
    auto keep = shared_from_this();
    auto d = delegate();
    if (d && !d->shouldHighlightItemAtIndexPath(*this, ip)) return true;
    auto cell = cellForItemAtIndexPath(ip);
    if (cell) cell->setHighlighted(true);
    if (d) d->didHighlightItemAtIndexPath(*this, ip);
    if (cell) cell->setHighlighted(false);
    if (d) d->didUnhighlightItemAtIndexPath(*this, ip);
    // With multiple selection a second tap toggles the item off, and shouldSelect isn't asked.
    if (allowsMultiple_ && selected_.count(ip)) {
        deselectItemAtIndexPath(ip, false);
        if (d) d->didDeselectItemAtIndexPath(*this, ip);
        return true;
    }
    if (d && !d->shouldSelectItemAtIndexPath(*this, ip)) return true;
    if (!allowsMultiple_) {
        // The others are deselected here rather than left to selectItemAtIndexPath, so that the
        // delegate hears of them. The tapped item is skipped: tapping it again sends didSelect
        // once more but no didDeselect.
        for (auto& old : std::set<IndexPath>(selected_)) {
            if (old == ip) continue;
            deselectItemAtIndexPath(old, false);
            if (d) d->didDeselectItemAtIndexPath(*this, old);
        }
    }
    selectItemAtIndexPath(ip, false);
    if (d) d->didSelectItemAtIndexPath(*this, ip);
    return true;
}

bool CollectionView::handleTap(gfx::Point p) {
    auto ip = indexPathForItemAtPoint(p);
    return ip ? tapItem(*ip) : false;
}

// Batches nest: the depth counter lets inner calls add to pending_, and the edits are applied
// together when the outermost one ends.
void CollectionView::performBatchUpdates(const std::function<void()>& updates,
                                         std::function<void(bool)> completion) {
    if (batchDepth_ == 0) {
        // The counts before the updates: the data source may already answer the new ones.
        ensureLayout();
        pending_ = Updates{};
    }
    ++batchDepth_;
    if (updates) updates();
    if (--batchDepth_ > 0) return;
    // Taken out and reset before applying, so that an update started from a callback during apply
    // begins with an empty list.
    Updates u = std::move(pending_);
    pending_ = Updates{};
    apply(std::move(u), std::move(completion));
}

// Outside a batch this is a batch of its own; inside one it just records the paths. The block runs
// before the call returns, so capturing by reference is enough.
void CollectionView::insertItemsAtIndexPaths(const std::vector<IndexPath>& ips) {
    performBatchUpdates(
        [&] { pending_.inserts.insert(pending_.inserts.end(), ips.begin(), ips.end()); });
}

void CollectionView::deleteItemsAtIndexPaths(const std::vector<IndexPath>& ips) {
    performBatchUpdates(
        [&] { pending_.deletes.insert(pending_.deletes.end(), ips.begin(), ips.end()); });
}

void CollectionView::reloadItemsAtIndexPaths(const std::vector<IndexPath>& ips) {
    performBatchUpdates(
        [&] { pending_.reloads.insert(pending_.reloads.end(), ips.begin(), ips.end()); });
}

void CollectionView::moveItemAtIndexPath(const IndexPath& from, const IndexPath& to) {
    performBatchUpdates([&] { pending_.moves.emplace_back(from, to); });
}

// Checks the edits against the old and new counts, then moves live cells to their new index paths.
// If they don't fit, everything is reloaded and the completion gets false straight away.
void CollectionView::apply(Updates u, std::function<void(bool)> completion) {
    ensureLayout();
    std::vector<int> old = counts_;
    auto ds = dataSource();
    auto fail = [&](const std::string& why) {
        LOG_ERROR("ui: invalid collection update ({}); reloading instead", why);
        reloadData();
        if (completion) completion(false);
    };
    if (!ds) return fail("no data source");
    if (std::max(0, ds->numberOfSectionsInCollectionView(*this)) != int(old.size())) {
        return fail("the number of sections changed");
    }
    std::string error;
    auto remapped = remapIndexPaths(
        old, u.deletes, u.inserts, u.moves,
        [&](int section) { return ds->numberOfItemsInSection(*this, section); }, "item", error);
    if (!remapped) return fail(error);
    const auto& oldToNew = *remapped;
    std::set<IndexPath> reloads(u.reloads.begin(), u.reloads.end());
    std::map<IndexPath, std::shared_ptr<CollectionViewCell>> kept;
    for (auto& [ip, cell] : visible_) {
        auto it = oldToNew.find(ip);
        // Deleted and reloaded items give up their cells, and reloads are matched by old index
        // path. A reloaded item is then missing from visible_, so the layout below asks the data
        // source for it afresh.
        if (it == oldToNew.end() || reloads.count(ip))
            enqueue(cell);
        else
            kept[it->second] = cell;
    }
    visible_ = std::move(kept);
    selected_ = remapIndexPathSet(selected_, oldToNew);
    invalidate();
    layoutIfNeeded();
    std::weak_ptr<CollectionView> self = base::weakFrom(this);
    ++animating_;
    // The layout has already run, so the animation block is empty and serves to time the
    // completion. animating_ is a count because batches can overlap: with two running,
    // isAnimatingUpdates stays true until both end. The list is held weakly, and the completion
    // runs even if it has gone.
    View::animate(kUpdateAnimationDuration, {}, [self, completion](bool finished) {
        if (auto c = self.lock()) --c->animating_;
        if (completion) completion(finished);
    });
}

// Being const, this can't refresh the layout, so it sums the counts of the last one: sections of 3
// and 4 items give "items=7".
void CollectionView::describeState(std::vector<std::string>& parts) const {
    ScrollView::describeState(parts);
    int items = 0;
    for (int c : counts_) items += c;
    parts.push_back("items=" + std::to_string(items));
}

// Built once, on first use, on top of the scroll view's table. Each setter changes a copy of the
// layout and hands it back through setCollectionViewLayout, since writing through the
// collectionViewLayout reference would not invalidate the cached frames.
const PropertyTable& CollectionView::propertyTable() {
    static const PropertyTable table =
        PropertyTableBuilder<CollectionView>(ScrollView::propertyTable())
            .size("itemSize",
                  [](CollectionView& v, gfx::Size s) {
                      auto layout = v.collectionViewLayout();
                      layout.itemSize = s;
                      v.setCollectionViewLayout(layout);
                  })
            .number("minimumInteritemSpacing",
                    [](CollectionView& v, double d) {
                        auto layout = v.collectionViewLayout();
                        layout.minimumInteritemSpacing = d;
                        v.setCollectionViewLayout(layout);
                    })
            .number("minimumLineSpacing",
                    [](CollectionView& v, double d) {
                        auto layout = v.collectionViewLayout();
                        layout.minimumLineSpacing = d;
                        v.setCollectionViewLayout(layout);
                    })
            .enumeration<CollectionViewFlowLayout::ScrollDirection>(
                "scrollDirection",
                {{"vertical", CollectionViewFlowLayout::ScrollDirection::Vertical},
                 {"horizontal", CollectionViewFlowLayout::ScrollDirection::Horizontal}},
                [](CollectionView& v, CollectionViewFlowLayout::ScrollDirection d) {
                    auto layout = v.collectionViewLayout();
                    layout.scrollDirection = d;
                    v.setCollectionViewLayout(layout);
                })
            .insets("sectionInset",
                    [](CollectionView& v, gfx::EdgeInsets i) {
                        auto layout = v.collectionViewLayout();
                        layout.sectionInset = i;
                        v.setCollectionViewLayout(layout);
                    })
            .build();
    return table;
}

}  // namespace ui
