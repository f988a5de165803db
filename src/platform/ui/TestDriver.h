#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Error.h"
#include "platform/gfx/Geometry.h"
#include "platform/ui/IndexPath.h"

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
    // The smallest text `layoutFaults` takes as readable, and the room it wants between a text
    // and its button's edges, and between a bar's items and its sides.
    static constexpr double kSmallestText = 10;
    static constexpr double kEdgeRoom = 2;
    // How far below a list a control lies that a person takes as ending it.
    static constexpr double kRoomBelowAList = 12;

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
    // Whether a label shows its text only in part, as the layout it draws says: cut by its width,
    // line limit or height, or taller or wider than the label.
    static bool cutsText(const Label& label);
    // What a person finds wrong on the screen whose view is given, one line each: the screen
    // outside the root; an enabled control outside the screen, under 1 x 1, covered, or under a
    // picture that lets the touch through; a button whose title runs past it; a label whose text
    // is cut; a picture drawn past its unclipping view's frame; a text or picture cut by a
    // clipping view above it or running past the root's edge; texts over each other; a table
    // whose last row stays under a control in front of it at the end of its scrolling; a popup
    // outside the root or dimming less than it; a popover outside the root or over what it was
    // shown from, off the window's sides and where it would be shown from now (from the
    // window's middle for an empty anchor rectangle); a text view too low for a line; a grid
    // line off the columns; a bar over the status bar's band, a bar item touching the bar's side
    // or another item, or a control of it off the bar's middle; a text under `kSmallestText`
    // points or within `kEdgeRoom` of its framed button's edges; a list's last rows cut by a
    // control below it, with nothing more to show that it scrolls; a button over a bar item of
    // a screen under the one checked; a backdrop that leaves a band of its place bare. Views a
    // scroll view holds count where they show whole.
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
    // Parts of `layoutFaults`: drawings past their frame, cut by a clipping view or past the
    // window, and texts over each other; enabled controls under a picture that lets the touch
    // through; a table whose last row stays under a control at the end of its scrolling.
    void drawingFaults(const std::vector<std::shared_ptr<View>>& views,
                       std::vector<std::string>& faults) const;
    void hiddenControlFaults(const std::vector<std::shared_ptr<View>>& views,
                             std::vector<std::string>& faults) const;
    void lastRowFaults(const std::vector<std::shared_ptr<View>>& views,
                       std::vector<std::string>& faults) const;
    // A popover outside the window or over what it was shown from; a grid line whose items are
    // off the columns of the fullest line; a bar item touching the bar's side.
    void popoverFaults(const std::shared_ptr<View>& screen, std::vector<std::string>& faults) const;
    void gridFaults(const std::vector<std::shared_ptr<View>>& views,
                    std::vector<std::string>& faults) const;
    void barItemFaults(const std::vector<std::shared_ptr<View>>& views,
                       std::vector<std::string>& faults) const;
    // A list whose last row its lower edge cuts, right above a control, so that nothing shows
    // whether it scrolls on; a button over a bar item of a screen drawn under the one checked.
    void cutLastRowFaults(TableView& table, const std::vector<std::shared_ptr<View>>& views,
                          std::vector<std::string>& faults) const;
    void sheetOverBarFaults(const std::shared_ptr<View>& screen,
                            std::vector<std::string>& faults) const;

    std::shared_ptr<View> root_;
};

}  // namespace ui
