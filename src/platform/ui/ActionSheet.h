#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/View.h"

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
class ActionSheet : public View {
  public:
    static constexpr double kDismissDuration = 0.2;
    using Handler = std::function<void(ActionSheet&, int index)>;

    ActionSheet(std::string title, std::shared_ptr<ActionSheetDelegate> delegate,
                std::string cancelButtonTitle, std::string destructiveButtonTitle,
                std::vector<std::string> otherButtonTitles);
    std::string className() const override { return "ActionSheet"; }

    const std::string& title() const { return title_; }
    int addButtonWithTitle(const std::string& title);
    int numberOfButtons() const { return int(buttons_.size()); }
    std::string buttonTitleAtIndex(int index) const;
    int cancelButtonIndex() const { return cancelIndex_; }
    void setCancelButtonIndex(int i) { cancelIndex_ = i; }
    int destructiveButtonIndex() const { return destructiveIndex_; }
    void setHandler(Handler h) { handler_ = std::move(h); }
    std::shared_ptr<ActionSheetDelegate> delegate() const { return delegate_.lock(); }

    bool isVisible() const { return visible_; }
    void showInView(const std::shared_ptr<View>& view);
    void clickButtonAtIndex(int index);
    void dismissWithClickedButtonIndex(int index, bool animated);

    void layoutSubviews() override;
    void describeState(std::vector<std::string>& parts) const override;

  private:
    std::string title_;
    std::weak_ptr<ActionSheetDelegate> delegate_;
    std::vector<std::string> buttons_;
    int cancelIndex_ = -1;
    int destructiveIndex_ = -1;
    Handler handler_;
    bool visible_ = false;
    bool dismissing_ = false;
    std::shared_ptr<View> panel_;
    std::shared_ptr<ActionSheet> keepAlive_;
};

}  // namespace ui
