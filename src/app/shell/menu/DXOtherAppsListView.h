#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "app/shell/menu/DXOtherAppsItemCell.h"
#include "platform/base/Subscription.h"
#include "platform/gfx/Color.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"

class QVCAppSetting;
namespace ui {
class Label;
}

// The maker's other applications under a header, for the side menu's foot: on sale first, then
// installed, then to download, then to buy. A row opens the application when it is installed,
// else its store page through the CRM URL handler (only when online).
class DXOtherAppsListView : public ui::View,
                            public ui::TableViewDataSource,
                            public ui::TableViewDelegate,
                            public DXOtherAppsItemCellDelegate {
  public:
    static constexpr double kRowHeight = 50;
    static constexpr unsigned kCrossPromoEventId = 19;
    static constexpr const char* kHeaderTextKey = "_loc:Nevoria Apps";

    // Observes the language and the CRM settings; the rows follow them.
    static std::shared_ptr<DXOtherAppsListView> create(gfx::Rect frame);
    // Observes nothing.
    static std::shared_ptr<DXOtherAppsListView> create();

    void configureView();
    // The rows from the CRM manager's apps, grouped by state (3, 0, 1, 2); the table reloads.
    void refreshAppsList();
    // Rows × row height, plus the header while there are rows.
    double appsTableHeight() const;
    void performOpenAction(const std::shared_ptr<QVCAppSetting>& setting);

    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                             const ui::IndexPath&) override;
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void didTapCellButtonWothSetting(const std::shared_ptr<QVCAppSetting>& setting) override;
    void applicationLanguageChanged();
    void crmSettingsUpdated();

    const std::shared_ptr<ui::TableView>& appsTableView() const { return appsTableView_; }
    const std::vector<std::shared_ptr<QVCAppSetting>>& appsArray() const { return appsArray_; }
    void setBgColor(std::optional<gfx::Color> c) { bgColor_ = c; }

    explicit DXOtherAppsListView(gfx::Rect frame) : ui::View(frame) {}

  private:
    void observe();

    std::shared_ptr<ui::TableView> appsTableView_;
    std::shared_ptr<ui::Label> headerLabel_;
    std::vector<std::shared_ptr<QVCAppSetting>> appsArray_;
    std::optional<gfx::Color> bgColor_;

    base::Subscription languageObserver_;
    base::Subscription settingsObserver_;
};
