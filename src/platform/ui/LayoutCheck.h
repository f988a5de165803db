#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Geometry.h"

namespace ui {

class Label;
class TableView;
class View;

// What a person finds wrong with a screen as it lies in its window: the terminal's `check` and
// the tests' `TestDriver::layoutFaults`. Each fault is one line naming the view and where it lies.
class LayoutCheck {
  public:
    // The smallest text taken as readable, and the room wanted between a text and its button's
    // edges, and between a bar's items and its sides.
    static constexpr double kSmallestText = 10;
    static constexpr double kEdgeRoom = 2;
    // How far below a list a control lies that a person takes as ending it.
    static constexpr double kRoomBelowAList = 12;
    // The smallest part of its style's size a text shrunk to fit may take.
    static constexpr double kLeastFontScale = 0.85;
    // The margin above the keyboard that a screen moved for a field typed into may keep.
    static constexpr double kKeyboardMargin = 10;

    // Checks screens inside `root` (a window).
    explicit LayoutCheck(std::shared_ptr<View> root) : root_(std::move(root)) {}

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
    std::vector<std::string> faults(const std::shared_ptr<View>& screen) const;

  private:
    // Parts of `faults`: drawings past their frame, cut by a clipping view or past the
    // window, and texts over each other; enabled controls under a picture that lets the touch
    // through; a table whose last row stays under a control at the end of its scrolling.
    void drawingFaults(const std::vector<std::shared_ptr<View>>& views, const gfx::Rect& open,
                       std::vector<std::string>& faults) const;
    void hiddenControlFaults(const std::vector<std::shared_ptr<View>>& views,
                             std::vector<std::string>& faults) const;
    void lastRowFaults(const std::vector<std::shared_ptr<View>>& views,
                       std::vector<std::string>& faults) const;
    // A popover outside the window or over what it was shown from; a grid line whose items are
    // off the columns of the fullest line; a bar item touching the bar's side.
    void popoverFaults(const std::shared_ptr<View>& screen, std::vector<std::string>& faults) const;
    void scrolledToFaults(const std::vector<std::shared_ptr<View>>& views,
                          std::vector<std::string>& faults) const;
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
    // While the keyboard shows: the screen moved up past the window's top further than the
    // keyboard needs, or what is typed into under the keyboard or past the window's top.
    // Widens `open` (where the screen may draw) over the window's top when the screen moved as
    // far as the keyboard needs. On a tablet, a sheet of choices over the buttons of the popup
    // it was opened over.
    void keyboardFaults(const std::shared_ptr<View>& screen, const gfx::Rect& area, gfx::Rect& open,
                        std::vector<std::string>& faults) const;
    void sheetOverPopupFaults(const std::shared_ptr<View>& screen,
                              std::vector<std::string>& faults) const;

    std::shared_ptr<View> root_;
};

}  // namespace ui
