/*
 * Keeps a row count and a selected row for each component, filled from the data source, and draws
 * and describes the wheels from them. reloadAllComponents sizes both arrays, then reloadComponent
 * asks for each count. Titles are not stored: they are asked of the delegate each time they are
 * needed. selectRow and pick both store a row, but only pick tells the delegate.
 */
#include "platform/ui/PickerView.h"

#include <algorithm>

#include "platform/base/Log.h"
#include "platform/gfx/Context.h"

namespace ui {

PickerView::PickerView() : View(gfx::Rect{0, 0, 320, 216}) {}

int PickerView::numberOfRowsInComponent(int component) const {
    if (component < 0 || component >= int(rows_.size())) return 0;
    return rows_[std::size_t(component)];
}

void PickerView::reloadAllComponents() {
    auto ds = dataSource();
    int n = ds ? std::max(0, ds->numberOfComponentsInPickerView(*this)) : 0;
    rows_.assign(std::size_t(n), 0);
    // Selections outlive a reload: components that remain keep their row and new ones start at 0.
    // Both arrays need the same length, as numberOfComponents reads this one and the range checks
    // read the other.
    selected_.resize(std::size_t(n), 0);
    for (int c = 0; c < n; ++c) reloadComponent(c);
}

void PickerView::reloadComponent(int component) {
    auto ds = dataSource();
    if (!ds || component < 0 || component >= int(rows_.size())) return;
    int n = std::max(0, ds->numberOfRowsInComponent(*this, component));
    rows_[std::size_t(component)] = n;
    int& sel = selected_[std::size_t(component)];
    // A selection past the new end falls to the last row: row 7 with 5 rows left becomes 4. Zero
    // rows are handled apart, since clamp needs a low bound no higher than the high one.
    sel = n == 0 ? 0 : std::clamp(sel, 0, n - 1);
}

int PickerView::selectedRowInComponent(int component) const {
    if (numberOfRowsInComponent(component) == 0) return -1;
    return selected_[std::size_t(component)];
}

void PickerView::selectRow(int row, int component, bool) {
    int n = numberOfRowsInComponent(component);
    if (row < 0 || row >= n) {
        LOG_WARNING("ui: picker row {} of component {} out of range", row, component);
        return;
    }
    selected_[std::size_t(component)] = row;
}

bool PickerView::pick(int row, int component) {
    if (row < 0 || row >= numberOfRowsInComponent(component)) return false;
    selected_[std::size_t(component)] = row;
    if (auto d = delegate()) d->didSelectRow(*this, row, component);
    return true;
}

std::string PickerView::title(int row, int component) const {
    auto d = delegate();
    if (!d) return {};
    auto* self = const_cast<PickerView*>(this);
    return d->titleForRow(*self, row, component).value_or("");
}

void PickerView::drawContent(gfx::Context& ctx) const {
    gfx::Rect b = bounds();
    int n = numberOfComponents();
    if (n == 0) return;
    double w = b.width() / n;
    gfx::Font f = gfx::Font::systemFont(21);
    for (int c = 0; c < n; ++c) {
        int sel = selectedRowInComponent(c);
        // Up to five rows of 32 points around the selection. At the default height of 216 midY is
        // 108, so the selected row spans 92 to 124, between the two lines drawn last.
        for (int d = -2; d <= 2; ++d) {
            int row = sel + d;
            if (sel < 0 || row < 0 || row >= numberOfRowsInComponent(c)) continue;
            gfx::Rect r{b.x() + w * c, b.midY() - 16 + d * 32, w, 32};
            ctx.drawText(title(row, c), r, f, d == 0 ? gfx::Color::black() : gfx::Color::gray(),
                         gfx::TextAlignment::Center, gfx::LineBreakMode::TruncateTail, 1);
        }
    }
    ctx.setFillColor(gfx::Color::whiteLevel(0.8));
    ctx.fillRect({b.x(), b.midY() - 16, b.width(), 0.5});
    ctx.fillRect({b.x(), b.midY() + 16, b.width(), 0.5});
}

void PickerView::describeState(std::vector<std::string>& parts) const {
    for (int c = 0; c < numberOfComponents(); ++c) {
        int sel = selectedRowInComponent(c);
        parts.push_back(
            "component" + std::to_string(c) + "=" +
            (sel < 0 ? std::string("-") : std::string("\"").append(title(sel, c)).append("\"")));
    }
}

std::vector<std::string> PickerView::visibleTexts() const {
    std::vector<std::string> out;
    for (int c = 0; c < numberOfComponents(); ++c) {
        int sel = selectedRowInComponent(c);
        if (sel >= 0) out.push_back(title(sel, c));
    }
    return out;
}

}  // namespace ui
