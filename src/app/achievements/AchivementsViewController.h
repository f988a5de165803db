#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/achievements/AchivementManager.h"
#include "app/achievements/NewAchivementViewController.h"
#include "app/look/BaseViewController.h"
#include "platform/ui/TableView.h"

namespace gfx {
class Color;
}
namespace ui {
class SlideOutViewController;
}

// The achievements list: one section per kind with a "reached/all" header in the kind's colour,
// a row per item with its progress bar or badge. A reached row opens the completed-achievement
// popup. The side menu makes a device subclass each time it opens the list; the data is read
// once, when the view loads.
class AchivementsViewController : public BaseViewController,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate,
                                  public NewAchivementViewControllerDelegate {
  public:
    static constexpr const char* kIPhoneNibName = "AchivementsViewController_iPhone";
    static constexpr const char* kIPadNibName = "AchivementsViewController_iPad";
    static constexpr const char* kCellIdentifier = "AchivementCell";
    static constexpr const char* kTitleKey = "txt_main_results";
    static constexpr const char* kInProgressKey = "txt_inProgress";
    static constexpr const char* kScreenName = "achievements";
    static constexpr unsigned kDXCRMPageViewEventId = 100;
    static constexpr double kHeaderHeight = 36;
    static constexpr double kRowHeight = 70;

    using BaseViewController::BaseViewController;
    std::string className() const override { return "AchivementsViewController"; }

    void bindOutlets(ui::OutletBinder& binder) override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    // The list is the root of its stack: going back leaves it in place.
    void leftButtonPressed(const std::shared_ptr<ui::Button>& sender) override;

    // Table.
    int numberOfSectionsInTableView(ui::TableView&) override;
    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                             const ui::IndexPath&) override;
    std::optional<double> heightForHeaderInSection(ui::TableView&, int) override {
        return kHeaderHeight;
    }
    std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override {
        return kRowHeight;
    }
    std::shared_ptr<ui::View> viewForHeaderInSection(ui::TableView&, int section) override;
    ui::TableViewEditingStyle editingStyleForRowAtIndexPath(ui::TableView&,
                                                            const ui::IndexPath&) override {
        return ui::TableViewEditingStyle::None;
    }
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

    // Orange days, green cycled, blue timed, black for another kind.
    static gfx::Color sectionColor(int sectionType);
    // The row layout of the device; none in the shared class.
    virtual std::string cellNibName() const { return {}; }
    // Opens the popup of the device for a reached item; nothing in the shared class.
    virtual void showCompleteAchivement(const AchivementDO&) {}
    // NewAchivementViewControllerDelegate: the popup closes itself.
    void newAchivementViewControllerDidClose() override {}

    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    const AchivementManager::SectionsByIndex& tableSections() const { return tableSections_; }
    const AchivementManager::AchivementsByIndex& tableAchivements() const {
        return tableAchivements_;
    }

  protected:
    // Shows the popup over this screen, as its delegate.
    void presentPopup(const std::shared_ptr<NewAchivementViewController>& popup);

  private:
    std::shared_ptr<ui::SlideOutViewController> revealViewController() const;
    void setupMenuControl();
    const std::vector<AchivementDO>* itemsOfSection(int section) const;

    AchivementManager::SectionsByIndex tableSections_;
    AchivementManager::AchivementsByIndex tableAchivements_;
    std::shared_ptr<ui::TableView> tableView_;
};

// The phone's list: its layout takes "_5" on a phone 568 points tall and "_4" otherwise.
class AchivementsViewController_iPhone : public AchivementsViewController {
  public:
    static std::shared_ptr<AchivementsViewController_iPhone> create(const std::string& nibName);
    explicit AchivementsViewController_iPhone(const std::string& nibName);
    std::string className() const override { return "AchivementsViewController_iPhone"; }
    std::string cellNibName() const override { return "AchivementCell_iPhone"; }
    void showCompleteAchivement(const AchivementDO& achivement) override;
};

// The tablet's list.
class AchivementsViewController_iPad : public AchivementsViewController {
  public:
    static std::shared_ptr<AchivementsViewController_iPad> create(const std::string& nibName);
    explicit AchivementsViewController_iPad(const std::string& nibName);
    std::string className() const override { return "AchivementsViewController_iPad"; }
    std::string cellNibName() const override { return "AchivementCell_iPad"; }
    void showCompleteAchivement(const AchivementDO& achivement) override;
};
