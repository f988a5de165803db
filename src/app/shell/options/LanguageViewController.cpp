/*
 * Runs the language list from load to choice. Loading fills the row names from Model, hands the
 * table its data source, delegate and row maker, then reloads; makeCell styles a fresh row once,
 * while cellForRowAtIndexPath sets the name and check mark each time a row is shown. A tap stores
 * the new key before it notifies anyone, so that observers find it in place. Row numbers index
 * both the name list and Model's language list, so the two must keep the same order.
 */
#include "app/shell/options/LanguageViewController.h"

#include "app/core/AppSettings.h"
#include "app/core/DXQVCManager.h"
#include "app/core/DXULocalizationManager.h"
#include "app/core/Model.h"
#include "app/look/UIColorCustomColor.h"
#include "app/look/UIFontMyFont.h"
#include "app/look/UIImageDesignImage.h"
#include "app/shell/options/ChangeLangCell.h"
#include "app/shell/options/OptionsLook.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Text.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "qv/QVLocalization.h"

void LanguageViewController::bindOutlets(ui::OutletBinder& binder) {
    binder.outlet("tableView", tableView_);
}

void LanguageViewController::setLocalizedTitle() {
    setTitle(base::text::capitalized(
        DXULocalizationManager::shared()->localizedStringForKey(kTitleKey)));
}

// Rebuilds the names from scratch, so a second call leaves no duplicates. viewDidLoad calls it
// before the table's first reload, which needs the rows in place.
void LanguageViewController::languageChangeNotification() {
    tableData_.clear();
    for (const auto& language : Model::availableLanguages())
        tableData_.push_back(language.displayName);
    setLocalizedTitle();
}

void LanguageViewController::topViewWilDidBackCustom() {
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void LanguageViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    languageChangeNotification();
    OptionsLook::setUpTable(*tableView_,
                            std::dynamic_pointer_cast<LanguageViewController>(shared_from_this()),
                            kCellIdentifier, &LanguageViewController::makeCell);
    tableView_->reloadData();
}

std::shared_ptr<ui::TableViewCell> LanguageViewController::makeCell() const {
    // The class must be registered before the layout loads, so that the loader can create the cell
    // by its name. loadCell may hand back a plain cell, which is returned without styling.
    ChangeLangCell::registerClass();
    auto cell = OptionsLook::loadCell(cellNibName());
    auto row = std::dynamic_pointer_cast<ChangeLangCell>(cell);
    if (!row) return cell;
    row->setSelectionStyle(ui::TableViewCell::SelectionStyle::Default);
    OptionsLook::addSelectedBackground(*row);
    row->cellTitle()->setTextAlignment(gfx::TextAlignment::Left);
    row->cellTitle()->setUserInteractionEnabled(true);  // a finger on the text lands on the row
    row->cellTitle()->setTextColor(UIColorCustomColor::textLikeBlackColor());
    if (auto font = UIFontMyFont::HelveticaNeueLight(ui::Device::current().isPad() ? 18 : 17))
        row->cellTitle()->setFont(*font);
    OptionsLook::addSeparator(*row, row->cellTitle()->frame().origin.x);
    return row;
}

int LanguageViewController::numberOfRowsInSection(ui::TableView&, int) {
    return int(tableData_.size());
}

std::shared_ptr<ui::TableViewCell> LanguageViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& ip) {
    auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier, ip);
    auto row = std::dynamic_pointer_cast<ChangeLangCell>(cell);
    if (!row || ip.row < 0 || std::size_t(ip.row) >= tableData_.size()) return cell;
    // Reused cells keep their last image, so the mark is cleared before the one matching row gets
    // it back.
    row->cellArrowImage()->setImage(nullptr);
    const auto& name = tableData_[std::size_t(ip.row)];
    row->cellTitle()->setText(name);
    if (Model::instance()->localizationLanguage() == name)
        row->cellArrowImage()->setImage(UIImageDesignImage::pngImageNamed(kCheckImage));
    return row;
}

void LanguageViewController::didSelectRowAtIndexPath(ui::TableView& table,
                                                     const ui::IndexPath& ip) {
    const auto& languages = Model::availableLanguages();
    if (ip.row < 0 || std::size_t(ip.row) >= languages.size()) return;
    const auto& key = languages[std::size_t(ip.row)].key;
    // Choosing the current language stops here: nothing is stored, posted or sent to the server.
    if (AppSettings::currentLanguage() == key) return;
    AppSettings::setCurrentLanguage(key);
    auto& center = base::NotificationCenter::defaultCenter();
    center.post(kDXLanguageChangedNotification);
    // The code is read after the key is stored and the first notification has gone out; both the
    // social library and the CRM calls below use this one value.
    const std::string code = Model::instance()->localizatedDownloadedLink();
    // The code travels in the user info, as the language override sends it.
    center.post(DeviceLanguageChangedNotification, nullptr,
                base::Value::dictionary({{kDeviceLanguageChangedLanguageKey, code}}));
    // The settings request carries the CRM user's language: set it first.
    auto manager = DXQVCManager::defaultManager();
    manager->updateUserLanguage(code);
    manager->updateSettingsWithCompletion();
    // This screen doesn't observe the notification, so it renews its own title. The names stay as
    // they are, each being in its own language, and the reload moves the check mark.
    setLocalizedTitle();
    table.reloadData();
}

LanguageViewController_iPhone::LanguageViewController_iPhone(const std::string& nibName)
    : LanguageViewController(
          ui::Device::current().layoutName(nibName, ui::Device::TabletLayout::Tall)) {}

std::shared_ptr<LanguageViewController_iPhone> LanguageViewController_iPhone::create(
    const std::string& nibName) {
    return std::make_shared<LanguageViewController_iPhone>(nibName);
}

std::shared_ptr<LanguageViewController_iPad> LanguageViewController_iPad::create(
    const std::string& nibName) {
    return std::make_shared<LanguageViewController_iPad>(nibName);
}
