/*
 * Builds a fixed list of pictures, an introduction and numbered steps, and sizes each row to its
 * content. The cell and height callbacks both sort a row through pictureOfRow and stepOfRow and
 * measure text with heightForText, so a change to one callback usually needs the same change in
 * the other. The measurements depend on width_ and margin_, so the size is taken before the table
 * is made, and a new width during layout reloads the rows.
 */
#include "app/workouts/AirPlaySupportViewController.h"

#include <cmath>

#include "app/core/DXQVCManager.h"
#include "app/core/DXULocalizationManager.h"
#include "app/core/Localization.h"
#include "app/look/UIColorCustomColor.h"
#include "app/look/UIFontMyFont.h"
#include "app/look/UIImageDesignImage.h"
#include "platform/base/Format.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

namespace {

// A text view keeps 8 points above and below its text.
constexpr double kTextViewVerticalInsets = 16;

std::shared_ptr<gfx::Image> devicePicture(const char* name) {
    return ui::Device::current().isPad() ? UIImageDesignImage::iPadImageNamed(name)
                                         : UIImageDesignImage::iPhoneImageNamed(name);
}

// Used both to measure text and to draw the steps, so their line breaks agree. The fallback keeps
// the same size when the named font is not available.
gfx::Font lightFont() {
    return UIFontMyFont::HelveticaNeueLight(AirPlaySupportViewController::kTextFontSize)
        .value_or(gfx::Font::systemFont(AirPlaySupportViewController::kTextFontSize));
}

}  // namespace

AirPlaySupportViewController::AirPlaySupportViewController() : BaseViewController() {
    margin_ = ui::Device::current().isPad() ? 250 : 25;
}

void AirPlaySupportViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    // Must come before the table is made: width_ and height_ start at 0 and would give it an empty
    // frame.
    takeSize();
    setTitle(DXULocalizationManager::shared()->localizedStringForKey(kTitleKey));

    instructionsTable_ = std::make_shared<ui::TableView>(
        gfx::Rect{0, 0, static_cast<double>(width_), static_cast<double>(height_)});
    // The list fills the screen's area below the bar, whatever its size or orientation.
    instructionsTable_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth |
                                            ui::Autoresizing::FlexibleHeight);
    // Needs the controller to be owned by a shared_ptr already, so this cannot move to the
    // constructor.
    auto self = base::sharedFrom(this);
    instructionsTable_->setDataSource(self);
    instructionsTable_->setDelegate(self);
    instructionsTable_->setSeparatorColor(gfx::Color::clear());
    instructionsTable_->setBackgroundColor(UIColorCustomColor::colorWith8BitRed(253, 113, 102, 1));
    view()->addSubview(instructionsTable_);

    DXQVCManager::defaultManager()->trackEvent(kPageViewEventId, std::nullopt,
                                               {{"title", "AirPlaySupport"}});
}

void AirPlaySupportViewController::viewWillLayoutSubviews() {
    BaseViewController::viewWillLayoutSubviews();
    // Read before takeSize overwrites width_, or the comparison below would find no change and the
    // texts would keep their old line breaks. A change of height alone does not reload.
    std::uint64_t before = width_;
    takeSize();
    // The texts are laid out for the width: a new one lays them out again.
    if (instructionsTable_ && width_ != before) instructionsTable_->reloadData();
}

void AirPlaySupportViewController::takeSize() {
    // The view's bounds are those of the orientation shown, on every device.
    gfx::Rect bounds = view()->bounds();
    // The casts drop fractions: 375.5 becomes 375, so text is not measured wider than the view.
    height_ = static_cast<std::uint64_t>(bounds.height());
    width_ = static_cast<std::uint64_t>(bounds.width());
}

std::string AirPlaySupportViewController::instructionText(int n) {
    return Localization::instance()->stringWithKey(kInstructionKeyPrefix + std::to_string(n));
}

double AirPlaySupportViewController::heightForText(const std::string& text, double extra) const {
    // Width 320 with margin 25 and extra 25 leaves 320 - 50 - 25 = 245 points. Width 768 with
    // margin 250 leaves 768 - 500 - 25 = 243. The 2000 is the height offered for the fit, not the
    // result.
    ui::Label measure(gfx::Rect{0, 0, static_cast<double>(width_) - 2.0 * margin_ - extra, 2000});
    // Zero lifts the limit on lines. With a limit of one, a long text would be measured as a
    // single line.
    measure.setNumberOfLines(0);
    measure.setLineBreakMode(gfx::LineBreakMode::WordWrap);
    measure.setFont(lightFont());
    measure.setText(text);
    gfx::Size fits = measure.sizeThatFits(measure.frame().size);
    return fits.height + kTextViewVerticalInsets;
}

// Rows 2, 3 and 4 hold steps 1, 2 and 3. Row 5 is a picture, so row 6 holds step 4. The 0 for
// other rows would select the introduction's text, so callers deal with pictures and row 1 first.
int AirPlaySupportViewController::stepOfRow(int row) {
    if (row >= 2 && row <= 4) return row - 1;
    if (row == 6) return row - 2;
    return 0;
}

// Null marks a text row. Moving or adding a picture also means changing stepOfRow and kRowCount.
const char* AirPlaySupportViewController::pictureOfRow(int row) {
    switch (row) {
        case 0:
            return "airPlay1";
        case 5:
            return "airPlay2";
        case 7:
            return "airPlay3";
        default:
            return nullptr;
    }
}

void AirPlaySupportViewController::configureInstructionCell(
    const std::shared_ptr<ui::TableViewCell>& cell, int index) const {
    // Converted to double before subtracting, because width_ is unsigned and a difference below
    // zero would wrap to a huge number.
    const double m = static_cast<double>(margin_);
    const double w = static_cast<double>(width_);
    auto number =
        std::make_shared<ui::Label>(gfx::Rect{m, 0, kNumberWidth, cell->frame().height()});
    number->setTextColor(UIColorCustomColor::textRedColor());
    number->setTextAlignment(gfx::TextAlignment::Right);
    number->setText(base::text::format("%d.", index));
    number->sizeToFit();
    cell->addSubview(number);

    std::string text = instructionText(index);
    // The extra kNumberWidth matches the width taken off the label's frame below, so the text
    // wraps as it was measured.
    double h = heightForText(text, kNumberWidth);
    auto label =
        std::make_shared<ui::Label>(gfx::Rect{m + kNumberWidth, 0, w - 2 * m - kNumberWidth, h});
    label->setLineBreakMode(gfx::LineBreakMode::WordWrap);
    label->setFont(lightFont());
    label->setNumberOfLines(0);
    label->setText(text);
    // Shrinks the label to its text, since h also includes the 16 points of insets.
    label->sizeToFit();
    cell->addSubview(label);
}

int AirPlaySupportViewController::numberOfRowsInSection(ui::TableView&, int) {
    return kRowCount;
}

std::shared_ptr<ui::TableViewCell> AirPlaySupportViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& ip) {
    auto cell = table.dequeueReusableCellWithIdentifier("Cell");
    if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::Default);
    cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);

    if (const char* picture = pictureOfRow(ip.row)) {
        auto image = std::make_shared<ui::ImageView>(devicePicture(picture));
        image->setFrame({0, 0, image->frame().width(), image->frame().height()});
        cell->addSubview(image);
        cell->setFrame(image->frame());
        return cell;
    }
    // The introduction has no number beside it, so nothing extra is taken off: width 320 with
    // margin 25 leaves 270 points.
    if (ip.row == 1) {
        const double m = static_cast<double>(margin_);
        std::string text = instructionText(0);
        auto label = std::make_shared<ui::Label>(
            gfx::Rect{m, 0, static_cast<double>(width_) - 2 * m, heightForText(text, 0)});
        label->setFont(UIFontMyFont::HelveticaNeue(kTextFontSize)
                           .value_or(gfx::Font::systemFont(kTextFontSize)));
        label->setLineBreakMode(gfx::LineBreakMode::WordWrap);
        label->setNumberOfLines(0);
        label->setText(text);
        cell->addSubview(label);
        return cell;
    }
    // Only rows 2, 3, 4 and 6 get here, so the step is 1 to 4.
    configureInstructionCell(cell, stepOfRow(ip.row));
    return cell;
}

std::optional<double> AirPlaySupportViewController::heightForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& ip) {
    if (const char* picture = pictureOfRow(ip.row)) {
        auto image = devicePicture(picture);
        // A picture that cannot be found gives a row of height 0.
        return image ? image->size().height : 0.0;
    }
    if (ip.row == 1) return heightForText(instructionText(0), 0);
    // Measured at the width of the step's text, beside its number: at W - 3m a tablet's rows
    // would be measured 18 points wide and stand screens tall.
    return heightForText(instructionText(stepOfRow(ip.row)), kNumberWidth);
}
