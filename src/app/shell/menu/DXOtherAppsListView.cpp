/*
 * Shows the other applications in a table that does not scroll, grouped by state under a localized
 * header. refreshAppsList() copies the applications from the CRM manager into appsArray_, which
 * the row, height and selection code then reads. A view created with a frame also listens for
 * language and settings changes: the first redraws the texts and asks the CRM for new settings,
 * the second rebuilds the list. Row taps and the cell's button callback both end in
 * performOpenAction().
 */
#include "app/shell/menu/DXOtherAppsListView.h"

#include "app/core/AppSettings.h"
#include "app/core/DXEventTracker.h"
#include "app/core/DXQVCManager.h"
#include "app/core/Localization.h"
#include "app/core/Model.h"
#include "crm/client/QVCAppSetting.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/ThreadCheck.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Device.h"
#include "platform/ui/Label.h"

namespace {

struct HeaderLook {
    double height;
    double labelHeight;
    double fontSize;
};

// Header height, label height and font size, larger on a tablet. The header height also counts in
// appsTableHeight().
HeaderLook headerLook() {
    if (ui::Device::current().isPad()) return {40, 30, 14};
    return {30, 20, 12};
}

std::string headerText() {
    return Localization::instance()->stringWithKey(DXOtherAppsListView::kHeaderTextKey);
}

}  // namespace

// Setup runs here and not in the constructor because it needs shared_from_this(), which works only
// once a shared_ptr owns the view.
std::shared_ptr<DXOtherAppsListView> DXOtherAppsListView::create(gfx::Rect frame) {
    auto view = std::make_shared<DXOtherAppsListView>(frame);
    view->observe();
    view->configureView();
    return view;
}

// Does not call observe(), so a view made this way follows neither language nor settings
// notifications by itself.
std::shared_ptr<DXOtherAppsListView> DXOtherAppsListView::create() {
    auto view = std::make_shared<DXOtherAppsListView>(gfx::Rect{});
    view->configureView();
    return view;
}

// The callbacks are bound weakly, so the subscriptions do not keep the view alive.
void DXOtherAppsListView::observe() {
    auto& center = base::NotificationCenter::defaultCenter();
    languageObserver_ = center.addObserver(
        kDXLanguageChangedNotification,
        base::bindWeak(this, [](DXOtherAppsListView& self) { self.applicationLanguageChanged(); }));
    settingsObserver_ = center.addObserver(
        QVCSettingsDidUpdateNotification,
        base::bindWeak(this, [](DXOtherAppsListView& self) { self.crmSettingsUpdated(); }));
}

void DXOtherAppsListView::configureView() {
    BASE_DCHECK_MAIN_THREAD();
    const double width = bounds().size.width;
    auto table = std::make_shared<ui::TableView>(bounds());
    table->setBackgroundColor(std::nullopt);
    table->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
    table->setRowHeight(kRowHeight);
    auto self = std::dynamic_pointer_cast<DXOtherAppsListView>(shared_from_this());
    table->setDataSource(self);
    table->setDelegate(self);
    table->setSeparatorColor(std::nullopt);
    table->setAllowsSelection(true);
    // The table relies on being given its full height; appsTableHeight() supplies that number.
    table->setScrollEnabled(false);

    const HeaderLook look = headerLook();
    auto header = std::make_shared<ui::View>(gfx::Rect{0, 0, width, look.height});
    auto label = std::make_shared<ui::Label>(gfx::Rect{55, 10, width - 20, look.labelHeight});
    // Falls back to the system font at the same size when the named one is not available.
    label->setFont(gfx::Font::named("HelveticaNeue-Light", look.fontSize)
                       .value_or(gfx::Font::systemFont(look.fontSize)));
    label->setText(headerText());
    label->setTextColor(gfx::Color::from8Bit(96, 101, 111));
    header->addSubview(label);
    headerLabel_ = label;
    table->setTableHeaderView(header);
    table->setTableFooterView(std::make_shared<ui::View>(gfx::Rect{0, 0, width, 0}));

    // Comes before the nib is used, since the layout file refers to the cell class by name.
    DXOtherAppsItemCell::registerClass();
    table->registerNib(DXOtherAppsItemCell::kClassName, DXOtherAppsItemCell::kClassName);
    addSubview(table);
    appsTableView_ = table;
    // Last, because it reloads through appsTableView_, which is set just above.
    refreshAppsList();
}

void DXOtherAppsListView::refreshAppsList() {
    const auto apps = DXQVCManager::defaultManager()->apps();
    // One bucket per state in display order: sale, open, download, buy. Within a bucket the
    // manager's order is kept, so A (buy), B (sale), C (open), D (sale) come out as B, D, C, A.
    std::vector<std::shared_ptr<QVCAppSetting>> groups[4];
    for (const auto& app : apps) {
        // Null entries are dropped here, so the rows can use appsArray_ without checking for them.
        if (!app) continue;
        switch (app->state()) {
            case QVCAppSetting::State::Sale:
                groups[0].push_back(app);
                break;
            case QVCAppSetting::State::Open:
                groups[1].push_back(app);
                break;
            case QVCAppSetting::State::Download:
                groups[2].push_back(app);
                break;
            case QVCAppSetting::State::Buy:
                groups[3].push_back(app);
                break;
        }
    }
    appsArray_.clear();
    for (auto& group : groups) appsArray_.insert(appsArray_.end(), group.begin(), group.end());
    if (appsTableView_) appsTableView_->reloadData();
}

double DXOtherAppsListView::appsTableHeight() const {
    const double rows = kRowHeight * double(appsArray_.size());
    // With no applications the height is 0, header included, so an empty list takes no room. Three
    // rows on a phone give 3 * kRowHeight + 30, the footer adding 0.
    if (rows <= 0 || !appsTableView_) return 0;
    double height = rows;
    if (const auto& header = appsTableView_->tableHeaderView())
        height += header->frame().size.height;
    if (const auto& footer = appsTableView_->tableFooterView())
        height += footer->frame().size.height;
    return height;
}

void DXOtherAppsListView::performOpenAction(const std::shared_ptr<QVCAppSetting>& setting) {
    if (!setting) {
        LOG_INFO("Invalid appSetting = nil");
        return;
    }
    // Tracked before the action, so a tap counts even when the connection check below stops it. An
    // application without a scheme is recorded as "shop".
    DXEventTracker::trackAction(kCrossPromoEventId, setting->scheme().value_or("shop"),
                                std::nullopt);
    switch (setting->state()) {
        case QVCAppSetting::State::Open:
            // Opening an installed application is local and skips the connection check that the
            // store page needs.
            setting->handleLocalUrl();
            return;
        case QVCAppSetting::State::Download:
        case QVCAppSetting::State::Buy:
        case QVCAppSetting::State::Sale:
            if (AppSettings::checkInternetConnection(true)) setting->handleiTunesUrl();
            return;
    }
}

int DXOtherAppsListView::numberOfRowsInSection(ui::TableView&, int) {
    return int(appsArray_.size());
}

std::shared_ptr<ui::TableViewCell> DXOtherAppsListView::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath) {
    auto cell = table.dequeueReusableCellWithIdentifier(DXOtherAppsItemCell::kClassName, indexPath);
    auto row = std::dynamic_pointer_cast<DXOtherAppsItemCell>(cell);
    // A row beyond the current list, or a cell of another class, is returned unconfigured instead
    // of reading past the end of appsArray_.
    if (!row || indexPath.row < 0 || std::size_t(indexPath.row) >= appsArray_.size()) return cell;
    row->setDelegate(std::dynamic_pointer_cast<DXOtherAppsListView>(shared_from_this()));
    // The cell keeps only a weak pointer to the setting; appsArray_ is what holds it for the row.
    row->configureCell(appsArray_[std::size_t(indexPath.row)]);
    row->setBackgroundColor(bgColor_);
    return row;
}

void DXOtherAppsListView::didSelectRowAtIndexPath(ui::TableView& table,
                                                  const ui::IndexPath& indexPath) {
    if (indexPath.row >= 0 && std::size_t(indexPath.row) < appsArray_.size())
        performOpenAction(appsArray_[std::size_t(indexPath.row)]);
    // Deselects even when the index was out of range, so the row does not stay selected and can be
    // tapped again.
    table.deselectRowAtIndexPath(indexPath, true);
}

void DXOtherAppsListView::didTapCellButtonWothSetting(
    const std::shared_ptr<QVCAppSetting>& setting) {
    performOpenAction(setting);
}

void DXOtherAppsListView::applicationLanguageChanged() {
    // The texts of the package follow at once, whether or not the CRM server answers.
    if (headerLabel_) headerLabel_->setText(headerText());
    // Reloading configures the rows again, which reads each title and button text anew from its
    // setting.
    if (appsTableView_) appsTableView_->reloadData();
    DXQVCManager::defaultManager()->updateSettingsWithCompletion();
}

// Rebuilds the list instead of only reloading the table, because an application whose state
// changed may belong to another group.
void DXOtherAppsListView::crmSettingsUpdated() {
    refreshAppsList();
}
