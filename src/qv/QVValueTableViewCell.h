#pragma once

#include <memory>
#include <string>

#include "platform/ui/TableViewCell.h"

namespace ui {
class Button;
}

// A caption and a read-only value side by side, with an accessory button of the library's
// images ("cell_accessory_normal", "cell_accessory_highlighted") at the right edge.
class QVValueTableViewCell : public ui::TableViewCell {
  public:
    static std::shared_ptr<QVValueTableViewCell> create(const std::string& reuseIdentifier);
    QVValueTableViewCell();
    std::string className() const override { return "QVValueTableViewCell"; }

    double labelWidth() const { return labelWidth_; }
    void setLabelWidth(double w) { labelWidth_ = w; }
    double valueWidth() const { return valueWidth_; }
    void setValueWidth(double w) { valueWidth_ = w; }
    // The caption as wide as its text, the value up to 15 points before the accessory.
    bool autoSize() const { return autoSize_; }
    void setAutoSize(bool on) { autoSize_ = on; }
    const std::shared_ptr<ui::Button>& accessoryButton() const { return accessory_; }

    void layoutSubviews() override;

  private:
    std::shared_ptr<ui::Button> accessory_;
    double labelWidth_ = 60;
    double valueWidth_ = 0;
    bool autoSize_ = false;
};
