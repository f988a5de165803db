/*
 * Fills a table row from an application setting: icon, name and state button. Rows are recycled,
 * so configureCell() resets what the previous application left and ties the late icon to the
 * setting it was asked for. The button width is measured once, on the first cell configured, and
 * then shared by the rest. The cell holds both its setting and its delegate weakly, so the list
 * must keep the settings alive.
 */
#include "app/shell/menu/DXOtherAppsItemCell.h"

#include <mutex>
#include <optional>

#include "crm/client/QVCAppSetting.h"
#include "platform/base/Once.h"
#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewRegistry.h"

namespace {
// Empty until measured, which keeps "not yet known" apart from any real width.
std::optional<double>& sharedButtonWidth() {
    static std::optional<double> width;
    return width;
}
}  // namespace

void DXOtherAppsItemCell::registerClass() {
    static base::Once registered;
    registered([] { ui::ViewRegistry::registerClass<DXOtherAppsItemCell>(kClassName); });
}

void DXOtherAppsItemCell::bindOutlets(ui::OutletBinder& b) {
    b.outlet("appIconImageView", appIconImageView_);
    b.outlet("appNameLabel", appNameLabel_);
    b.outlet("actionButton", actionButton_);
}

double DXOtherAppsItemCell::calculateWidthButton() {
    auto& width = sharedButtonWidth();
    if (width) return *width;
    std::string longest;
    std::size_t longestLength = 0;
    for (const auto& title : QVCAppSetting::possibleTitlesList()) {
        const std::size_t length = base::text::utf16Length(title);
        // Strictly greater, so the first of several equally long titles is the one measured.
        if (length > longestLength) {
            longest = title;
            longestLength = length;
        }
    }
    double textWidth = 0;
    // This cell's own button serves as the ruler and is left without a title afterwards. A text 60
    // wide gives 60 + 2 * 10 = 80.
    if (actionButton_) {
        actionButton_->setTitle(longest);
        textWidth = actionButton_->sizeThatFits({0, 0}).width;
        actionButton_->setTitle(std::nullopt);
    }
    width = textWidth + 2.0 * buttonTextPadding_;
    return *width;
}

void DXOtherAppsItemCell::configureCell(const std::shared_ptr<QVCAppSetting>& setting) {
    // Measured before the button gets its real title, because measuring overwrites the title.
    const double buttonWidth = calculateWidthButton();
    appSetting_ = setting;
    if (!setting) return;
    // A finger on the name lands on the row.
    if (appNameLabel_) appNameLabel_->setUserInteractionEnabled(true);
    // Without this a recycled row would show the previous application's icon until the new one
    // arrives.
    if (appIconImageView_) appIconImageView_->setImage(nullptr);
    std::weak_ptr<QVCAppSetting> weakSetting = setting;
    setting->getIconWithCompletion(base::bindWeak(
        this, [weakSetting](DXOtherAppsItemCell& cell, const std::optional<std::string>& path) {
            auto shown = weakSetting.lock();
            // By now the row may show another application; an icon that was asked for the earlier
            // one is dropped.
            if (!shown || cell.appSetting() != shown || !cell.appIconImageView_) return;
            cell.appIconImageView_->setImage(path && !path->empty() ? gfx::Image::fromFile(*path)
                                                                    : nullptr);
        }));
    if (appNameLabel_) appNameLabel_->setText(setting->title().value_or(""));
    if (actionButton_) {
        // Kept at the right edge with the shared width.
        auto frame = actionButton_->frame();
        // Uses the old width, so it must precede the next assignment. A button at x = 200, 60
        // wide, ends at 260; at width 80 it moves to 180. Configuring again leaves it there.
        frame.origin.x = frame.origin.x + frame.size.width - buttonWidth;
        frame.size.width = buttonWidth;
        actionButton_->setFrame(frame);
        actionButton_->setTitle(setting->buttonTitle());
        const auto color = setting->buttonColor();
        actionButton_->setTitleColor(color);
        if (color) actionButton_->setBorderColor(*color);
        // One physical pixel: 0.5 points at scale 2.
        actionButton_->setBorderWidth(1.0 / ui::Device::current().scale());
        actionButton_->setUserInteractionEnabled(false);
    }
    setSelectionStyle(SelectionStyle::None);
}

void DXOtherAppsItemCell::cellButtonDidTap() {
    auto setting = appSetting_.lock();
    if (auto d = delegate_.lock(); d && setting) d->didTapCellButtonWothSetting(setting);
}
