#include "platform/ui/CollectionViewFlowLayout.h"

#include <algorithm>

namespace ui {

namespace {

constexpr double kSlack = 1e-9;

// Where a line's first item starts across, and the room between its items.
struct Columns {
    double start = 0;
    double gap = 0;
};

// A section's room across: from `start` to `end`.
struct Room {
    double start = 0;
    double end = 0;
    double width() const { return std::max(0.0, end - start); }
};

// A line's items, what they take across and the line's depth along.
struct Line {
    std::vector<int> items;
    double used = 0;
    double depth = 0;
    bool full = false;  // another item like its last would not fit
};

double across(gfx::Size s, bool vertical) {
    return vertical ? s.width : s.height;
}

double along(gfx::Size s, bool vertical) {
    return vertical ? s.height : s.width;
}

// Items in lines: a line takes items while they fit with `spacing` between them (its first
// whatever its size).
std::vector<Line> breakLines(const std::vector<gfx::Size>& sizes, double avail, double spacing,
                             bool vertical) {
    std::vector<Line> lines;
    auto taken = [&](const Line& line) {
        return line.used + spacing * double(line.items.size() - 1);
    };
    for (int i = 0; i < int(sizes.size()); ++i) {
        gfx::Size size = sizes[std::size_t(i)];
        if (lines.empty() ||
            taken(lines.back()) + spacing + across(size, vertical) > avail + kSlack) {
            if (!lines.empty()) lines.back().full = true;
            lines.emplace_back();
        }
        Line& line = lines.back();
        line.items.push_back(i);
        line.used += across(size, vertical);
        line.depth = std::max(line.depth, along(size, vertical));
    }
    if (!lines.empty()) {
        Line& last = lines.back();
        gfx::Size size = sizes[std::size_t(last.items.back())];
        last.full = taken(last) + spacing + across(size, vertical) > avail + kSlack;
    }
    return lines;
}

// Items of one size keep to the columns of a full line: how many a line holds, and the room
// between them.
struct Grid {
    int perLine = 1;
    double gap = 0;
};

Grid gridFor(double item, double spacing, double avail) {
    int perLine = item > 0 ? std::max(1, int((avail + spacing) / (item + spacing) + kSlack)) : 1;
    return {perLine, perLine > 1 ? (avail - perLine * item) / (perLine - 1) : 0};
}

// A line of a grid keeps to its columns; of a flow, a full line spreads over its room (one item
// in its middle) and a last line that is not full keeps the columns of the line above where it
// fits them, else it starts at the room's start with the minimum spacing.
Columns lineColumns(const Line& line, const Room& room, const std::optional<Grid>& grid,
                    double spacing, bool last, const std::optional<Columns>& above) {
    double n = double(line.items.size());
    double free = room.width() - line.used;
    if (grid) {
        if (grid->perLine == 1) return {room.start + free / 2, 0};
        return {room.start, grid->gap};
    }
    if (!last || line.full) {
        if (n > 1) return {room.start, free / (n - 1)};
        return {room.start + free / 2, 0};
    }
    if (above && above->start + line.used + above->gap * (n - 1) <= room.end + kSlack)
        return *above;
    return {room.start, spacing};
}

}  // namespace

std::vector<CollectionViewFlowLayout::Attributes> CollectionViewFlowLayout::layout(
    const std::vector<int>& counts, gfx::Size bounds, const Answers& answers,
    gfx::Size* contentSize, std::vector<Attributes>* headers) const {
    std::vector<Attributes> out;
    bool vertical = scrollDirection == ScrollDirection::Vertical;
    // Work in "across" (a) and "along" (b) coordinates, then map back.
    double alongAt = 0;
    double acrossExtent = vertical ? bounds.width : bounds.height;
    auto place = [&](double a, double b, gfx::Size s) {
        return vertical ? gfx::Rect{a, b, s.width, s.height} : gfx::Rect{b, a, s.width, s.height};
    };
    for (std::size_t s = 0; s < counts.size(); ++s) {
        gfx::EdgeInsets in =
            answers.insetForSection ? answers.insetForSection(int(s)) : sectionInset;
        Room room{vertical ? in.left : in.top, acrossExtent - (vertical ? in.right : in.bottom)};
        double header = vertical ? headerReferenceSize.height : headerReferenceSize.width;
        if (headers && header > 0) {
            IndexPath ip{int(s), 0};
            headers->push_back({ip, vertical ? gfx::Rect{0, alongAt, bounds.width, header}
                                             : gfx::Rect{alongAt, 0, header, bounds.height}});
        }
        alongAt += header;
        alongAt += vertical ? in.top : in.left;

        // Items the delegate gives no size take the layout's own: a grid of one size.
        std::vector<gfx::Size> sizes;
        bool fixed = true;
        for (int i = 0; i < counts[s]; ++i) {
            auto answer = answers.sizeForItem ? answers.sizeForItem({int(s), i}) : std::nullopt;
            if (answer) fixed = false;
            sizes.push_back(answer.value_or(itemSize));
        }
        auto lines = breakLines(sizes, room.width(), minimumInteritemSpacing, vertical);
        std::optional<Grid> grid;
        if (fixed)
            grid = gridFor(across(itemSize, vertical), minimumInteritemSpacing, room.width());
        std::optional<Columns> above;
        for (std::size_t l = 0; l < lines.size(); ++l) {
            const Line& line = lines[l];
            Columns columns = lineColumns(line, room, grid, minimumInteritemSpacing,
                                          l + 1 == lines.size(), above);
            double a = columns.start;
            for (int i : line.items) {
                gfx::Size sz = sizes[std::size_t(i)];
                double b = alongAt + (line.depth - along(sz, vertical)) / 2;
                out.push_back({{int(s), i}, place(a, b, sz)});
                a += across(sz, vertical) + columns.gap;
            }
            alongAt += line.depth;
            if (l + 1 < lines.size()) alongAt += minimumLineSpacing;
            above = columns;
        }
        alongAt += vertical ? in.bottom : in.right;
        alongAt += (vertical ? footerReferenceSize.height : footerReferenceSize.width);
    }
    if (contentSize) {
        *contentSize =
            vertical ? gfx::Size{bounds.width, alongAt} : gfx::Size{alongAt, bounds.height};
    }
    return out;
}

}  // namespace ui
