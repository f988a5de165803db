#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/ChoiceView.h"

namespace ui {

class ActionSheet;

class ActionSheetDelegate {
  public:
    virtual ~ActionSheetDelegate() = default;
    virtual void clickedButtonAtIndex(ActionSheet&, int /*index*/) {}
    virtual void willDismissWithButtonIndex(ActionSheet&, int /*index*/) {}
    virtual void didDismissWithButtonIndex(ActionSheet&, int /*index*/) {}
    // Its buttons are built, it is not on screen yet: the place to restyle them.
    virtual void willPresentActionSheet(ActionSheet&) {}
};

// Choices that slide up from the bottom of a view: a destructive button first, the others, and
// the cancel button last (the indexes follow that order).
class ActionSheet : public ChoiceView<ActionSheet, ActionSheetDelegate> {
  public:
    ActionSheet(std::string title, std::shared_ptr<ActionSheetDelegate> delegate,
                std::string cancelButtonTitle, std::string destructiveButtonTitle,
                std::vector<std::string> otherButtonTitles);
    std::string className() const override { return "ActionSheet"; }

    const std::string& title() const { return title_; }
    void setCancelButtonIndex(int i) { cancelIndex_ = i; }
    int destructiveButtonIndex() const { return destructiveIndex_; }

    // The sheet covers the window `view` is in (the view itself when it has no window).
    void showInView(const std::shared_ptr<View>& view);
    // On a tablet the choices appear next to `rect` (in `view`'s coordinates), as a popover
    // would; a tap outside them is the cancel button. On a phone: `showInView`.
    void showFromRect(const gfx::Rect& rect, const std::shared_ptr<View>& view, bool animated);
    // The rectangle the sheet points at while shown from one, in the window's coordinates.
    std::optional<gfx::Rect> presentationRect() const { return fromRect_; }
    // The choice buttons, in index order (empty until shown).
    const std::vector<std::shared_ptr<Button>>& buttonViews() const { return buttonViews_; }

    void layoutSubviews() override;
    // Shown from a rectangle, a tap outside the choices cancels.
    bool handleTap(gfx::Point p) override;
    void describeState(std::vector<std::string>& parts) const override;

  protected:
    void didHide() override { keepAlive_.reset(); }

  private:
    void present(const std::shared_ptr<View>& view);
    void buildPanel();
    gfx::Rect panelFrame(double height) const;

    std::string title_;
    int destructiveIndex_ = -1;
    std::optional<gfx::Rect> fromRect_;
    gfx::Size builtFor_;
    std::vector<std::shared_ptr<Button>> buttonViews_;
    std::shared_ptr<View> panel_;
    std::shared_ptr<ActionSheet> keepAlive_;
};

}  // namespace ui
