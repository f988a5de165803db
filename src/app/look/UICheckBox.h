#pragma once

#include <memory>
#include <string>

#include "platform/ui/Button.h"

class UICheckBox;

// Told about a check box's changes. `checkBox(box, value)` is optional: it is sent only when
// `hasSetImageValue` answers true.
class UICheckBoxDelegate {
  public:
    virtual ~UICheckBoxDelegate() = default;
    virtual bool hasSetImageValue() const { return false; }
    // Before the box changes its value and image (checkBox:setImageValue:).
    virtual void checkBox(UICheckBox& /*box*/, bool /*setImageValue*/) {}
    // After a tap or a tap by code (checkBox:bNewValue:bOldValue:).
    virtual void checkBox(UICheckBox& box, bool bNewValue, bool bOldValue) = 0;
};

// A button that toggles between a normal and a selected image on every tap.
class UICheckBox : public ui::Button {
  public:
    // As a layout file makes it: no highlight adjustment or glow, content left, taps toggle.
    UICheckBox();
    explicit UICheckBox(gfx::Rect frame);
    // With both images; the highlight adjustment and glow keep the button's defaults.
    UICheckBox(gfx::Rect frame, std::shared_ptr<gfx::Image> normalImage,
               std::shared_ptr<gfx::Image> selectedImage);
    std::string className() const override { return "UICheckBox"; }
    static void registerClass();

    bool bChecked() const { return bChecked_; }
    // Nothing when disabled; otherwise tells the delegate (when it has the call), then changes
    // the value and the shown image.
    void setBChecked(bool value);
    const std::shared_ptr<gfx::Image>& normalImage() const { return normalImage_; }
    void setNormalImage(std::shared_ptr<gfx::Image> image);
    const std::shared_ptr<gfx::Image>& selectedImage() const { return selectedImage_; }
    void setSelectedImage(std::shared_ptr<gfx::Image> image);
    std::shared_ptr<UICheckBoxDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<UICheckBoxDelegate>& d) { delegate_ = d; }

    // The tap handler: toggles and reports new and old value.
    void didClicked();
    // As a tap that sets a given value.
    void didClickedWhitValue(bool value);

    void describeState(std::vector<std::string>& parts) const override;
    static const ui::PropertyTable& propertyTable();
    const ui::PropertyTable& properties() const override { return propertyTable(); }

  private:
    void listenForTaps();
    void commonSetUp();
    void report(bool oldValue);

    bool bChecked_ = false;
    std::shared_ptr<gfx::Image> normalImage_;
    std::shared_ptr<gfx::Image> selectedImage_;
    std::weak_ptr<UICheckBoxDelegate> delegate_;
};
