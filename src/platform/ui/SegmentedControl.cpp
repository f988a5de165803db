/*
 * Keeps a row of equal-width segments in three parallel vectors, for titles, images and enabled
 * flags, plus one selected index. Inserting and removing edit the vectors together and move the
 * index so that it stays on the same segment. Drawing and tap handling both divide the width of
 * the bounds by the segment count, so what is drawn and what is hit agree. A tap sends
 * ValueChanged, while changes made through the setters send no event from here. The property table
 * at the end lets named values drive the same setters.
 */
#include "platform/ui/SegmentedControl.h"

#include <algorithm>

#include "platform/base/Log.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/ui/PropertyTable.h"

namespace ui {

SegmentedControl::SegmentedControl() : Control(gfx::Rect{0, 0, 200, 29}) {}

SegmentedControl::SegmentedControl(std::vector<std::string> titles) : SegmentedControl() {
    // The count is read again on each pass, so every title lands at the end and the order of the
    // input is kept.
    for (auto& t : titles) insertSegmentWithTitle(t, numberOfSegments());
}

// An index outside the row is clamped instead of refused: with two segments, index 9 appends at 2
// and index -5 inserts at 0.
void SegmentedControl::insertSegmentWithTitle(const std::string& title, int index, bool) {
    index = std::clamp(index, 0, numberOfSegments());
    titles_.insert(titles_.begin() + index, title);
    images_.insert(images_.begin() + index, nullptr);
    enabled_.insert(enabled_.begin() + index, true);
    // A segment inserted at or before the selected one pushes it right, so the index follows: with
    // 1 selected, inserting at 0 or 1 makes it 2. No selection is -1, below any clamped index, and
    // so stays as it is.
    if (selected_ >= index) ++selected_;
}

void SegmentedControl::removeSegmentAtIndex(int index, bool) {
    if (index < 0 || index >= numberOfSegments()) return;
    titles_.erase(titles_.begin() + index);
    images_.erase(images_.begin() + index);
    enabled_.erase(enabled_.begin() + index);
    // Removing the selected segment clears the selection and does not pass it to a neighbour.
    // Removing an earlier one shifts it: with 2 selected, removing 0 leaves 1.
    if (selected_ == index)
        selected_ = kNoSegment;
    else if (selected_ > index)
        --selected_;
}

void SegmentedControl::removeAllSegments() {
    titles_.clear();
    images_.clear();
    enabled_.clear();
    selected_ = kNoSegment;
}

std::string SegmentedControl::titleForSegmentAtIndex(int index) const {
    if (index < 0 || index >= numberOfSegments()) return {};
    return titles_[std::size_t(index)];
}

void SegmentedControl::setTitle(const std::string& title, int index) {
    if (index < 0 || index >= numberOfSegments()) return;
    titles_[std::size_t(index)] = title;
}

void SegmentedControl::setImage(std::shared_ptr<gfx::Image> image, int index) {
    if (index < 0 || index >= numberOfSegments()) return;
    images_[std::size_t(index)] = std::move(image);
}

bool SegmentedControl::isEnabledForSegmentAtIndex(int index) const {
    if (index < 0 || index >= numberOfSegments()) return false;
    return enabled_[std::size_t(index)];
}

void SegmentedControl::setEnabled(bool enabled, int index) {
    if (index < 0 || index >= numberOfSegments()) return;
    enabled_[std::size_t(index)] = enabled;
}

void SegmentedControl::setSelectedSegmentIndex(int index) {
    // kNoSegment is let through as the way to clear the selection. Any other index outside the row
    // is logged and leaves the current selection unchanged.
    if (index != kNoSegment && (index < 0 || index >= numberOfSegments())) {
        LOG_WARNING("ui: segment {} out of range", index);
        return;
    }
    selected_ = index;
}

// The index is not checked here. With bounds 200 wide and four segments, each is 50 wide and index
// 2 starts 100 from the left edge.
gfx::Rect SegmentedControl::segmentRect(int index) const {
    gfx::Rect b = bounds();
    // Counting at least one segment keeps the division below defined for an empty control.
    int n = std::max(1, numberOfSegments());
    double w = b.width() / n;
    return {b.x() + w * index, b.y(), w, b.height()};
}

void SegmentedControl::tapped(gfx::Point p) {
    int n = numberOfSegments();
    // Both checks protect the next line: it divides by the count and by the width, and its clamp
    // needs an upper limit of at least 0.
    if (n == 0 || bounds().width() <= 0) return;
    // The clamp catches a tap right on the far edge: at 200 wide with four segments, x = 200 gives
    // 4, which becomes 3.
    int index = std::clamp(int((p.x - bounds().x()) / (bounds().width() / n)), 0, n - 1);
    if (!isEnabledForSegmentAtIndex(index)) return;
    // There is no test for a change, so tapping the segment already selected sends ValueChanged
    // again.
    selected_ = index;
    sendActionsForControlEvents(ControlEvent::ValueChanged);
    // Cleared only after the actions were sent, so that a handler can still read which segment was
    // tapped.
    if (momentary_) selected_ = kNoSegment;
}

void SegmentedControl::drawContent(gfx::Context& ctx) const {
    gfx::Color tint = tintColor().value_or(gfx::Color::systemBlue());
    ctx.setStrokeColor(tint);
    ctx.setLineWidth(1);
    // Half a unit of inset keeps the whole of the 1-wide stroke inside the bounds, since a stroke
    // is centred on its path.
    ctx.strokeRoundedRect(bounds().insetBy(0.5, 0.5), 4);
    for (int i = 0; i < numberOfSegments(); ++i) {
        gfx::Rect r = segmentRect(i);
        bool on = i == selected_;
        if (on) {
            ctx.setFillColor(tint);
            ctx.fillRect(r);
        }
        // The line marks the left edge of a segment; the first is skipped because the outline
        // already runs there.
        if (i > 0) ctx.strokeLine({r.x(), r.y()}, {r.x(), r.maxY()});
        // An image takes the place of the title. It is centred at its own size and is not scaled
        // to the segment.
        if (auto& img = images_[std::size_t(i)]) {
            gfx::Size s = img->size();
            ctx.drawImage(*img, gfx::Rect{r.midX() - s.width / 2, r.midY() - s.height / 2, s.width,
                                          s.height});
        } else {
            gfx::Font f = gfx::Font::systemFont(13);
            ctx.drawText(titles_[std::size_t(i)],
                         gfx::Rect{r.x(), r.midY() - f.lineHeight() / 2, r.width(), f.lineHeight()},
                         f, on ? gfx::Color::white() : tint, gfx::TextAlignment::Center,
                         gfx::LineBreakMode::TruncateTail, 1);
        }
    }
}

void SegmentedControl::describeState(std::vector<std::string>& parts) const {
    std::string s = "segments=[";
    for (int i = 0; i < numberOfSegments(); ++i) {
        if (i) s += ",";
        s += titles_[std::size_t(i)];
    }
    // Two segments A and B with none selected give "segments=[A,B]" and "selected=-1", ahead of
    // the parts the base class adds.
    parts.push_back(s + "]");
    parts.push_back("selected=" + std::to_string(selected_));
    Control::describeState(parts);
}

std::vector<std::string> SegmentedControl::visibleTexts() const {
    return titles_;
}

namespace {
// All or nothing: a value that is not an array, or one item that does not read as a string, gives
// nullopt, so no partial list comes out.
std::optional<std::vector<std::string>> segmentTitles(const base::Value& value) {
    if (!value.isArray()) return std::nullopt;
    std::vector<std::string> titles;
    for (std::size_t i = 0; i < value.size(); ++i) {
        auto s = props::string(value.at(i));
        if (!s) return std::nullopt;
        titles.push_back(*s);
    }
    return titles;
}
}  // namespace

const PropertyTable& SegmentedControl::propertyTable() {
    // Built on the first call and shared by all instances; it starts from the table of Control.
    static const PropertyTable table =
        PropertyTableBuilder<SegmentedControl>(Control::propertyTable())
            .property("segments", segmentTitles,
                      [](SegmentedControl& c, const std::vector<std::string>& titles) {
                          // Clearing first also drops the selection, so selectedSegmentIndex has
                          // to be applied after segments. Set earlier on an empty control, an
                          // index such as 1 is refused as out of range.
                          c.removeAllSegments();
                          for (const auto& title : titles)
                              c.insertSegmentWithTitle(title, c.numberOfSegments());
                      })
            .integer("selectedSegmentIndex", &SegmentedControl::setSelectedSegmentIndex)
            .boolean("momentary", &SegmentedControl::setMomentary)
            .build();
    return table;
}

}  // namespace ui
