/*
 * Acts on a view tree as a finger and a keyboard would, and reads back what the tree shows.
 * Lookups lay the tree out, walk its visible views and prefer the last match, which is the
 * front-most. Touches climb from a view through its superviews until something takes them, with
 * hit tests in the root's coordinates deciding what a finger would meet. Scrolling goes through
 * drags, followed by a layout so that the next lookup or hit test sees the new positions. The root
 * is asked for anew in each operation that needs it, so without a fixed one the driver follows the
 * key window.
 */
#include "platform/ui/TestDriver.h"

#include "platform/ui/AttributedLabel.h"
#include "platform/ui/RichTextLabel.h"

#include <algorithm>
#include <cmath>

#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {
// Visits a view before its subviews, and siblings in their order, so later visits lie further to
// the front. A hidden or fully transparent view ends the walk for its whole subtree, whatever its
// children say of themselves.
void walk(const std::shared_ptr<View>& v,
          const std::function<void(const std::shared_ptr<View>&)>& fn) {
    if (!v || v->isHidden() || v->alpha() <= 0.001) return;
    fn(v);
    auto subs = v->subviews();
    for (auto& s : subs) walk(s, fn);
}

// The search starts with the view itself; callers that want an enclosing view pass the superview.
template <class T>
std::shared_ptr<T> upTo(std::shared_ptr<View> v) {
    for (; v; v = v->superview()) {
        if (auto t = std::dynamic_pointer_cast<T>(v)) return t;
    }
    return nullptr;
}

// A scroll view a finger can move: enabled, and with content beyond its bounds.
bool canScroll(const ScrollView& sv) {
    if (!sv.isScrollEnabled() || !sv.isUserInteractionEnabled()) return false;
    return sv.maximumContentOffset() != sv.minimumContentOffset();
}

// Content that scrolls both ways counts as vertical, so `findScrolling` pages through it downwards
// only.
bool scrollsVertically(const ScrollView& sv) {
    return sv.maximumContentOffset().y > sv.minimumContentOffset().y;
}

// One page of a drag in the direction: a paging view's page, else most of the visible part so
// that a row cut at the edge shows whole on the next page.
gfx::Point pageStep(const ScrollView& sv, TestDriver::Direction direction) {
    gfx::Size size = sv.bounds().size;
    double part = sv.isPagingEnabled() ? 1.0 : 0.8;
    // A plain scroll view of 320x568 gives steps of 256 and 454 (568 * 0.8 = 454.4, rounded down),
    // a paging one 320 and 568. At least 1, because `findScrolling` repeats the step until the
    // edge and would not end with a step of zero.
    double dx = std::max(1.0, std::floor(size.width * part));
    double dy = std::max(1.0, std::floor(size.height * part));
    switch (direction) {
        case TestDriver::Direction::Up:
            return {0, -dy};
        case TestDriver::Direction::Down:
            return {0, dy};
        case TestDriver::Direction::Left:
            return {-dx, 0};
        case TestDriver::Direction::Right:
            return {dx, 0};
    }
    return {};
}

// Whether a person sees anything of the view itself: a background, text or an image.
bool drawsSomething(const View& v) {
    if (auto bg = v.backgroundColor(); bg && !bg->isClear()) return true;
    if (!v.visibleTexts().empty()) return true;
    auto image = dynamic_cast<const ImageView*>(&v);
    return image && image->image();
}

// Half a point of slack at the edges keeps a rounded offset from counting as room to move: with
// the end at 600, an offset of 599.6 is already there, while 599 can still go down.
bool canMove(const ScrollView& sv, TestDriver::Direction direction) {
    if (!canScroll(sv)) return false;
    gfx::Point o = sv.contentOffset();
    gfx::Point lo = sv.minimumContentOffset(), hi = sv.maximumContentOffset();
    switch (direction) {
        case TestDriver::Direction::Up:
            return o.y > lo.y + 0.5;
        case TestDriver::Direction::Down:
            return o.y < hi.y - 0.5;
        case TestDriver::Direction::Left:
            return o.x > lo.x + 0.5;
        case TestDriver::Direction::Right:
            return o.x < hi.x - 0.5;
    }
    return false;
}

// A page that way moves the content, or starts a refresh or the next page at an edge.
bool canPage(const ScrollView& sv, TestDriver::Direction direction) {
    if (canMove(sv, direction)) return true;
    if (direction == TestDriver::Direction::Up) return sv.wouldStartLoading(-1);
    if (direction == TestDriver::Direction::Down) return sv.wouldStartLoading(1);
    return false;
}
}  // namespace

// May be null when no root was given and there is no key window; callers check before they touch
// it.
std::shared_ptr<View> TestDriver::root() const {
    if (root_) return root_;
    return Application::shared().keyWindow();
}

std::vector<std::shared_ptr<View>> TestDriver::findAll(
    const std::function<bool(const View&)>& match) const {
    std::vector<std::shared_ptr<View>> out;
    auto r = root();
    if (!r) return out;
    // Pending layout may still place, add or hide views, so it has to run before the walk.
    r->layoutIfNeeded();
    walk(r, [&](const std::shared_ptr<View>& v) {
        if (match(*v)) out.push_back(v);
    });
    return out;
}

std::shared_ptr<View> TestDriver::findByOutlet(const std::string& name) const {
    auto all = findAll([&](const View& v) { return v.outletName() == name; });
    // The last match is the front-most, such as the one on a sheet over a screen that has the same
    // name.
    return all.empty() ? nullptr : all.back();
}

std::shared_ptr<View> TestDriver::findByText(const std::string& text) const {
    auto all = findAll([&](const View& v) {
        for (const auto& t : v.visibleTexts()) {
            if (t == text) return true;
        }
        return false;
    });
    return all.empty() ? nullptr : all.back();
}

std::shared_ptr<View> TestDriver::findByAccessibilityLabel(const std::string& label) const {
    auto all = findAll([&](const View& v) { return v.accessibilityLabel() == label; });
    return all.empty() ? nullptr : all.back();
}

// Matches by outlet name come first, then by shown text, then by accessibility label, front-most
// first within each group. A view that matches in several ways is listed once, at its best place.
std::vector<std::shared_ptr<View>> TestDriver::findAllNamed(const std::string& query) const {
    auto shows = [&](const View& v) {
        for (const auto& t : v.visibleTexts()) {
            if (t == query) return true;
        }
        return false;
    };
    std::vector<std::shared_ptr<View>> out;
    // The lambdas have different types, so each is wrapped in std::function to give the list a
    // single element type.
    for (const auto& match :
         {std::function<bool(const View&)>([&](const View& v) { return v.outletName() == query; }),
          std::function<bool(const View&)>(shows),
          std::function<bool(const View&)>(
              [&](const View& v) { return v.accessibilityLabel() == query; })}) {
        auto found = findAll(match);
        for (auto it = found.rbegin(); it != found.rend(); ++it) {
            if (std::find(out.begin(), out.end(), *it) == out.end()) out.push_back(*it);
        }
    }
    return out;
}

// The kind of name outranks the position: an outlet called "done" wins over a text "done" that
// lies in front of it.
std::shared_ptr<View> TestDriver::find(const std::string& query) const {
    if (auto v = findByOutlet(query)) return v;
    if (auto v = findByText(query)) return v;
    return findByAccessibilityLabel(query);
}

// Takes the point in the root's coordinates. From the view hit upwards, a control gets the tap and
// its answer is final, even a refusal; for other views the tap recognizers are asked first, then
// the view's own handling, and a refusal passes the tap on to the superview.
bool TestDriver::tapAt(gfx::Point p) {
    auto r = root();
    if (!r) return false;
    r->layoutIfNeeded();
    auto hit = r->hitTest(p);
    for (auto v = hit; v; v = v->superview()) {
        gfx::Point local = v->convertPointFromView(p, r.get());
        if (auto control = std::dynamic_pointer_cast<Control>(v)) return control->handleTap(local);
        for (auto& g : v->gestureRecognizers()) {
            if (auto tap = std::dynamic_pointer_cast<TapGestureRecognizer>(g)) {
                if (tap->tap(local)) return true;
            }
        }
        if (v->handleTap(local)) return true;
        // The climb ends at the root, so views above a root that is only part of a screen get no
        // tap.
        if (v.get() == r.get()) break;
    }
    return false;
}

// A link may sit away from the middle of its text, so the centre of the link's frame is taken when
// the query names one; otherwise the centre of the view, in the view's own coordinates.
gfx::Point TestDriver::tapPoint(const View& view, const std::string& query) {
    if (auto web = dynamic_cast<const WebView*>(&view)) {
        if (auto frame = web->linkFrame(query)) return frame->center();
    }
    if (auto rich = dynamic_cast<const RichTextLabel*>(&view)) {
        if (auto frame = rich->linkFrame(query)) return frame->center();
    }
    if (auto label = dynamic_cast<const AttributedLabel*>(&view)) {
        if (auto frame = label->linkFrame(query)) return frame->center();
    }
    return view.bounds().center();
}

bool TestDriver::tap(const std::shared_ptr<View>& view) {
    auto r = root();
    if (!view || !r) return false;
    r->layoutIfNeeded();
    if (!view->isVisibleOnScreen() || !view->isDescendantOfView(r.get())) {
        LOG_WARNING("ui: cannot tap a {} that is not shown", view->className());
        return false;
    }
    gfx::Rect b = view->bounds();
    gfx::Point p = view->convertPointToView(b.center(), r.get());
    auto hit = r->hitTest(p);
    if (!hit) return false;
    // Either may contain the other: the hit may be a label inside the button to tap, or the button
    // around a label that takes no touches itself. A view on neither side of that line is a cover,
    // and the tap is refused rather than given to it.
    if (!hit->isDescendantOfView(view.get()) && !view->isDescendantOfView(hit.get())) {
        LOG_WARNING("ui: a {} covers the {} to tap", hit->className(), view->className());
        return false;
    }
    return tapAt(p);
}

bool TestDriver::tap(const std::string& query) {
    auto v = find(query);
    if (!v) {
        LOG_WARNING("ui: nothing to tap named '{}'", query);
        return false;
    }
    return tap(v);
}

// The nearest recognizer that accepts wins; one that refuses lets the search go on upwards. The
// press lands at the centre of the view that owns the recognizer, not of the view passed in.
bool TestDriver::longPress(const std::shared_ptr<View>& view, double seconds) {
    for (auto v = view; v; v = v->superview()) {
        for (auto& g : v->gestureRecognizers()) {
            if (auto lp = std::dynamic_pointer_cast<LongPressGestureRecognizer>(g)) {
                if (lp->press(v->bounds().center(), seconds)) return true;
            }
        }
    }
    return false;
}

bool TestDriver::swipe(const std::shared_ptr<View>& view, unsigned direction) {
    for (auto v = view; v; v = v->superview()) {
        for (auto& g : v->gestureRecognizers()) {
            if (auto s = std::dynamic_pointer_cast<SwipeGestureRecognizer>(g)) {
                // The recognizer's own touch count is handed back to it, so only the direction and
                // its other conditions can make it refuse.
                if (s->swipe(direction, s->numberOfTouchesRequired(), v->bounds().center()))
                    return true;
            }
        }
        // A left swipe over a table's row offers its Delete button.
        auto table = std::dynamic_pointer_cast<TableView>(v);
        if (table && direction == SwipeGestureRecognizer::Direction::Left) {
            // The centre of the view first passed in, not of `v`, picks the row: from a label in
            // the third row this finds the third row, and from the table itself the row at its
            // middle.
            gfx::Point at = view->convertPointToView(view->bounds().center(), table.get());
            auto row = table->indexPathForRowAtPoint(at);
            if (row && table->swipeToDeleteRow(*row)) return true;
        }
    }
    return false;
}

// The first pan recognizer on the way up decides the result, even when it refuses. A translation
// of {100, 0} is sent as two parts of {50, 0}, with {200, 0} as the last argument.
bool TestDriver::pan(const std::shared_ptr<View>& view, gfx::Point translation) {
    for (auto v = view; v; v = v->superview()) {
        for (auto& g : v->gestureRecognizers()) {
            if (auto p = std::dynamic_pointer_cast<PanGestureRecognizer>(g)) {
                gfx::Point half{translation.x / 2, translation.y / 2};
                return p->pan(v->bounds().center(), {half, half},
                              {translation.x * 2, translation.y * 2});
            }
        }
    }
    return false;
}

bool TestDriver::type(const std::shared_ptr<View>& view, const std::string& text) {
    // Typed as on the keyboard: the field's capitalisation applies after what it holds (a
    // selected text is typed over, so nothing stands before the new text).
    if (auto field = std::dynamic_pointer_cast<TextField>(view)) {
        if (!field->isFirstResponder()) tap(field);
        // Read after the tap, so that the text and selection are those the new text will meet.
        std::string before = field->isAllSelected() ? std::string() : field->text();
        return field->insertText(
            autocapitalizedTyping(field->autocapitalizationType(), before, text));
    }
    if (auto tv = std::dynamic_pointer_cast<TextView>(view)) {
        if (!tv->isFirstResponder()) tap(tv);
        return tv->insertText(
            autocapitalizedTyping(tv->autocapitalizationType(), tv->text(), text));
    }
    return false;
}

// When nothing has the name, the null view fails both casts in the other overload and the result
// is false.
bool TestDriver::type(const std::string& query, const std::string& text) {
    return type(find(query), text);
}

// True says that the view is a text field and Return was sent, not what the field made of it.
bool TestDriver::pressReturn(const std::shared_ptr<View>& view) {
    auto field = std::dynamic_pointer_cast<TextField>(view);
    if (!field) return false;
    field->pressReturn();
    return true;
}

// The view may be the scroll view itself or anything inside it. True means that a drag was made,
// even if the content had no room to move.
bool TestDriver::scroll(const std::shared_ptr<View>& view, gfx::Point delta) {
    auto sv = upTo<ScrollView>(view);
    if (!sv) return false;
    sv->drag(delta);
    sv->layoutIfNeeded();
    return true;
}

// Judged by the centre alone, so a view cut at an edge still counts while its middle shows. A row
// from y 500 to 544 in a clipping list whose bounds end at 460 has its centre at 522 and is
// outside, even if the root is taller.
bool TestDriver::isInsideRoot(const std::shared_ptr<View>& view) const {
    auto r = root();
    if (!view || !r || !view->isVisibleOnScreen() || !view->isDescendantOfView(r.get()))
        return false;
    r->layoutIfNeeded();
    gfx::Point centre = view->bounds().center();
    for (auto above = view->superview(); above && above != r; above = above->superview()) {
        if (!above->clipsToBounds()) continue;
        if (!above->bounds().contains(view->convertPointToView(centre, above.get()))) return false;
    }
    // The root bounds the view whether or not it clips, which is why the loop above leaves it out.
    return r->bounds().contains(view->convertPointToView(centre, r.get()));
}

// Null when the hit is the view, something in it or something around it, and also when nothing is
// hit or the layers in between draw nothing.
std::shared_ptr<View> TestDriver::coverOf(const std::shared_ptr<View>& view) const {
    auto r = root();
    if (!view || !r) return nullptr;
    r->layoutIfNeeded();
    auto hit = r->hitTest(view->convertPointToView(view->bounds().center(), r.get()));
    if (!hit || hit == view || hit->isDescendantOfView(view.get()) ||
        view->isDescendantOfView(hit.get()))
        return nullptr;
    // The outermost one that draws: the sheet or banner rather than a button on it.
    std::shared_ptr<View> cover;
    // Stops below the first view that also contains the one asked about; each drawing view on the
    // way replaces the last, which leaves the outermost.
    for (auto v = hit; v && !view->isDescendantOfView(v.get()); v = v->superview()) {
        if (drawsSomething(*v)) cover = v;
    }
    return cover;
}

// Inside a scroll view the centre must also hit that scroll view or its content, so a row lying
// under a bar does not count as reached. Outside of one, covers are not looked at. The search
// starts at the superview, so a scroll view is judged by the one around it.
bool TestDriver::reaches(const std::shared_ptr<View>& view) const {
    if (!isInsideRoot(view)) return false;
    auto r = root();
    gfx::Point p = view->convertPointToView(view->bounds().center(), r.get());
    auto scrollView = upTo<ScrollView>(view->superview());
    if (!scrollView) return true;
    auto hit = r->hitTest(p);
    return hit && (hit == scrollView || hit->isDescendantOfView(scrollView.get()));
}

// Works from the innermost scroll view outwards and stops as soon as the view is reached. Nothing
// is put back on failure: the scroll views stay where the last try left them.
bool TestDriver::scrollIntoView(const std::shared_ptr<View>& view) {
    auto r = root();
    if (!view || !r) return false;
    if (reaches(view)) return true;
    for (auto sv = upTo<ScrollView>(view->superview()); sv;
         sv = upTo<ScrollView>(sv->superview())) {
        if (!canScroll(*sv)) continue;
        // Centred first; then at the top or the bottom edge, in case something lies over the
        // middle of the scroll view.
        gfx::Rect rect = view->convertRectToView(view->bounds(), sv.get());
        gfx::Size size = sv->bounds().size;
        // For a row from y 1000 to 1044 in a view 400 high, the offsets tried are 822 (1022 -
        // 200), 1000 and 644 (1044 - 400).
        const gfx::Point tries[] = {
            {rect.center().x - size.width / 2, rect.center().y - size.height / 2},
            {rect.minX(), rect.minY()},
            {rect.maxX() - size.width, rect.maxY() - size.height},
        };
        gfx::Point lo = sv->minimumContentOffset(), hi = sv->maximumContentOffset();
        for (gfx::Point target : tries) {
            // Near the ends of the content the wished offset lies out of range: a row centred at
            // 22 would ask for -178 and gets the minimum instead.
            target = {std::clamp(target.x, lo.x, hi.x), std::clamp(target.y, lo.y, hi.y)};
            // A drag takes a distance, so the current offset is read again for every try.
            sv->drag(target - sv->contentOffset());
            r->layoutIfNeeded();
            if (reaches(view)) return true;
        }
    }
    return false;
}

// Looks at the screen as it stands before moving anything, then pages through the scroll views,
// front-most first. On success the scroll view stays where the match was found.
std::shared_ptr<View> TestDriver::findScrolling(const std::string& query) {
    if (auto v = find(query)) return v;
    auto r = root();
    if (!r) return nullptr;
    auto found = findAll([](const View& v) {
        auto sv = dynamic_cast<const ScrollView*>(&v);
        return sv && canScroll(*sv);
    });
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        auto sv = std::static_pointer_cast<ScrollView>(*it);
        gfx::Point kept = sv->contentOffset();
        auto direction = scrollsVertically(*sv) ? Direction::Down : Direction::Right;
        // From the start of the content, because the view sought may lie before the current
        // offset.
        sv->setContentOffset(sv->minimumContentOffset());
        r->layoutIfNeeded();
        for (;;) {
            // Looked for before the edge test below, so that the last page is searched too. A
            // match outside this scroll view is not taken as found by paging it.
            if (auto v = find(query); v && v->isDescendantOfView(sv.get())) return v;
            if (!canMove(*sv, direction)) break;
            sv->drag(pageStep(*sv, direction));
            r->layoutIfNeeded();
        }
        // A miss puts this view back to the offset it had before the next one is tried.
        sv->setContentOffset(kept);
        r->layoutIfNeeded();
    }
    return nullptr;
}

// With a view, the nearest scroll view around it that can page that way is taken, so a list at its
// end passes the drag to the one enclosing it; if none can, the result is false and other scroll
// views are not tried.
bool TestDriver::scrollPage(const std::shared_ptr<View>& view, Direction direction) {
    auto r = root();
    if (!r) return false;
    r->layoutIfNeeded();
    std::shared_ptr<ScrollView> sv;
    if (view) {
        for (auto s = upTo<ScrollView>(view); s && !sv; s = upTo<ScrollView>(s->superview())) {
            if (canPage(*s, direction)) sv = s;
        }
    } else {
        auto found = findAll([direction](const View& v) {
            auto s = dynamic_cast<const ScrollView*>(&v);
            return s && canPage(*s, direction);
        });
        // The front-most one a finger reaches; the front-most one when something covers them all.
        for (auto it = found.rbegin(); it != found.rend() && !sv; ++it) {
            gfx::Rect visible = (*it)->convertRectToView((*it)->bounds(), r.get());
            auto hit = r->hitTest(visible.center());
            if (hit && (hit == *it || hit->isDescendantOfView(it->get())))
                sv = std::static_pointer_cast<ScrollView>(*it);
        }
        if (!sv && !found.empty()) sv = std::static_pointer_cast<ScrollView>(found.back());
    }
    if (!sv) return false;
    // Made even when the content is already at its edge: `canPage` then held because a drag there
    // starts a load.
    sv->drag(pageStep(*sv, direction));
    r->layoutIfNeeded();
    return true;
}

// Moves by the least that shows the row: with bounds from y 400 to 800, a row at 780 to 824 gives
// 24 and one at 100 to 144 gives -300. A row already in view gives 0 and still returns true; a row
// the table does not have gives a null rectangle and false.
bool TestDriver::scrollTableTo(const std::shared_ptr<View>& view, const IndexPath& ip) {
    auto table = upTo<TableView>(view);
    if (!table) return false;
    gfx::Rect r = table->rectForRowAtIndexPath(ip);
    if (r.isNull()) return false;
    gfx::Rect b = table->bounds();
    double dy = 0;
    if (r.minY() < b.minY())
        dy = r.minY() - b.minY();
    else if (r.maxY() > b.maxY())
        dy = r.maxY() - b.maxY();
    table->drag({0, dy});
    table->layoutIfNeeded();
    return true;
}

bool TestDriver::cutsText(const Label& label) {
    return LayoutCheck::cutsText(label);
}

std::vector<std::string> TestDriver::layoutFaults(const std::shared_ptr<View>& screen) const {
    return LayoutCheck(root()).faults(screen);
}

// In walking order, a view's own texts before those of its subviews, with repeats kept.
std::vector<std::string> TestDriver::texts() const {
    std::vector<std::string> out;
    auto r = root();
    if (!r) return out;
    r->layoutIfNeeded();
    walk(r, [&](const std::shared_ptr<View>& v) {
        for (auto& t : v->visibleTexts()) out.push_back(t);
    });
    return out;
}

// The whole text must match, not a part of it. A view that is covered or scrolled out of sight
// still counts, since only hidden and transparent ones are skipped.
bool TestDriver::shows(const std::string& text) const {
    return findByText(text) != nullptr;
}

std::string TestDriver::describe() const {
    return Renderer::describe(root());
}

std::shared_ptr<gfx::Image> TestDriver::screenshot() const {
    return Renderer::render(root());
}

base::Status TestDriver::screenshot(const std::string& pngPath) const {
    return Renderer::writePng(root(), pngPath);
}

// Moves the main run loop, which is shared, so work outside this driver's root advances with it.
void TestDriver::advance(double seconds) {
    base::RunLoop::main().advance(seconds);
}

}  // namespace ui
