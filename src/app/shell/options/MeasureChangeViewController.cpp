/*
 * Runs a two-row choice between metric and imperial. viewDidLoad fetches both localized names into
 * tableData_, row 0 metric and row 1 imperial, then sets up the table and reloads it; makeCell
 * styles a row once and cellForRowAtIndexPath fills it. didSelectRowAtIndexPath relies on that
 * same order when it turns the row number into the stored flag, then posts the notification and
 * reloads so that the check mark is worked out again.
 */
#include "app/shell/options/MeasureChangeViewController.h"

#include "app/core/AppSettings.h"
#include "app/core/Localization.h"
#include "app/core/Model.h"
#include "app/look/UIColorCustomColor.h"
#include "app/look/UIFontMyFont.h"
#include "app/shell/options/ChangeLangCell.h"
#include "app/shell/options/OptionsLook.h"
#include "platform/base/NotificationCenter.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

void MeasureChangeViewController::bindOutlets(ui::OutletBinder& binder) {
    binder.outlet("tableView", tableView_);
}

void MeasureChangeViewController::topViewWilDidBackCustom() {
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void MeasureChangeViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    // The names are fetched once, on load, and a later reload shows the same strings.
    auto* texts = Localization::instance().get();
    tableData_ = {texts->stringWithKey(kMetricKey), texts->stringWithKey(kImperialKey)};
    OptionsLook::setUpTable(
        *tableView_, std::dynamic_pointer_cast<MeasureChangeViewController>(shared_from_this()),
        kCellIdentifier, &MeasureChangeViewController::makeCell);
    tableView_->reloadData();
}

std::shared_ptr<ui::TableViewCell> MeasureChangeViewController::makeCell() const {
    ChangeLangCell::registerClass();
    auto cell = OptionsLook::loadCell(cellNibName());
    auto row = std::dynamic_pointer_cast<ChangeLangCell>(cell);
    if (!row) return cell;
    // No highlight is shown on this screen, so the row gets no selected background; the check mark
    // alone shows the choice.
    row->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
    row->cellTitle()->setTextAlignment(gfx::TextAlignment::Left);
    row->cellTitle()->setUserInteractionEnabled(true);  // a finger on the text lands on the row
    row->cellTitle()->setTextColor(UIColorCustomColor::textLikeBlackColor());
    if (auto font = UIFontMyFont::HelveticaNeue(ui::Device::current().isPad() ? 16 : 17))
        row->cellTitle()->setFont(*font);
    // A left edge of 0 draws the line across the full width of the row.
    OptionsLook::addSeparator(*row, 0);
    return row;
}

int MeasureChangeViewController::numberOfRowsInSection(ui::TableView&, int) {
    return int(tableData_.size());
}

std::shared_ptr<ui::TableViewCell> MeasureChangeViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& ip) {
    auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier, ip);
    auto row = std::dynamic_pointer_cast<ChangeLangCell>(cell);
    if (!row || ip.row < 0 || std::size_t(ip.row) >= tableData_.size()) return cell;
    // Clears what a reused cell may still show from another row.
    row->cellArrowImage()->setImage(nullptr);
    const auto& text = tableData_[std::size_t(ip.row)];
    row->cellTitle()->setText(text);
    // The mark is found by comparing texts, so Model must return the very string that was loaded
    // for the row; a different wording would leave both rows unchecked.
    if (text == Model::instance()->localizatedMeasurement())
        row->cellArrowImage()->setImage(gfx::Image::named(kCheckImage));
    return row;
}

void MeasureChangeViewController::didSelectRowAtIndexPath(ui::TableView& table,
                                                          const ui::IndexPath& ip) {
    if (ip.row != 0 && ip.row != 1) return;
    // Row 0 stores true and row 1 stores false; the value is stored before the post so that
    // observers read the new system.
    AppSettings::setUseMetricSystem(ip.row == 0);
    base::NotificationCenter::defaultCenter().post(kMeasureChangeNotification);
    table.reloadData();
}

MeasureChangeViewController_iPhone::MeasureChangeViewController_iPhone(const std::string& nibName)
    : MeasureChangeViewController(
          ui::Device::current().layoutName(nibName, ui::Device::TabletLayout::Tall)) {}

std::shared_ptr<MeasureChangeViewController_iPhone> MeasureChangeViewController_iPhone::create(
    const std::string& nibName) {
    return std::make_shared<MeasureChangeViewController_iPhone>(nibName);
}

std::shared_ptr<MeasureChangeViewController_iPad> MeasureChangeViewController_iPad::create(
    const std::string& nibName) {
    return std::make_shared<MeasureChangeViewController_iPad>(nibName);
}
