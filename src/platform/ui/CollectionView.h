#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/CollectionReusableView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/LayoutLoader.h"
#include "platform/ui/ReusePool.h"
#include "platform/ui/ScrollView.h"

namespace ui {

class CollectionView;
class CollectionViewCell;

// Where an item lands when scrolled to, inside the content inset (the band a bar covers); None:
// just into view.
enum class CollectionViewScrollPosition {
    None,
    Top,
    CenteredVertically,
    Bottom,
    Left,
    CenteredHorizontally,
    Right
};

class CollectionViewDataSource {
  public:
    virtual ~CollectionViewDataSource() = default;
    virtual int numberOfSectionsInCollectionView(CollectionView&) { return 1; }
    virtual int numberOfItemsInSection(CollectionView&, int section) = 0;
    virtual std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView&,
                                                                       const IndexPath&) = 0;
    // The view of a kind (a section header) for the section of the index path; none leaves
    // its place empty.
    virtual std::shared_ptr<CollectionReusableView> viewForSupplementaryElementOfKind(
        CollectionView&, const std::string& /*kind*/, const IndexPath&) {
        return nullptr;
    }
};

// Optional answers are none when the delegate gives none (the layout's values are used).
class CollectionViewDelegate : public ScrollViewDelegate {
  public:
    virtual std::optional<gfx::Size> sizeForItemAtIndexPath(CollectionView&, const IndexPath&) {
        return std::nullopt;
    }
    virtual bool shouldHighlightItemAtIndexPath(CollectionView&, const IndexPath&) { return true; }
    virtual void didHighlightItemAtIndexPath(CollectionView&, const IndexPath&) {}
    virtual void didUnhighlightItemAtIndexPath(CollectionView&, const IndexPath&) {}
    virtual bool shouldSelectItemAtIndexPath(CollectionView&, const IndexPath&) { return true; }
    virtual void didSelectItemAtIndexPath(CollectionView&, const IndexPath&) {}
    virtual void didDeselectItemAtIndexPath(CollectionView&, const IndexPath&) {}
    virtual void willDisplayCell(CollectionView&, const std::shared_ptr<CollectionViewCell>&,
                                 const IndexPath&) {}
};

// Items laid out by a flow layout; only visible items have cells, reused by identifier.
class CollectionView : public ScrollView, public CellRegistrations<CollectionViewCell> {
  public:
    static constexpr double kUpdateAnimationDuration = 0.3;
    // The kind of a section's header, whose height (width when scrolling sideways) the flow
    // layout's `headerReferenceSize` gives.
    static constexpr const char* kElementKindSectionHeader = "CollectionElementKindSectionHeader";

    CollectionView();
    explicit CollectionView(gfx::Rect frame);
    std::string className() const override { return "CollectionView"; }
    // Layout files may set the flow layout's "scrollDirection" ("vertical", "horizontal"),
    // "itemSize", "minimumInteritemSpacing", "minimumLineSpacing" and "sectionInset".
    static const PropertyTable& propertyTable();
    const PropertyTable& properties() const override { return propertyTable(); }

    CollectionViewFlowLayout& collectionViewLayout() { return layout_; }
    void setCollectionViewLayout(const CollectionViewFlowLayout& layout);
    std::shared_ptr<CollectionViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(const std::shared_ptr<CollectionViewDataSource>& ds);
    std::shared_ptr<CollectionViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<CollectionViewDelegate>& d);

    // Cells are registered with registerClass / registerNib (CellRegistrations).
    std::shared_ptr<CollectionViewCell> dequeueReusableCellWithReuseIdentifier(
        const std::string& id, const IndexPath& ip);

    // Supplementary views by kind and identifier: a class (factory) registered for them, and the
    // kept one or a new one.
    using SupplementaryFactory = std::function<std::shared_ptr<CollectionReusableView>()>;
    void registerClassForSupplementaryViewOfKind(const std::string& kind,
                                                 const std::string& identifier,
                                                 SupplementaryFactory factory);
    std::shared_ptr<CollectionReusableView> dequeueReusableSupplementaryViewOfKind(
        const std::string& kind, const std::string& identifier, const IndexPath& ip);
    // The header on screen for a section, or none.
    std::shared_ptr<CollectionReusableView> visibleHeaderInSection(int section);
    // Lays the items out again (after the flow layout's values were changed in place).
    void invalidateLayout() { invalidate(); }

    void reloadData();
    int numberOfSections();
    int numberOfItemsInSection(int section);
    std::vector<std::shared_ptr<CollectionViewCell>> visibleCells();
    std::vector<IndexPath> indexPathsForVisibleItems();
    std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(const IndexPath& ip);
    std::optional<IndexPath> indexPathForCell(const std::shared_ptr<CollectionViewCell>& cell);
    std::optional<IndexPath> indexPathForItemAtPoint(gfx::Point p);
    gfx::Rect frameForItemAtIndexPath(const IndexPath& ip);
    void scrollToItemAtIndexPath(const IndexPath& ip, bool animated);
    void scrollToItemAtIndexPath(const IndexPath& ip, CollectionViewScrollPosition position,
                                 bool animated);
    // The item last scrolled to at a position, while the list has neither moved nor changed size
    // since: a check holds it to showing that edge clear of the content inset.
    struct ScrolledTo {
        IndexPath item;
        CollectionViewScrollPosition position;
    };
    std::optional<ScrolledTo> scrolledTo() const;

    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool on) { allowsSelection_ = on; }
    bool allowsMultipleSelection() const { return allowsMultiple_; }
    void setAllowsMultipleSelection(bool on) { allowsMultiple_ = on; }
    std::vector<IndexPath> indexPathsForSelectedItems() const {
        return {selected_.begin(), selected_.end()};
    }
    void selectItemAtIndexPath(const IndexPath& ip, bool animated);
    void deselectItemAtIndexPath(const IndexPath& ip, bool animated);
    bool tapItem(const IndexPath& ip);
    bool handleTap(gfx::Point p) override;

    // Batched updates: deletions and reloads use the old items, insertions the new ones.
    void performBatchUpdates(const std::function<void()>& updates,
                             std::function<void(bool)> completion = {});
    void insertItemsAtIndexPaths(const std::vector<IndexPath>& ips);
    void deleteItemsAtIndexPaths(const std::vector<IndexPath>& ips);
    void reloadItemsAtIndexPaths(const std::vector<IndexPath>& ips);
    void moveItemAtIndexPath(const IndexPath& from, const IndexPath& to);
    bool isAnimatingUpdates() const { return animating_ > 0; }

    void layoutSubviews() override;
    void describeState(std::vector<std::string>& parts) const override;

  private:
    // With the bounds it was placed in.
    std::optional<std::pair<ScrolledTo, gfx::Rect>> scrolledTo_;
    struct Updates {
        std::vector<IndexPath> inserts, deletes, reloads;
        std::vector<std::pair<IndexPath, IndexPath>> moves;
    };
    void invalidate();
    void ensureLayout();
    void apply(Updates u, std::function<void(bool)> completion);
    void enqueue(const std::shared_ptr<CollectionViewCell>& cell);
    void enqueueHeader(const std::shared_ptr<CollectionReusableView>& view);
    void layoutHeaders(const gfx::Rect& visibleRect);
    bool valid(const IndexPath& ip);

    CollectionViewFlowLayout layout_;
    std::weak_ptr<CollectionViewDataSource> dataSource_;
    std::weak_ptr<CollectionViewDelegate> delegate_;
    std::map<IndexPath, std::shared_ptr<CollectionViewCell>> visible_;
    std::map<IndexPath, gfx::Rect> frames_;
    std::map<int, gfx::Rect> headerFrames_;
    std::map<int, std::shared_ptr<CollectionReusableView>> headers_;
    std::map<std::string, ReusePool<CollectionReusableView>> supplementary_;
    std::vector<int> counts_;
    std::set<IndexPath> selected_;
    bool valid_ = false;
    gfx::Size layoutSize_{-1, -1};
    bool allowsSelection_ = true;
    bool allowsMultiple_ = false;
    int batchDepth_ = 0;
    Updates pending_;
    int animating_ = 0;
};

}  // namespace ui
