#pragma once

#include <memory>
#include <string>

#include "platform/ui/TableViewCell.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui

// A row of the language and measure-system screens: a title and the chosen row's check mark.
class ChangeLangCell : public ui::TableViewCell {
  public:
    static constexpr const char* kClassName = "ChangeLangCell";
    std::string className() const override { return kClassName; }
    static void registerClass();
    void bindOutlets(ui::OutletBinder& binder) override;

    const std::shared_ptr<ui::Label>& cellTitle() const { return cellTitle_; }
    const std::shared_ptr<ui::ImageView>& cellArrowImage() const { return cellArrowImage_; }

  private:
    std::shared_ptr<ui::Label> cellTitle_;
    std::shared_ptr<ui::ImageView> cellArrowImage_;
};
