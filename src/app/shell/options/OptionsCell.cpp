/*
 * Connects the options row to its layout file and fits the title to the space left by its
 * neighbours. The switch's action is passed on to whatever callback is set, and nothing happens
 * when none is.
 */
#include "app/shell/options/OptionsCell.h"

#include <algorithm>
#include <mutex>

#include "platform/base/Once.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"
#include "platform/ui/ViewRegistry.h"

void OptionsCell::registerClass() {
    static base::Once registered;
    registered([] { ui::ViewRegistry::registerClass<OptionsCell>(kClassName); });
}

void OptionsCell::bindOutlets(ui::OutletBinder& b) {
    b.outlet("cellTitle", cellTitle_);
    b.outlet("cellSubTitle", cellSubTitle_);
    b.outlet("cellSwitch", cellSwitch_);
    b.outlet("accsesoryImage", accsesoryImage_);
    b.action("switchValueChanged", [this](const std::shared_ptr<ui::View>& sender) {
        if (onSwitchChanged) onSwitchChanged(std::dynamic_pointer_cast<ui::Switch>(sender));
    });
}

void OptionsCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    if (!cellTitle_) return;
    constexpr double kGap = 8;
    double right = cellTitle_->superview() ? cellTitle_->superview()->bounds().maxX() : 0;
    // Hidden or missing views take no room. Frames are compared directly, so the views must share
    // the title's superview.
    auto limit = [&](const std::shared_ptr<ui::View>& view, double left) {
        if (view && !view->isHidden()) right = std::min(right, left - kGap);
    };
    limit(cellSwitch_, cellSwitch_ ? cellSwitch_->frame().minX() : 0);
    limit(accsesoryImage_, accsesoryImage_ ? accsesoryImage_->frame().minX() : 0);
    // The subtitle counts from where its right-aligned text begins: with maxX 280 and text 60
    // wide, the edge becomes 280 - 60 - 8 = 212.
    if (cellSubTitle_ && !cellSubTitle_->text().empty())
        limit(cellSubTitle_, cellSubTitle_->frame().maxX() -
                                 gfx::measure(cellSubTitle_->text(), cellSubTitle_->font()).width);
    auto frame = cellTitle_->frame();
    // With that edge and a title at x 15 the width is 197; it never goes below zero.
    frame.size.width = std::max(0.0, right - frame.x());
    cellTitle_->setFrame(frame);
    cellTitle_->setNumberOfLines(2);
}
