#pragma once

#include <string>
#include <string_view>

#include "platform/ui/TextView.h"

// A read-only text view: no edit menu, never the keyboard or a selection, no typing.
class CRTextView : public ui::TextView {
  public:
    CRTextView();
    explicit CRTextView(gfx::Rect frame);
    std::string className() const override { return "CRTextView"; }
    static void registerClass();

    // NO for "paste:", "copy:", "cut:", "select:", "selectAll:" and "delete:"; the base text
    // view offers no other actions either.
    bool canPerformAction(std::string_view action) const;
    bool canBecomeFirstResponder() const { return false; }
    // A tap neither edits nor selects.
    bool handleTap(gfx::Point p) override;
};
