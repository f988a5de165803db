#pragma once

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollView.h"

class QVTableView;

// A cell of QVTableView: the position it shows now. The table gives it its frame.
class QVTableViewCell : public ui::View {
  public:
    std::string className() const override { return "QVTableViewCell"; }
    const std::optional<ui::IndexPath>& indexPath() const { return indexPath_; }
    void setIndexPath(std::optional<ui::IndexPath> p) { indexPath_ = p; }

  private:
    std::optional<ui::IndexPath> indexPath_;
};

// The table's data source. The optional answers have empty-slot defaults (`answers...` says
// whether they are given): one section, no rows, no header.
class QVTableViewDelegate {
  public:
    virtual ~QVTableViewDelegate() = default;
    virtual std::optional<int> numberOfSectionInTableView(QVTableView&) { return std::nullopt; }
    virtual std::optional<int> numberOfRowsForSection(QVTableView&, int /*section*/) {
        return std::nullopt;
    }
    virtual std::shared_ptr<ui::View> headerViewForSection(QVTableView&, int /*section*/) {
        return nullptr;
    }
    // Required: a cell for the position (from `dequeueCell`, else a new one).
    virtual std::shared_ptr<QVTableViewCell> cellViewForIndexPath(QVTableView&,
                                                                  const ui::IndexPath&) = 0;
};

// The library's table of fixed-size cells in sections with a header each: a vertical list, or a
// horizontal strip with cells in columns of two. Only the cells in the visible window are
// placed; cells that left it are offered again through `dequeueCell`, each at most once per
// update. Main thread.
class QVTableView : public ui::ScrollView {
  public:
    enum Orientation { Vertical = 0, Horizontal = 1 };
    struct Section {
        int rowCount = 0;
        float sectionOffset = 0;
    };

    explicit QVTableView(gfx::Rect frame = {});
    std::string className() const override { return "QVTableView"; }

    double sectionHeaderHeight() const { return headerHeight_; }
    void setSectionHeaderHeight(double h) { headerHeight_ = h; }
    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double h) { rowHeight_ = h; }
    double rowWidth() const { return rowWidth_; }
    void setRowWidth(double w) { rowWidth_ = w; }
    int orientation() const { return orientation_; }
    void setOrientation(int o) { orientation_ = o; }
    std::shared_ptr<QVTableViewDelegate> tableViewDelegate() const { return delegate_.lock(); }
    void setTableViewDelegate(const std::shared_ptr<QVTableViewDelegate>& d) { delegate_ = d; }

    void reloadData();
    void updateVisibleCells();
    gfx::Rect frameForCellWithIndexPath(const ui::IndexPath& path) const;
    bool isVisibleCellWithFrame(const gfx::Rect& frame) const;
    std::shared_ptr<QVTableViewCell> cellWithIndexPath(const ui::IndexPath& path) const;
    // A cell that left the visible window, not yet handed out in this update; none when there
    // is no such cell.
    std::shared_ptr<QVTableViewCell> dequeueCell();

    const std::vector<std::shared_ptr<QVTableViewCell>>& allCells() const { return allCells_; }
    const std::vector<std::shared_ptr<QVTableViewCell>>& cellQueue() const { return queue_; }
    const std::vector<Section>& sections() const { return sections_; }
    const std::vector<std::shared_ptr<ui::View>>& headers() const { return headers_; }

    void layoutSubviews() override;

  protected:
    void didScroll() override;

  private:
    bool wasQueued(const std::shared_ptr<QVTableViewCell>& cell) const;
    std::shared_ptr<QVTableViewCell> cellFor(QVTableViewDelegate& source, const ui::IndexPath& p);

    std::vector<std::shared_ptr<QVTableViewCell>> allCells_;
    std::vector<std::shared_ptr<QVTableViewCell>> queue_;
    // Queued cells this update handed out or placed again at their own position.
    std::vector<std::shared_ptr<QVTableViewCell>> handedOut_;
    std::map<ui::IndexPath, std::shared_ptr<QVTableViewCell>> byIndexPath_;
    std::vector<Section> sections_;
    std::vector<std::shared_ptr<ui::View>> headers_;
    double headerHeight_ = 50;
    double rowHeight_ = 80;
    double rowWidth_ = 200;
    int orientation_ = Vertical;
    std::weak_ptr<QVTableViewDelegate> delegate_;
};
