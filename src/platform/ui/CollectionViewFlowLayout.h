#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "platform/gfx/Geometry.h"
#include "platform/ui/IndexPath.h"

namespace ui {

// Lines of items: across the width and down when vertical, down the height and across when
// horizontal. Items of one size spread evenly over each full line; a last line keeps the columns
// of the line above it where it fits them.
class CollectionViewFlowLayout {
  public:
    enum class ScrollDirection { Vertical, Horizontal };
    struct Attributes {
        IndexPath indexPath;
        gfx::Rect frame;
    };
    // Per-item and per-section answers; empty slots, and items given no size, use the fixed
    // values below.
    struct Answers {
        std::function<std::optional<gfx::Size>(const IndexPath&)> sizeForItem;
        std::function<gfx::EdgeInsets(int section)> insetForSection;
    };

    gfx::Size itemSize{50, 50};
    double minimumInteritemSpacing = 10;
    double minimumLineSpacing = 10;
    gfx::EdgeInsets sectionInset;
    ScrollDirection scrollDirection = ScrollDirection::Vertical;
    gfx::Size headerReferenceSize;
    gfx::Size footerReferenceSize;

    // Frames for every item, and the content size, for a collection of `bounds` size; with
    // `headers`, the frame of each section's header (index path (section, 0)) where
    // `headerReferenceSize` gives it room.
    std::vector<Attributes> layout(const std::vector<int>& itemsPerSection, gfx::Size bounds,
                                   const Answers& answers, gfx::Size* contentSize,
                                   std::vector<Attributes>* headers = nullptr) const;
};

}  // namespace ui
