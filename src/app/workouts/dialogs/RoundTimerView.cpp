/*
 * Draws a round timer: a dashed ring with the time as text in its middle, both refreshed by
 * updateWithTimerValue.
 */
#include "app/workouts/dialogs/RoundTimerView.h"

#include "app/core/GeneralUtils.h"
#include "app/look/UIColorCustomColor.h"
#include "app/look/UIFontMyFont.h"
#include "app/look/WLMSpinnerView.h"
#include "platform/ui/Label.h"

namespace {
constexpr double kInset = 3;
constexpr double kWellThickness = 3;
constexpr double kFontSize = 26;
}  // namespace

RoundTimerView::RoundTimerView(gfx::Rect frame) : ui::View(frame) {
    const double w = frame.width(), h = frame.height();
    // Inset 3 on the left and right, none at the top and 6 at the bottom.
    gfx::Rect ring{kInset, 0, w - 2 * kInset, h - 2 * kInset};
    spinnerView_ = std::make_shared<WLMSpinnerView>(ring);
    spinnerView_->setColor(UIColorCustomColor::textRedColor());
    spinnerView_->setWellThickness(kWellThickness);
    spinnerView_->setBIsUseDash(true);
    spinnerView_->setProgress(1.0, false);
    addSubview(spinnerView_);

    timerLabel_ = std::make_shared<ui::Label>(ring);
    timerLabel_->setTextAlignment(gfx::TextAlignment::Center);
    timerLabel_->setTextColor(UIColorCustomColor::topViewColor());
    if (auto font = UIFontMyFont::HelveticaNeue(kFontSize)) timerLabel_->setFont(*font);
    timerLabel_->setBackgroundColor(gfx::Color::clear());
    timerLabel_->setText("");
    addSubview(timerLabel_);
}

void RoundTimerView::updateWithTimerValue(std::int64_t value, std::int64_t total) {
    // A zero total would divide by zero below, so the last text and ring stay.
    if (total == 0) return;
    timerLabel_->setText(
        GeneralUtils::timeToString(static_cast<std::uint64_t>(value < 0 ? 0 : value)));
    // Both sides become float first, as integer division would turn 45 of 60 into 0 instead of
    // 0.75.
    const float share = static_cast<float>(value) / static_cast<float>(total);
    spinnerView_->setProgress(share, true);
}
