#pragma once

#include <memory>

#include "platform/ui/TableViewCell.h"

namespace ui {
class Label;
}

// One row of the log viewer: the record's time and text in one label.
class ZTLogCell : public ui::TableViewCell {
  public:
    static constexpr const char* kReuseIdentifier = "ZTLogCell";

    static std::shared_ptr<ZTLogCell> create();
    std::string className() const override { return "ZTLogCell"; }
    const std::shared_ptr<ui::Label>& messageLabel() const { return messageLabel_; }
    // As high as its text wrapped in the row's width, with 2 points above and below.
    gfx::Size sizeThatFits(gfx::Size size) const override;
    void layoutSubviews() override;

  private:
    std::shared_ptr<ui::Label> messageLabel_;
};
