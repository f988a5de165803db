#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/TableViewCell.h"

namespace ui {
class ImageView;
class Label;
class Switch;
}  // namespace ui

// A row of the options screen, from its layout file: title, subtitle, the reminders switch and
// the accessory mark. The switch's changes go to `onSwitchChanged`.
class OptionsCell : public ui::TableViewCell {
  public:
    static constexpr const char* kClassName = "OptionsCell";
    std::string className() const override { return kClassName; }
    static void registerClass();
    void bindOutlets(ui::OutletBinder& binder) override;
    // The title takes the row up to what shows at its right (the subtitle's text, the switch or
    // the mark), on two lines where one is too short, as a longer language needs.
    void layoutSubviews() override;

    const std::shared_ptr<ui::Label>& cellTitle() const { return cellTitle_; }
    const std::shared_ptr<ui::Label>& cellSubTitle() const { return cellSubTitle_; }
    const std::shared_ptr<ui::Switch>& cellSwitch() const { return cellSwitch_; }
    const std::shared_ptr<ui::ImageView>& accsesoryImage() const { return accsesoryImage_; }

    std::function<void(const std::shared_ptr<ui::Switch>&)> onSwitchChanged;

  private:
    std::shared_ptr<ui::Label> cellTitle_;
    std::shared_ptr<ui::Label> cellSubTitle_;
    std::shared_ptr<ui::Switch> cellSwitch_;
    std::shared_ptr<ui::ImageView> accsesoryImage_;
};
