/*
 * Declares a table screen that is its own data source and delegate, with a phone and a tablet
 * variant. The base holds the table, the two row texts and the selection logic; the variants
 * differ in the screen layout and the cell layout they name. makeCell is private and reaches the
 * table as a row maker, so rows are created on the table's demand.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/look/BaseViewController.h"
#include "platform/ui/TableView.h"

// The measure-system screen: metric or imperial, the stored one checked. A choice stores it and
// posts "MeasureChangeNotification", also when it was already chosen. No screen opens it; the
// screen link corvana://app/open/measure does.
class MeasureChangeViewController : public BaseViewController,
                                    public ui::TableViewDataSource,
                                    public ui::TableViewDelegate {
  public:
    // The table registers its row maker and asks for rows under this one identifier, so both uses
    // must match.
    static constexpr const char* kCellIdentifier = "ChangeLangCell";
    static constexpr const char* kMetricKey = "txt_metric";
    static constexpr const char* kImperialKey = "txt_imperial";
    // The full file name, with scale suffix and extension, as it is passed to gfx::Image::named.
    static constexpr const char* kCheckImage = "3_0_TrainingSettings_2_check@2x.png";
    static constexpr const char* kMeasureChangeNotification = "MeasureChangeNotification";

    using BaseViewController::BaseViewController;
    std::string className() const override { return "MeasureChangeViewController"; }

    void bindOutlets(ui::OutletBinder& binder) override;
    void viewDidLoad() override;
    // makeCell loads the row from the layout this names; the phone and tablet variants each supply
    // theirs.
    virtual std::string cellNibName() const { return {}; }
    // Leaves the screen (pops it, animated).
    void topViewWilDidBackCustom();

    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                             const ui::IndexPath&) override;
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override {
        return 50;
    }

    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    const std::vector<std::string>& tableData() const { return tableData_; }

  private:
    std::shared_ptr<ui::TableViewCell> makeCell() const;

    std::shared_ptr<ui::TableView> tableView_;
    // Row 0 is the metric name, row 1 the imperial one; empty until viewDidLoad fills it.
    std::vector<std::string> tableData_;
};

class MeasureChangeViewController_iPhone : public MeasureChangeViewController {
  public:
    static constexpr const char* kLayoutName = "MeasureChangeViewController_iPhone";
    // Takes the base layout name and resolves it for the current screen; the tablet variant
    // inherits the plain constructor and uses its name unchanged.
    explicit MeasureChangeViewController_iPhone(const std::string& nibName);
    static std::shared_ptr<MeasureChangeViewController_iPhone> create(
        const std::string& nibName = kLayoutName);
    std::string className() const override { return "MeasureChangeViewController_iPhone"; }
    std::string cellNibName() const override { return "ChangeLangCell_iPhone"; }
};

class MeasureChangeViewController_iPad : public MeasureChangeViewController {
  public:
    static constexpr const char* kLayoutName = "MeasureChangeViewController_iPad";
    using MeasureChangeViewController::MeasureChangeViewController;
    static std::shared_ptr<MeasureChangeViewController_iPad> create(
        const std::string& nibName = kLayoutName);
    std::string className() const override { return "MeasureChangeViewController_iPad"; }
    std::string cellNibName() const override { return "ChangeLangCell_iPad"; }
};
