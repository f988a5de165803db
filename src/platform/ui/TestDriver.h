#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Error.h"
#include "platform/gfx/Geometry.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/LayoutCheck.h"

namespace gfx {
class Image;
}

namespace ui {

class Label;
class TableView;
class View;

// Drives a screen as a person would: finds views by outlet name, text or accessibility label,
// taps at their centre through hit-testing (so covered or hidden views are not reached), swipes,
// types, scrolls, and reads what the screen shows.
class TestDriver {
  public:
    // The checks' measures (LayoutCheck.h).
    static constexpr double kSmallestText = LayoutCheck::kSmallestText;
    static constexpr double kEdgeRoom = LayoutCheck::kEdgeRoom;
    static constexpr double kRoomBelowAList = LayoutCheck::kRoomBelowAList;

    // Drives the application's key window (looked up on each call).
    TestDriver() = default;
    explicit TestDriver(std::shared_ptr<View> root) : root_(std::move(root)) {}

    std::shared_ptr<View> root() const;

    // The first visible view (depth first, front-most last) whose outlet name, text or
    // accessibility label is `query`, in that order of preference.
    std::shared_ptr<View> find(const std::string& query) const;
    template <class T>
    std::shared_ptr<T> find(const std::string& query) const {
        return std::dynamic_pointer_cast<T>(find(query));
    }
    std::shared_ptr<View> findByOutlet(const std::string& name) const;
    std::shared_ptr<View> findByText(const std::string& text) const;
    std::shared_ptr<View> findByAccessibilityLabel(const std::string& label) const;
    std::vector<std::shared_ptr<View>> findAll(const std::function<bool(const View&)>& match) const;
    // Every visible view the query names: those with the outlet name, then those showing the
    // text, then those with the accessibility label; front-most first within each.
    std::vector<std::shared_ptr<View>> findAllNamed(const std::string& query) const;

    // A tap at the centre of the view; false when the view is not visible or something else
    // is on top of it, or nothing took the tap.
    bool tap(const std::shared_ptr<View>& view);
    bool tap(const std::string& query);
    // A tap at a point of the root view.
    bool tapAt(gfx::Point p);
    // Where a finger taps a view found by `query`, in the view's coordinates: on a web page, the
    // link that reads so; elsewhere the view's centre.
    static gfx::Point tapPoint(const View& view, const std::string& query);
    bool longPress(const std::shared_ptr<View>& view, double seconds = 1.0);
    // SwipeGestureRecognizer::Direction bits; the first recogniser on the view or above it that
    // accepts the direction fires.
    bool swipe(const std::shared_ptr<View>& view, unsigned direction);
    bool pan(const std::shared_ptr<View>& view, gfx::Point translation);
    // Taps a text field or text view and types.
    bool type(const std::shared_ptr<View>& view, const std::string& text);
    bool type(const std::string& query, const std::string& text);
    bool pressReturn(const std::shared_ptr<View>& view);
    // Drags the scroll view (or the one the view is in) by `delta`.
    bool scroll(const std::shared_ptr<View>& view, gfx::Point delta);

    // Where the content a person wants to see lies: `Down` shows what is below.
    enum class Direction { Up, Down, Left, Right };
    // Whether a finger reaches the view: its centre lies inside every clipping view above it and
    // on the root, and what takes a touch there lies in the view's own scroll view (anything, when
    // it is in none).
    bool reaches(const std::shared_ptr<View>& view) const;
    // Whether the view's centre lies inside every clipping view above it and inside the root.
    bool isInsideRoot(const std::shared_ptr<View>& view) const;
    // What a person sees at the view's centre in its place: of the views from the one that takes
    // a touch there up to what holds both, the outermost that draws something (a background,
    // text or an image), when the touch does not reach the view, something inside it or around
    // it. None when the view shows there, or when only clear views lie over it (a tile's button
    // over its title).
    std::shared_ptr<View> coverOf(const std::shared_ptr<View>& view) const;
    // `LayoutCheck::cutsText` and `LayoutCheck::faults` over this driver's root.
    static bool cutsText(const Label& label);
    std::vector<std::string> layoutFaults(const std::shared_ptr<View>& screen) const;
    // Scrolls the scroll views the view lies in, innermost first, until a finger reaches it;
    // false when no offset brings it out.
    bool scrollIntoView(const std::shared_ptr<View>& view);
    // `find`; when nothing shows the query, pages through the scroll views on the screen
    // (front-most first) for an item whose cell is not made yet. A scroll view that does not
    // hold it goes back where it was.
    std::shared_ptr<View> findScrolling(const std::string& query);
    // Scrolls a page in the direction: the scroll view the view lies in, or without one the
    // front-most scroll view that can move that way. At the top, up pulls to refresh; at the end,
    // down starts infinite scrolling (when the view has them). False when nothing moved.
    bool scrollPage(const std::shared_ptr<View>& view, Direction direction);
    // Scrolls a table so that the row shows, as a person would find it.
    bool scrollTableTo(const std::shared_ptr<View>& table, const IndexPath& ip);

    // The texts shown, in tree order.
    std::vector<std::string> texts() const;
    bool shows(const std::string& text) const;
    std::string describe() const;
    std::shared_ptr<gfx::Image> screenshot() const;
    base::Status screenshot(const std::string& pngPath) const;

    // Lets time pass on the run loop's clock.
    static void advance(double seconds);

  private:
    std::shared_ptr<View> root_;
};

}  // namespace ui
