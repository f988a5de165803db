#pragma once

#include <memory>
#include <string>

#include "platform/ui/TableViewCell.h"

class QVCAppSetting;
namespace ui {
class Button;
class ImageView;
class Label;
}  // namespace ui

// What a row of the other-apps list tells the list.
class DXOtherAppsItemCellDelegate {
  public:
    virtual ~DXOtherAppsItemCellDelegate() = default;
    virtual void didTapCellButtonWothSetting(const std::shared_ptr<QVCAppSetting>& setting) = 0;
};

// One of the maker's other applications: icon, name and a framed state button. The button
// takes no touches: a tap anywhere selects the row. Loaded from its layout file.
class DXOtherAppsItemCell : public ui::TableViewCell {
  public:
    static constexpr const char* kClassName = "DXOtherAppsItemCell";
    static constexpr int kDXAppItemCellButtonTextPadding = 10;

    std::string className() const override { return kClassName; }
    // Lets layout files name the class.
    static void registerClass();
    void bindOutlets(ui::OutletBinder& binder) override;

    // Shows the application; its icon arrives later and only while the row still shows it.
    void configureCell(const std::shared_ptr<QVCAppSetting>& setting);
    void cellButtonDidTap();
    // The state button's width, the same for every row of the run: the longest of the possible
    // titles with the padding on both sides, computed on the first call.
    double calculateWidthButton();

    void setDelegate(std::weak_ptr<DXOtherAppsItemCellDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<QVCAppSetting> appSetting() const { return appSetting_.lock(); }
    const std::shared_ptr<ui::ImageView>& appIconImageView() const { return appIconImageView_; }
    const std::shared_ptr<ui::Label>& appNameLabel() const { return appNameLabel_; }
    const std::shared_ptr<ui::Button>& actionButton() const { return actionButton_; }

  private:
    int buttonTextPadding_ = kDXAppItemCellButtonTextPadding;
    std::shared_ptr<ui::ImageView> appIconImageView_;
    std::shared_ptr<ui::Label> appNameLabel_;
    std::shared_ptr<ui::Button> actionButton_;
    std::weak_ptr<QVCAppSetting> appSetting_;
    std::weak_ptr<DXOtherAppsItemCellDelegate> delegate_;
};
