#include "platform/ui/CollectionViewFlowLayout.h"

#include <algorithm>

namespace ui {

std::vector<CollectionViewFlowLayout::Attributes> CollectionViewFlowLayout::layout(
    const std::vector<int>& counts, gfx::Size bounds, const Answers& answers,
    gfx::Size* contentSize, std::vector<Attributes>* headers) const {
    std::vector<Attributes> out;
    bool vertical = scrollDirection == ScrollDirection::Vertical;
    // Work in "across" (a) and "along" (b) coordinates, then map back.
    double along = 0;
    double acrossExtent = vertical ? bounds.width : bounds.height;
    auto place = [&](double a, double b, gfx::Size s) {
        return vertical ? gfx::Rect{a, b, s.width, s.height} : gfx::Rect{b, a, s.width, s.height};
    };
    for (std::size_t s = 0; s < counts.size(); ++s) {
        gfx::EdgeInsets in =
            answers.insetForSection ? answers.insetForSection(int(s)) : sectionInset;
        double startA = vertical ? in.left : in.top;
        double endA = acrossExtent - (vertical ? in.right : in.bottom);
        double avail = std::max(0.0, endA - startA);
        double header = vertical ? headerReferenceSize.height : headerReferenceSize.width;
        if (headers && header > 0) {
            IndexPath ip{int(s), 0};
            headers->push_back({ip, vertical ? gfx::Rect{0, along, bounds.width, header}
                                             : gfx::Rect{along, 0, header, bounds.height}});
        }
        along += header;
        along += vertical ? in.top : in.left;
        bool fixed = !answers.sizeForItem;
        double itemA = vertical ? itemSize.width : itemSize.height;
        int perLine = itemA > 0 ? std::max(1, int((avail + minimumInteritemSpacing) /
                                                      (itemA + minimumInteritemSpacing) +
                                                  1e-9))
                                : 1;
        double gridGap = perLine > 1 ? (avail - perLine * itemA) / (perLine - 1) : 0;
        std::vector<std::pair<IndexPath, gfx::Size>> line;
        double lineA = 0;
        auto flush = [&](bool last) {
            if (line.empty()) return;
            double lineB = 0, used = 0;
            for (auto& [ip, sz] : line) {
                lineB = std::max(lineB, vertical ? sz.height : sz.width);
                used += vertical ? sz.width : sz.height;
            }
            double gap = minimumInteritemSpacing;
            double a = startA;
            if (fixed) {
                // Items of one size keep to columns: the spacing of a full line everywhere.
                if (perLine == 1)
                    a = startA + (avail - used) / 2;
                else
                    gap = gridGap;
            } else if (!last && line.size() > 1) {
                gap = (avail - used) / double(line.size() - 1);
            } else if (line.size() == 1 && !last) {
                a = startA + (avail - used) / 2;
            }
            for (auto& [ip, sz] : line) {
                double itemB = vertical ? sz.height : sz.width;
                out.push_back({ip, place(a, along + (lineB - itemB) / 2, sz)});
                a += (vertical ? sz.width : sz.height) + gap;
            }
            along += lineB;
            line.clear();
            lineA = 0;
        };
        for (int i = 0; i < counts[s]; ++i) {
            IndexPath ip{int(s), i};
            gfx::Size sz = answers.sizeForItem ? answers.sizeForItem(ip) : itemSize;
            double extent = vertical ? sz.width : sz.height;
            double need = line.empty() ? extent : lineA + minimumInteritemSpacing + extent;
            if (!line.empty() && need > avail + 1e-9) {
                flush(false);
                along += minimumLineSpacing;
                need = extent;
            }
            line.emplace_back(ip, sz);
            lineA = need;
        }
        flush(true);
        along += vertical ? in.bottom : in.right;
        along += (vertical ? footerReferenceSize.height : footerReferenceSize.width);
    }
    if (contentSize) {
        *contentSize = vertical ? gfx::Size{bounds.width, along} : gfx::Size{along, bounds.height};
    }
    return out;
}

}  // namespace ui
