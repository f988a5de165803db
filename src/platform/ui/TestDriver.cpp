#include "platform/ui/TestDriver.h"

#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/Control.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {
void walk(const std::shared_ptr<View>& v,
          const std::function<void(const std::shared_ptr<View>&)>& fn) {
    if (!v || v->isHidden() || v->alpha() <= 0.001) return;
    fn(v);
    auto subs = v->subviews();
    for (auto& s : subs) walk(s, fn);
}

template <class T>
std::shared_ptr<T> upTo(std::shared_ptr<View> v) {
    for (; v; v = v->superview()) {
        if (auto t = std::dynamic_pointer_cast<T>(v)) return t;
    }
    return nullptr;
}
}  // namespace

std::shared_ptr<View> TestDriver::root() const {
    if (root_) return root_;
    return Application::shared().keyWindow();
}

std::vector<std::shared_ptr<View>> TestDriver::findAll(
    const std::function<bool(const View&)>& match) const {
    std::vector<std::shared_ptr<View>> out;
    auto r = root();
    if (!r) return out;
    r->layoutIfNeeded();
    walk(r, [&](const std::shared_ptr<View>& v) {
        if (match(*v)) out.push_back(v);
    });
    return out;
}

std::shared_ptr<View> TestDriver::findByOutlet(const std::string& name) const {
    auto all = findAll([&](const View& v) { return v.outletName() == name; });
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

std::shared_ptr<View> TestDriver::find(const std::string& query) const {
    if (auto v = findByOutlet(query)) return v;
    if (auto v = findByText(query)) return v;
    return findByAccessibilityLabel(query);
}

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
        if (v.get() == r.get()) break;
    }
    return false;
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
                if (s->swipe(direction, s->numberOfTouchesRequired(), v->bounds().center()))
                    return true;
            }
        }
    }
    return false;
}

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
    if (auto field = std::dynamic_pointer_cast<TextField>(view)) {
        if (!field->isFirstResponder()) tap(field);
        return field->insertText(text);
    }
    if (auto tv = std::dynamic_pointer_cast<TextView>(view)) {
        if (!tv->isFirstResponder()) tap(tv);
        return tv->insertText(text);
    }
    return false;
}

bool TestDriver::type(const std::string& query, const std::string& text) {
    return type(find(query), text);
}

bool TestDriver::pressReturn(const std::shared_ptr<View>& view) {
    auto field = std::dynamic_pointer_cast<TextField>(view);
    if (!field) return false;
    field->pressReturn();
    return true;
}

bool TestDriver::scroll(const std::shared_ptr<View>& view, gfx::Point delta) {
    auto sv = upTo<ScrollView>(view);
    if (!sv) return false;
    sv->drag(delta);
    sv->layoutIfNeeded();
    return true;
}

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

void TestDriver::advance(double seconds) {
    base::RunLoop::main().advance(seconds);
}

}  // namespace ui
