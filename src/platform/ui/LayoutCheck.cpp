#include "platform/ui/LayoutCheck.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "platform/base/Text.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Control.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/PopupPresenter.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

namespace ui {

namespace {

// How a fault names a view: its outlet, accessibility label, text, else its class.
std::string faultName(const View& v) {
    std::string name = v.className();
    if (!v.outletName().empty()) return name + " '" + v.outletName() + "'";
    if (!v.accessibilityLabel().empty()) return name + " '" + v.accessibilityLabel() + "'";
    auto texts = v.visibleTexts();
    if (!texts.empty()) return name + " '" + texts.front() + "'";
    return name;
}

std::string faultRect(const gfx::Rect& r) {
    auto n = [](double v) { return std::to_string(int(std::lround(v))); };
    return n(r.x()) + "," + n(r.y()) + " " + n(r.width()) + "x" + n(r.height());
}

// Inside with a point of slack for rounding.
bool liesWithin(const gfx::Rect& inner, const gfx::Rect& outer) {
    return inner.minX() >= outer.minX() - 1 && inner.minY() >= outer.minY() - 1 &&
           inner.maxX() <= outer.maxX() + 1 && inner.maxY() <= outer.maxY() + 1;
}

// Whether the view shows whole in every scroll view it lies in (else it counts as scrolled away).
// A scroll view's content inset is the band its owner covers (a bar over the list's end): what
// lies there is scrolled clear of it, as a person would scroll it.
bool showsWholeInScrollViews(const View& v) {
    for (auto sv = v.superview(); sv; sv = sv->superview()) {
        auto scroll = dynamic_cast<const ScrollView*>(sv.get());
        if (!scroll) continue;
        const gfx::Rect shown = scroll->bounds().inset(scroll->contentInset());
        if (!liesWithin(v.convertRectToView(v.bounds(), sv.get()), shown)) return false;
    }
    return true;
}

void collectVisible(const std::shared_ptr<View>& view, std::vector<std::shared_ptr<View>>& out) {
    for (const auto& sub : view->subviews()) {
        if (sub->isHidden() || sub->alpha() <= 0) continue;
        out.push_back(sub);
        collectVisible(sub, out);
    }
}

// What a view draws of its own, in its bounds' coordinates: the text of a label or a button
// where its letters lie, and the picture of an image view or a button.
struct Drawing {
    gfx::Rect rect;
    bool isText = false;
};

gfx::Rect placeLine(const gfx::Rect& area, double width, gfx::TextAlignment alignment) {
    double x = area.x();
    if (alignment == gfx::TextAlignment::Center) x = area.midX() - width / 2;
    if (alignment == gfx::TextAlignment::Right) x = area.maxX() - width;
    return {x, area.y(), width, area.height()};
}

std::vector<Drawing> drawingsOf(const View& v) {
    std::vector<Drawing> out;
    if (auto label = dynamic_cast<const Label*>(&v); label && !label->text().empty()) {
        for (const gfx::Rect& line : label->lineRects()) out.push_back({line, true});
    } else if (auto button = dynamic_cast<const Button*>(&v)) {
        if (const std::string title = button->currentTitle(); !title.empty()) {
            const gfx::Rect area = button->titleRect();
            // A title wrapped over its label's lines takes its rect's width; one line may run
            // past it.
            const gfx::Size need = button->titleLabel()->numberOfLines() != 1
                                       ? area.size
                                       : gfx::measure(title, button->titleFont());
            out.push_back({placeLine(area, need.width, gfx::TextAlignment::Center), true});
        }
        if (button->currentImage()) out.push_back({button->imageRect(), false});
    } else if (auto image = dynamic_cast<const ImageView*>(&v); image && image->image()) {
        out.push_back({image->imageRect(), false});
    } else if (auto textView = dynamic_cast<const TextView*>(&v);
               textView && !textView->text().empty()) {
        // Lines below the bounds are scrolled away, not cut.
        const gfx::EdgeInsets inset = textView->textContainerInset();
        const gfx::Rect b = textView->bounds();
        const double width = std::max(0.0, b.width() - inset.left - inset.right);
        const gfx::Size text = gfx::boundingSize(textView->text(), textView->font(), width);
        const gfx::Rect area{b.x() + inset.left, b.y() + inset.top, width,
                             std::min(text.height, std::max(0.0, b.height() - inset.top))};
        out.push_back(
            {placeLine(area, std::min(text.width, width), textView->textAlignment()), true});
    }
    return out;
}

// Where a person sees the view's drawing in the root: cut by the view itself when it clips.
gfx::Rect drawnInRoot(const View& v, gfx::Rect rect, const View* root) {
    if (v.clipsToBounds()) rect = rect.intersection(v.bounds());
    return rect.isNull() ? rect : v.convertRectToView(rect, root);
}

// The innermost view above `v` (a scroll view's cut counts as scrolled away) that clips the
// rectangle, given in the root.
std::shared_ptr<View> clipperOf(const View& v, const gfx::Rect& inRoot, const View* root) {
    for (auto above = v.superview(); above && above.get() != root; above = above->superview()) {
        if (!above->clipsToBounds() || dynamic_cast<const ScrollView*>(above.get())) continue;
        if (!liesWithin(inRoot, above->convertRectToView(above->bounds(), root))) return above;
    }
    return nullptr;
}

// A dimming hides nothing: what lies under it shows through, darker.
constexpr double kOpaque = 0.95;

// A picture that hides what lies under it: a background or an image, mostly opaque; with
// `opacity`, a background at least that opaque as drawn.
bool hidesAt(const View& v, gfx::Point inRoot, const View* root, double opacity = 0) {
    double alpha = 1;
    for (const View* a = &v; a && a != root; a = a->superview().get()) alpha *= a->alpha();
    if (alpha < 0.5) return false;
    const gfx::Point local = v.convertPointFromView(inRoot, root);
    if (auto bg = v.backgroundColor();
        bg && bg->a() >= 0.5 && bg->a() * alpha >= opacity && v.bounds().contains(local))
        return true;
    auto image = dynamic_cast<const ImageView*>(&v);
    return image && image->image() && image->imageRect().contains(local) &&
           (!v.clipsToBounds() || v.bounds().contains(local));
}

// The last row of a table where it lies in the root with the table scrolled to its end.
gfx::Rect lastRowAtTheEnd(TableView& table, const View* root) {
    for (int section = table.numberOfSections() - 1; section >= 0; --section) {
        const int rows = table.numberOfRowsInSection(section);
        if (rows == 0) continue;
        gfx::Rect row = table.rectForRowAtIndexPath(IndexPath::forRow(rows - 1, section));
        if (row.isNull()) return row;
        const double shift = table.maximumContentOffset().y - table.contentOffset().y;
        row = row.offsetBy(0, -shift);
        return table.convertRectToView(row, root);
    }
    return gfx::Rect::null();
}

// The row of a table at a point of the root, where it lies in the root now.
gfx::Rect rowAt(TableView& table, gfx::Point inRoot, const View* root) {
    const auto ip = table.indexPathForRowAtPoint(table.convertPointFromView(inRoot, root));
    if (!ip) return gfx::Rect::null();
    const gfx::Rect row = table.rectForRowAtIndexPath(*ip);
    return row.isNull() ? row : table.convertRectToView(row, root);
}

// Whether the list's scroll indicator shows above a line of the root.
bool showsItsIndicatorAbove(const TableView& table, double line, const View* root) {
    const gfx::Rect bar = table.verticalScrollIndicatorFrame();
    return !bar.isNull() && table.convertRectToView(bar, root).minY() < line - 1;
}

bool overlaps(const gfx::Rect& a, const gfx::Rect& b) {
    const gfx::Rect both = a.intersection(b);
    return !both.isNull() && both.width() > 1 && both.height() > 1;
}

std::string points(double v) {
    return std::to_string(int(std::lround(v)));
}

std::string pointList(const std::vector<double>& at) {
    std::string out;
    for (double v : at) out += (out.empty() ? "" : ", ") + points(v);
    return out;
}

// The screen shown as a popup: the host's dimming behind it.
std::shared_ptr<View> popupDimming(const View& screen) {
    auto popup = screen.viewController();
    auto host = popup ? PopupPresenter::hostViewController(popup) : nullptr;
    auto dimming = host ? PopupPresenter::overlayView(host) : nullptr;
    return dimming && dimming->window() ? dimming : nullptr;
}

// The grid's lines of one section: where each line lies along the scrolling and where its items
// start across it (a vertical grid's rows by their middle, each item's left edge).
std::map<long, std::vector<double>> gridLines(CollectionView& grid, int section) {
    const bool vertical = grid.collectionViewLayout().scrollDirection ==
                          CollectionViewFlowLayout::ScrollDirection::Vertical;
    std::map<long, std::vector<double>> lines;
    for (int item = 0; item < grid.numberOfItemsInSection(section); ++item) {
        const gfx::Rect f = grid.frameForItemAtIndexPath(IndexPath::forItem(item, section));
        if (f.isNull()) continue;
        lines[std::lround(vertical ? f.midY() : f.midX())].push_back(vertical ? f.minX()
                                                                              : f.minY());
    }
    return lines;
}

// The size of the font a view draws its text in; none for a view without text or with symbols.
std::optional<double> textPointSize(const View& v) {
    auto sized = [](const gfx::Font& font) {
        return font.isIconFont() ? std::nullopt : std::optional<double>(font.pointSize());
    };
    if (auto label = dynamic_cast<const Label*>(&v); label && !label->text().empty())
        return sized(label->effectiveFont());
    if (auto button = dynamic_cast<const Button*>(&v); button && !button->currentTitle().empty())
        return sized(button->titleFont());
    if (auto text = dynamic_cast<const TextView*>(&v); text && !text->text().empty())
        return sized(text->font());
    if (auto field = dynamic_cast<const TextField*>(&v); field && !field->text().empty())
        return sized(field->font());
    return std::nullopt;
}

// What a bar item draws (its texts, a background or a border, and unless `texts` alone its
// pictures), in the bar.
gfx::Rect drawnInBar(const std::shared_ptr<View>& item, const View& bar, bool texts = false) {
    std::vector<std::shared_ptr<View>> parts{item};
    collectVisible(item, parts);
    gfx::Rect drawn = gfx::Rect::null();
    auto add = [&](const View& v, const gfx::Rect& r) {
        if (r.isNull() || r.width() < 1 || r.height() < 1) return;
        const gfx::Rect inBar = v.convertRectToView(r, &bar);
        drawn = drawn.isNull() ? inBar : drawn.unionWith(inBar);
    };
    for (const auto& v : parts) {
        auto button = std::dynamic_pointer_cast<Button>(v);
        if (auto bg = v->backgroundColor(); (bg && bg->a() > 0) || v->borderWidth() > 0 ||
                                            (button && button->currentBackgroundImage()))
            add(*v, v->bounds());
        // Symbols of an icon font carry wide bearings: their ink lies well inside.
        const auto size = textPointSize(*v);
        for (const Drawing& d : drawingsOf(*v))
            if (!texts || (d.isText && size)) add(*v, d.rect);
    }
    return drawn;
}

// The items a bar shows (its title too, when `withTitle`), with what each draws in the bar
// (`texts`: as `drawnInBar`).
std::vector<std::pair<std::shared_ptr<View>, gfx::Rect>> barItems(const NavigationBar& bar,
                                                                  bool withTitle,
                                                                  bool texts = false) {
    std::vector<std::pair<std::shared_ptr<View>, gfx::Rect>> out;
    for (const auto& item : bar.subviews()) {
        if (item->isHidden() || item->alpha() <= 0) continue;
        if (!withTitle && item == bar.titleLabel()) continue;
        const gfx::Rect drawn = drawnInBar(item, bar, texts);
        if (!drawn.isNull()) out.emplace_back(item, drawn);
    }
    return out;
}

// A backdrop (a picture as large as the view holding it) leaves a band of it bare: "24 points
// at the top"; empty when it covers it.
std::string bareBand(const View& v) {
    auto image = dynamic_cast<const ImageView*>(&v);
    auto holder = v.superview();
    if (!image || !image->image() || !holder) return {};
    if (auto bg = v.backgroundColor(); bg && bg->a() > 0) return {};
    const gfx::Rect b = v.bounds();
    if (!liesWithin(holder->bounds(), v.frame()) || !liesWithin(v.frame(), holder->bounds()))
        return {};
    const gfx::Rect drawn = image->imageRect();
    const std::pair<double, const char*> bands[] = {{drawn.minY() - b.minY(), "the top"},
                                                    {b.maxY() - drawn.maxY(), "the bottom"},
                                                    {drawn.minX() - b.minX(), "the left"},
                                                    {b.maxX() - drawn.maxX(), "the right"}};
    for (const auto& [size, side] : bands)
        if (size > LayoutCheck::kEdgeRoom) return points(size) + " points at " + side;
    return {};
}

// Whether a person sees where the button ends: a background, a picture behind its title or a
// border.
bool showsItsEdges(const Button& button) {
    const auto bg = button.backgroundColor();
    return (bg && bg->a() > 0) || button.currentBackgroundImage() || button.borderWidth() > 0;
}

// How opaque a view is drawn: its alpha and those of the views above it.
double drawnAlpha(const View& v, const View* root) {
    double alpha = 1;
    for (const View* a = &v; a && a != root; a = a->superview().get()) alpha *= a->alpha();
    return alpha;
}

// A rectangle of the view in the root as the clipping views above it (and the view itself, when
// it clips) leave it.
gfx::Rect shownInRoot(const View& v, gfx::Rect rect, const View* root) {
    if (v.clipsToBounds()) rect = rect.intersection(v.bounds());
    if (rect.isNull()) return rect;
    rect = v.convertRectToView(rect, root);
    for (auto above = v.superview(); above && above.get() != root && !rect.isNull();
         above = above->superview()) {
        if (above->clipsToBounds())
            rect = rect.intersection(above->convertRectToView(above->bounds(), root));
    }
    return rect;
}

// Whether the view or what it holds draws something a person sees outside `open`: an opaque
// background, a text or a picture. A dimming that runs on past it hides nothing.
bool drawsOutside(const std::shared_ptr<View>& view, const gfx::Rect& open, const View* root) {
    std::vector<std::shared_ptr<View>> parts{view};
    collectVisible(view, parts);
    for (const auto& v : parts) {
        const double alpha = drawnAlpha(*v, root);
        std::vector<gfx::Rect> drawn;
        if (auto bg = v->backgroundColor(); bg && bg->a() * alpha >= kOpaque)
            drawn.push_back(v->bounds());
        if (alpha >= 0.5)
            for (const Drawing& d : drawingsOf(*v)) drawn.push_back(d.rect);
        for (const gfx::Rect& rect : drawn) {
            const gfx::Rect shown = shownInRoot(*v, rect, root);
            if (!shown.isNull() && shown.width() >= 1 && shown.height() >= 1 &&
                !liesWithin(shown, open))
                return true;
        }
    }
    return false;
}

// The keyboard over the window while what the screen holds takes typing; none otherwise.
std::optional<gfx::Rect> keyboardOver(const View& screen) {
    if (!Keyboard::isVisible()) return std::nullopt;
    auto typing = Keyboard::firstResponder();
    if (!typing || !typing->isDescendantOfView(&screen)) return std::nullopt;
    return Keyboard::frame();
}

// A view that shows a person's picture: one named after it.
bool showsAPerson(const View& v) {
    const auto names = [](const std::string& name) {
        return base::text::lowercase(name).find("avatar") != std::string::npos;
    };
    return names(v.outletName()) || names(v.styleClass());
}

// How much a text's font was shrunk to fit, as a part of its style's size; none when it was not
// (or it is a symbol).
std::optional<std::pair<double, double>> shrunkFont(const View& v) {
    auto ratio = [](const gfx::Font& drawn,
                    const gfx::Font& style) -> std::optional<std::pair<double, double>> {
        if (style.isIconFont() || style.pointSize() <= 0) return std::nullopt;
        return std::make_pair(drawn.pointSize() / style.pointSize(), style.pointSize());
    };
    if (auto button = dynamic_cast<const Button*>(&v);
        button && !button->currentTitle().empty() && button->titleLabel())
        return ratio(button->titleFont(), button->titleLabel()->font());
    auto label = dynamic_cast<const Label*>(&v);
    if (!label || label->text().empty() || !label->adjustsFontSizeToFitWidth()) return std::nullopt;
    if (dynamic_cast<const Button*>(v.superview().get())) return std::nullopt;  // its button's
    return ratio(label->effectiveFont(), label->font());
}

}  // namespace

bool LayoutCheck::cutsText(const Label& label) {
    if (label.text().empty()) return false;
    const Label::DrawnText drawn = label.drawnText();
    const gfx::Size shown = drawn.layout.size();
    const gfx::Rect b = label.bounds();
    return drawn.layout.isTruncated() || shown.height > b.height() + 1 ||
           shown.width > b.width() + 1;
}

std::vector<std::string> LayoutCheck::faults(const std::shared_ptr<View>& screen) const {
    std::vector<std::string> faults;
    const auto& r = root_;
    if (!screen || !r || !screen->isDescendantOfView(r.get())) return {"the screen is not shown"};
    r->layoutIfNeeded();
    const gfx::Rect area = screen->convertRectToView(screen->bounds(), r.get());
    const auto dimming = popupDimming(*screen);
    // Where the screen may draw: the window, and above it where the keyboard moved the screen up
    // as far as it needs (its lower edge on the keyboard's top), as a person scrolls it.
    gfx::Rect open = r->bounds();
    keyboardFaults(screen, area, open, faults);
    if (!liesWithin(area, open) && drawsOutside(screen, open, r.get()))
        faults.push_back((dimming ? "popup " : "screen ") + faultName(*screen) + " at " +
                         faultRect(area) + " outside the window");
    if (dimming) {
        const gfx::Rect dimmed = dimming->convertRectToView(dimming->bounds(), r.get());
        if (!liesWithin(r->bounds(), dimmed))
            faults.push_back("popup " + faultName(*screen) + " dims " + faultRect(dimmed) +
                             " of the window's " + faultRect(r->bounds()));
    }
    std::vector<std::shared_ptr<View>> views;
    collectVisible(screen, views);
    for (const auto& v : views) {
        const gfx::Rect frame = v->convertRectToView(v->bounds(), r.get());
        // A line a label's height drops stays dropped however far its list scrolls.
        if (auto label = std::dynamic_pointer_cast<Label>(v); label && cutsText(*label))
            faults.push_back("label " + faultName(*v) + " cuts its text in " + faultRect(frame));
        if (!showsWholeInScrollViews(*v)) continue;
        auto control = std::dynamic_pointer_cast<Control>(v);
        if (control && control->isEnabled() && control->isUserInteractionEnabled()) {
            const std::string name = faultName(*v);
            if (frame.width() < 1 || frame.height() < 1) {
                faults.push_back("control " + name + " is " + faultRect(frame));
                continue;
            }
            if (!liesWithin(frame, area))
                faults.push_back("control " + name + " at " + faultRect(frame) +
                                 " outside the screen");
            if (auto cover = TestDriver(root_).coverOf(v))
                faults.push_back("control " + name + " covered by " + faultName(*cover));
        }
        if (auto button = std::dynamic_pointer_cast<Button>(v);
            button && !button->currentTitle().empty() &&
            !liesWithin(button->titleRect(), button->bounds()))
            faults.push_back("button " + faultName(*v) + " overflows with its title in " +
                             faultRect(frame));
        if (auto shrunk = shrunkFont(*v); shrunk && shrunk->first < kLeastFontScale - 0.005)
            faults.push_back("text of " + faultName(*v) + " shrunk to " +
                             points(shrunk->first * 100) + " % of its " + points(shrunk->second) +
                             " points, under " + points(kLeastFontScale * 100) + " %");
        if (auto image = std::dynamic_pointer_cast<ImageView>(v);
            image && !image->image() && showsAPerson(*image))
            faults.push_back("picture " + faultName(*v) + " of a person shows nothing in " +
                             faultRect(frame) + ": no picture and no placeholder");
        if (auto band = bareBand(*v); !band.empty())
            faults.push_back("backdrop " + faultName(*v) + " leaves " + band + " of " +
                             faultRect(frame) + " bare");
        if (auto size = textPointSize(*v); size && *size < kSmallestText - 0.01)
            faults.push_back("text of " + faultName(*v) + " in " + points(*size) +
                             " points, under " + points(kSmallestText));
        if (auto button = std::dynamic_pointer_cast<Button>(v); button && showsItsEdges(*button)) {
            for (const Drawing& d : drawingsOf(*button)) {
                if (!d.isText) continue;
                const gfx::Rect b = button->bounds();
                const double room = std::min(d.rect.minX() - b.minX(), b.maxX() - d.rect.maxX());
                if (room < kEdgeRoom)
                    faults.push_back("button " + faultName(*v) + " has its title " +
                                     points(std::max(0.0, room)) + " points from its edge in " +
                                     faultRect(frame));
            }
        }
        // Below its top inset, a text view shows its first line whole.
        if (auto text = std::dynamic_pointer_cast<TextView>(v)) {
            const double line = text->textContainerInset().top + text->font().lineHeight();
            if (text->bounds().height() + 0.5 < line)
                faults.push_back("text view " + faultName(*v) + " is " +
                                 points(text->bounds().height()) +
                                 " high, under one line of its font (" + points(line) + ")");
            // A box that shows its edges keeps what is typed off its sides.
            const gfx::EdgeInsets inset = text->textContainerInset();
            const auto bg = text->backgroundColor();
            if (((bg && bg->a() > 0) || text->borderWidth() > 0) &&
                std::min(inset.left, inset.right) < kEdgeRoom)
                faults.push_back("text view " + faultName(*v) + " lets its text run to " +
                                 points(std::min(inset.left, inset.right)) +
                                 " points from its edge in " + faultRect(frame));
        }
    }
    std::vector<std::shared_ptr<View>> all{screen};
    all.insert(all.end(), views.begin(), views.end());
    drawingFaults(views, open, faults);
    hiddenControlFaults(views, faults);
    lastRowFaults(views, faults);
    popoverFaults(screen, faults);
    scrolledToFaults(views, faults);
    gridFaults(all, faults);
    barItemFaults(all, faults);
    sheetOverBarFaults(screen, faults);
    sheetOverPopupFaults(screen, faults);
    return faults;
}

void LayoutCheck::scrolledToFaults(const std::vector<std::shared_ptr<View>>& views,
                                   std::vector<std::string>& faults) const {
    using P = CollectionViewScrollPosition;
    for (const auto& v : views) {
        auto grid = std::dynamic_pointer_cast<CollectionView>(v);
        const auto to = grid ? grid->scrolledTo() : std::nullopt;
        if (!to || (to->position != P::Top && to->position != P::Bottom)) continue;
        const gfx::Rect item = grid->frameForItemAtIndexPath(to->item);
        if (item.isNull()) continue;
        // The band the inset keeps for a bar over the list covers the edge it was brought to.
        const gfx::Rect shown = grid->bounds().inset(grid->contentInset());
        const bool bottom = to->position == P::Bottom;
        const double under = bottom ? item.maxY() - shown.maxY() : shown.minY() - item.minY();
        if (under <= 1) continue;
        faults.push_back("grid " + faultName(*grid) + " scrolled to item " +
                         to->item.description() + " leaves " + points(under) + " points of its " +
                         (bottom ? "bottom" : "top") + " in the inset a bar covers, at " +
                         faultRect(grid->convertRectToView(item, root_.get())));
    }
}

void LayoutCheck::popoverFaults(const std::shared_ptr<View>& screen,
                                std::vector<std::string>& faults) const {
    const auto& r = root_;
    const auto placement = PopoverController::placementOf(*screen);
    if (!placement) return;
    const auto& panel = screen->subviews().front();
    const std::string name =
        "popover " + faultName(panel->subviews().empty() ? *panel : *panel->subviews().front());
    const std::string at = name + " at " + faultRect(placement->panel);
    if (!liesWithin(placement->panel, r->bounds())) faults.push_back(at + " outside the window");
    if (placement->anchorView && overlaps(placement->panel, placement->anchor))
        faults.push_back(at + " over what it was shown from in " +
                         faultName(*placement->anchorView) + " at " + faultRect(placement->anchor));
    const gfx::Rect window = r->bounds();
    const gfx::Rect& panelRect = placement->panel;
    if (panelRect.width() + 2 * kEdgeRoom < window.width() && liesWithin(panelRect, window) &&
        (panelRect.minX() < window.minX() + kEdgeRoom ||
         panelRect.maxX() > window.maxX() - kEdgeRoom))
        faults.push_back(at + " flush with the window's side");
    if (placement->wanted && !liesWithin(placement->panel, *placement->wanted))
        faults.push_back(at + " away from where it is shown from now, " +
                         faultRect(*placement->wanted));
}

void LayoutCheck::gridFaults(const std::vector<std::shared_ptr<View>>& views,
                             std::vector<std::string>& faults) const {
    for (const auto& v : views) {
        auto grid = std::dynamic_pointer_cast<CollectionView>(v);
        if (!grid) continue;
        const bool vertical = grid->collectionViewLayout().scrollDirection ==
                              CollectionViewFlowLayout::ScrollDirection::Vertical;
        for (int section = 0; section < grid->numberOfSections(); ++section) {
            const auto lines = gridLines(*grid, section);
            // The columns are those of the fullest line, the first of them.
            const std::vector<double>* columns = nullptr;
            for (const auto& [along, starts] : lines)
                if (!columns || starts.size() > columns->size()) columns = &starts;
            if (!columns || columns->size() < 2) continue;
            for (const auto& [along, starts] : lines) {
                const bool inLine = std::all_of(starts.begin(), starts.end(), [&](double x) {
                    return std::any_of(columns->begin(), columns->end(),
                                       [x](double column) { return std::abs(x - column) <= 1; });
                });
                if (inLine) continue;
                faults.push_back("grid " + faultName(*grid) + " has its line at " +
                                 (vertical ? "y " : "x ") + points(double(along)) + " off its " +
                                 (vertical ? "columns: x " : "rows: y ") + pointList(starts) +
                                 " against " + pointList(*columns));
            }
        }
    }
}

void LayoutCheck::barItemFaults(const std::vector<std::shared_ptr<View>>& views,
                                std::vector<std::string>& faults) const {
    const auto& r = root_;
    for (const auto& v : views) {
        auto bar = std::dynamic_pointer_cast<NavigationBar>(v);
        if (!bar) continue;
        // A bar at the top of the window leaves the status bar its band.
        const gfx::Rect inRoot = bar->convertRectToView(bar->bounds(), r.get());
        const double band = Application::shared().statusBarHeight();
        if (inRoot.minY() < band - 0.5)
            faults.push_back("bar " + faultName(*bar) + " at " + faultRect(inRoot) +
                             " over the status bar's band of " + points(band));
        const gfx::Rect edges = bar->bounds();
        for (const auto& [item, drawn] : barItems(*bar, false)) {
            // Under two points from the edge: touching it.
            const char* side = drawn.minX() < edges.minX() + kEdgeRoom   ? "left"
                               : drawn.maxX() > edges.maxX() - kEdgeRoom ? "right"
                                                                         : nullptr;
            if (!side) continue;
            faults.push_back("bar item " + faultName(*item) + " flush with the bar's " + side +
                             " edge at " + faultRect(bar->convertRectToView(drawn, r.get())));
        }
        // The controls of its items level with the bar's middle.
        for (const auto& [item, drawn] : barItems(*bar, false)) {
            std::vector<std::shared_ptr<View>> parts{item};
            collectVisible(item, parts);
            for (const auto& part : parts) {
                auto control = std::dynamic_pointer_cast<Control>(part);
                if (!control || !control->isEnabled()) continue;
                const gfx::Rect frame = part->convertRectToView(part->bounds(), bar.get());
                const double off = frame.midY() - edges.midY();
                if (std::abs(off) <= kEdgeRoom + 1) continue;
                faults.push_back("bar item " + faultName(*part) + " " + points(std::abs(off)) +
                                 (off < 0 ? " points above" : " points below") +
                                 " the bar's middle at " +
                                 faultRect(bar->convertRectToView(frame, r.get())));
            }
        }
        // Texts (and what shows a button's edges) apart.
        const auto items = barItems(*bar, true, true);
        for (std::size_t i = 0; i < items.size(); ++i) {
            for (std::size_t j = i + 1; j < items.size(); ++j) {
                const gfx::Rect& a = items[i].second;
                const gfx::Rect& b = items[j].second;
                const bool level = std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY()) > 1;
                const double gap = std::max(a.minX(), b.minX()) - std::min(a.maxX(), b.maxX());
                if (!level || gap >= kEdgeRoom) continue;
                faults.push_back(
                    "bar items " + faultName(*items[i].first) + " and " +
                    faultName(*items[j].first) + " touch at x " +
                    points(bar->convertRectToView(
                                  a.intersection(b).isNull()
                                      ? gfx::Rect{std::min(a.maxX(), b.maxX()), a.y(), 0, 0}
                                      : a.intersection(b),
                                  r.get())
                               .x()));
            }
        }
    }
}

void LayoutCheck::sheetOverBarFaults(const std::shared_ptr<View>& screen,
                                     std::vector<std::string>& faults) const {
    const auto& r = root_;
    std::vector<std::shared_ptr<View>> drawn;
    collectVisible(r, drawn);
    const auto screenAt = std::find(drawn.begin(), drawn.end(), screen) - drawn.begin();
    for (long k = 0; k < screenAt; ++k) {
        auto bar = std::dynamic_pointer_cast<NavigationBar>(drawn[std::size_t(k)]);
        if (!bar) continue;
        for (const auto& [item, inBar] : barItems(*bar, false)) {
            const gfx::Rect itemRect = bar->convertRectToView(inBar, r.get());
            // What is drawn after the bar: a sheet's buttons and what lies between.
            for (std::size_t m = std::size_t(k) + 1; m < drawn.size(); ++m) {
                auto button = std::dynamic_pointer_cast<Button>(drawn[m]);
                if (!button || !button->isEnabled() || button->isDescendantOfView(bar.get()) ||
                    (drawingsOf(*button).empty() && !button->currentBackgroundImage()))
                    continue;
                const gfx::Rect buttonRect = button->convertRectToView(button->bounds(), r.get());
                if (!overlaps(buttonRect, itemRect)) continue;
                // A dimming lets the item show; an opaque sheet between hides it.
                const gfx::Point centre = buttonRect.intersection(itemRect).center();
                const bool hidden =
                    std::any_of(drawn.begin() + k + 1, drawn.begin() + long(m), [&](const auto& v) {
                        return !v->isDescendantOfView(bar.get()) &&
                               hidesAt(*v, centre, r.get(), kOpaque);
                    });
                if (hidden) continue;
                faults.push_back("button " + faultName(*button) + " lies over bar item " +
                                 faultName(*item) + " of the screen under it at " +
                                 faultRect(itemRect));
            }
        }
    }
}

void LayoutCheck::drawingFaults(const std::vector<std::shared_ptr<View>>& views,
                                const gfx::Rect& open, std::vector<std::string>& faults) const {
    const auto& r = root_;
    struct Text {
        std::size_t index;
        gfx::Rect shown;
    };
    std::vector<Text> texts;
    for (std::size_t index = 0; index < views.size(); ++index) {
        const auto& v = views[index];
        if (!showsWholeInScrollViews(*v)) continue;
        for (const Drawing& d : drawingsOf(*v)) {
            if (d.rect.isNull() || d.rect.width() < 1 || d.rect.height() < 1) continue;
            const std::string what = d.isText ? "text" : "picture";
            const std::string name = faultName(*v);
            // A button's title past it is the button's own fault, above.
            if (!d.isText && !v->clipsToBounds() && !liesWithin(d.rect, v->bounds()))
                faults.push_back("view " + name + " draws its " + what + " past its frame in " +
                                 faultRect(v->convertRectToView(v->bounds(), r.get())));
            const gfx::Rect shown = drawnInRoot(*v, d.rect, r.get());
            if (shown.isNull()) continue;
            if (auto clipper = clipperOf(*v, shown, r.get())) {
                faults.push_back("view " + name + " has its " + what + " cut by " +
                                 faultName(*clipper) + " at " + faultRect(shown));
                continue;
            }
            if (!liesWithin(shown, open)) {
                faults.push_back("view " + name + " draws its " + what +
                                 " past the window's edge at " + faultRect(shown));
                continue;
            }
            if (d.isText) texts.push_back({index, shown});
        }
    }
    // Drawn between the two, a picture over where they meet hides the one below (a bar over a
    // list's row).
    auto hiddenBetween = [&](const Text& below, const Text& above) {
        const gfx::Point centre = below.shown.intersection(above.shown).center();
        for (std::size_t k = below.index + 1; k < above.index; ++k) {
            if (!views[k]->isDescendantOfView(views[below.index].get()) &&
                hidesAt(*views[k], centre, r.get()))
                return true;
        }
        return false;
    };
    for (std::size_t i = 0; i < texts.size(); ++i) {
        for (std::size_t j = i + 1; j < texts.size(); ++j) {
            const Text& a = texts[i];
            const Text& b = texts[j];
            if (a.index == b.index || !overlaps(a.shown, b.shown) || hiddenBetween(a, b)) continue;
            faults.push_back("texts of " + faultName(*views[a.index]) + " and " +
                             faultName(*views[b.index]) + " overlap at " +
                             faultRect(a.shown.intersection(b.shown)));
        }
    }
}

void LayoutCheck::hiddenControlFaults(const std::vector<std::shared_ptr<View>>& views,
                                      std::vector<std::string>& faults) const {
    const auto& r = root_;
    for (std::size_t i = 0; i < views.size(); ++i) {
        auto control = std::dynamic_pointer_cast<Control>(views[i]);
        if (!control || !control->isEnabled() || !control->isUserInteractionEnabled() ||
            !showsWholeInScrollViews(*control) || TestDriver(root_).coverOf(control))
            continue;
        const gfx::Point centre = control->convertPointToView(control->bounds().center(), r.get());
        // Drawn later, not inside the control: a view in front that lets the touch through.
        for (std::size_t j = i + 1; j < views.size(); ++j) {
            const auto& over = views[j];
            if (over->isDescendantOfView(control.get())) continue;
            if (!hidesAt(*over, centre, r.get())) continue;
            // A picture in the control's own place (a photo chosen in place of its button) is
            // its face: every touch on it reaches the control.
            if (!over->isUserInteractionEnabled() &&
                liesWithin(over->convertRectToView(over->bounds(), r.get()),
                           control->convertRectToView(control->bounds(), r.get())))
                continue;
            faults.push_back("control " + faultName(*control) + " hidden under " +
                             faultName(*over));
            break;
        }
    }
}

void LayoutCheck::lastRowFaults(const std::vector<std::shared_ptr<View>>& views,
                                std::vector<std::string>& faults) const {
    const auto& r = root_;
    for (std::size_t i = 0; i < views.size(); ++i) {
        auto table = std::dynamic_pointer_cast<TableView>(views[i]);
        if (!table) continue;
        cutLastRowFaults(*table, views, faults);
        const gfx::Rect row = lastRowAtTheEnd(*table, r.get());
        if (row.isNull()) continue;
        for (std::size_t j = i + 1; j < views.size(); ++j) {
            auto control = std::dynamic_pointer_cast<Control>(views[j]);
            if (!control || !control->isEnabled() || control->isDescendantOfView(table.get()))
                continue;
            if (!overlaps(row, control->convertRectToView(control->bounds(), r.get()))) continue;
            faults.push_back("list " + faultName(*table) + " keeps its last row under " +
                             faultName(*control));
            break;
        }
    }
}

void LayoutCheck::cutLastRowFaults(TableView& table,
                                   const std::vector<std::shared_ptr<View>>& views,
                                   std::vector<std::string>& faults) const {
    const auto& r = root_;
    const gfx::Rect list = table.convertRectToView(table.bounds(), r.get());
    // Where the list shows its end: its lower edge, or a control that starts a little above it
    // and runs on below (a list under a button, a content inset leaving it room).
    for (const auto& v : views) {
        auto control = std::dynamic_pointer_cast<Control>(v);
        if (!control || !control->isEnabled() || control->isDescendantOfView(&table)) continue;
        const gfx::Rect below = control->convertRectToView(control->bounds(), r.get());
        const double edge = below.minY();
        const bool ends =
            edge <= list.maxY() + kRoomBelowAList && below.maxY() >= list.maxY() &&
            edge > list.minY() &&
            std::min(below.maxX(), list.maxX()) - std::max(below.minX(), list.minX()) > 1;
        // Cut: part of the row there shows above that edge, part lies below it.
        const gfx::Rect row = rowAt(table, {list.midX(), std::min(edge, list.maxY()) - 1}, r.get());
        if (row.isNull()) continue;
        const double shown = std::min(edge, list.maxY()) - row.minY();
        if (!ends || shown < 1 || row.maxY() < std::min(edge, list.maxY()) + 1) continue;
        // One of the last rows: a list that hides more than another row below it shows that it
        // goes on, row after row.
        const double hidden = table.maximumContentOffset().y - table.contentOffset().y +
                              std::max(0.0, list.maxY() - edge);
        if (hidden > row.height() - shown + row.height() + 1) continue;
        const double line = std::min(edge, list.maxY());
        // Whatever the scroll indicator says, a row cut above the end of what it shows (its
        // texts and pictures) shows them cut; only its blank foot may go.
        const bool cutsItsContent = std::any_of(views.begin(), views.end(), [&](const auto& part) {
            if (!part->isDescendantOfView(&table)) return false;
            for (const Drawing& d : drawingsOf(*part)) {
                const gfx::Rect drawn = part->convertRectToView(d.rect, r.get());
                if (drawn.minY() >= row.minY() - 1 && drawn.minY() < row.maxY() &&
                    drawn.maxY() > line + 0.5)
                    return true;
            }
            return false;
        });
        if (!cutsItsContent && showsItsIndicatorAbove(table, line, r.get())) return;
        faults.push_back("list " + faultName(table) + " cuts its last row at y " + points(line) +
                         " above " + faultName(*control) + ", showing " + points(shown) + " of " +
                         points(row.height()) + " points, " +
                         (cutsItsContent ? std::string("cutting what it shows")
                                         : "with no scroll indicator showing that it scrolls"));
        return;
    }
}

void LayoutCheck::keyboardFaults(const std::shared_ptr<View>& screen, const gfx::Rect& area,
                                 gfx::Rect& open, std::vector<std::string>& faults) const {
    const auto& r = root_;
    const auto keyboard = keyboardOver(*screen);
    if (!keyboard) return;
    const gfx::Rect window = r->bounds();
    const std::string name = faultName(*screen);
    auto typing = Keyboard::firstResponder();
    const gfx::Rect field = typing->convertRectToView(typing->bounds(), r.get());
    if (area.minY() < window.minY() - 1) {
        // Moved up further than the keyboard needs: a band between it and the keyboard, or more
        // than the field typed into needs to show above it (a few points' margin allowed).
        const double pushed = window.minY() - area.minY();
        const double gap = keyboard->minY() - area.maxY();
        const double needed = std::max(0.0, field.maxY() + pushed - keyboard->minY());
        const double more = gap > 1 ? gap : pushed - needed - kKeyboardMargin;
        if (more > 1)
            faults.push_back("screen " + name + " pushed " + points(pushed) +
                             " points past the window's top by the keyboard, " +
                             points(gap > 1 ? gap : pushed - needed) + " more than " +
                             (gap > 1 ? "it needs" : "its field typed into needs"));
        else
            open = {window.x(), area.minY(), window.width(), window.maxY() - area.minY()};
    }
    if (field.maxY() > keyboard->minY() + 1)
        faults.push_back("view " + faultName(*typing) + " typed into lies under the keyboard at " +
                         faultRect(field));
    else if (field.minY() < window.minY() - 1)
        faults.push_back("view " + faultName(*typing) +
                         " typed into pushed past the window's top by the keyboard at " +
                         faultRect(field));
}

void LayoutCheck::sheetOverPopupFaults(const std::shared_ptr<View>& screen,
                                       std::vector<std::string>& faults) const {
    // On a tablet the choices open beside what they were asked from, never over the popup.
    auto sheet = std::dynamic_pointer_cast<ActionSheet>(screen);
    if (!sheet || sheet->presentationRect() || !Device::current().isPad()) return;
    const auto& r = root_;
    std::vector<std::shared_ptr<View>> drawn;
    collectVisible(r, drawn);
    const auto sheetAt = std::find(drawn.begin(), drawn.end(), screen);
    std::vector<std::shared_ptr<View>> parts{screen};
    collectVisible(screen, parts);
    for (auto it = drawn.begin(); it != sheetAt; ++it) {
        auto button = std::dynamic_pointer_cast<Button>(*it);
        if (!button || !button->isEnabled() || drawingsOf(*button).empty()) continue;
        std::shared_ptr<View> popup;
        for (auto v = button->superview(); v && !popup; v = v->superview())
            if (popupDimming(*v)) popup = v;
        if (!popup) continue;
        const gfx::Point centre = button->convertPointToView(button->bounds().center(), r.get());
        const bool covered = std::any_of(parts.begin(), parts.end(), [&](const auto& v) {
            return hidesAt(*v, centre, r.get(), kOpaque);
        });
        if (!covered) continue;
        faults.push_back("sheet " + faultName(*screen) + " covers button " + faultName(*button) +
                         " of the popup " + faultName(*popup) + " it was opened over");
    }
}

}  // namespace ui
