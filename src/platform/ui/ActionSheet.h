#pragma once

#include <functional>
#include <memory>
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

    void showInView(const std::shared_ptr<View>& view);

    void layoutSubviews() override;
    void describeState(std::vector<std::string>& parts) const override;

  protected:
    void didHide() override { keepAlive_.reset(); }

  private:
    std::string title_;
    int destructiveIndex_ = -1;
    std::shared_ptr<View> panel_;
    std::shared_ptr<ActionSheet> keepAlive_;
};

}  // namespace ui
