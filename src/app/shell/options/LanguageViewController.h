#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/look/BaseViewController.h"
#include "platform/ui/TableView.h"

// The language screen: the six languages by their own names, the current one checked. A choice
// stores the language, tells the application (which relocalizes and rebuilds its database) and
// the social library, then gives the CRM server the new language before asking for settings.
class LanguageViewController : public BaseViewController,
                               public ui::TableViewDataSource,
                               public ui::TableViewDelegate {
  public:
    static constexpr const char* kCellIdentifier = "ChangeLangCell";
    static constexpr const char* kTitleKey = "txt_popupLanguage";
    static constexpr const char* kCheckImage = "check";

    using BaseViewController::BaseViewController;
    std::string className() const override { return "LanguageViewController"; }

    void bindOutlets(ui::OutletBinder& binder) override;
    void viewDidLoad() override;
    virtual std::string cellNibName() const { return {}; }
    // Leaves the screen (pops it, animated).
    void topViewWilDidBackCustom();
    // The title and the rows again, without a reload; nothing observes it.
    void languageChangeNotification();

    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                             const ui::IndexPath&) override;
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override {
        return 60;
    }

    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    const std::vector<std::string>& tableData() const { return tableData_; }

  private:
    void setLocalizedTitle();
    std::shared_ptr<ui::TableViewCell> makeCell() const;

    std::shared_ptr<ui::TableView> tableView_;
    std::vector<std::string> tableData_;
};

class LanguageViewController_iPhone : public LanguageViewController {
  public:
    static constexpr const char* kLayoutName = "LanguageViewController_iPhone";
    explicit LanguageViewController_iPhone(const std::string& nibName);
    static std::shared_ptr<LanguageViewController_iPhone> create(
        const std::string& nibName = kLayoutName);
    std::string className() const override { return "LanguageViewController_iPhone"; }
    std::string cellNibName() const override { return "ChangeLangCell_iPhone"; }
};

class LanguageViewController_iPad : public LanguageViewController {
  public:
    static constexpr const char* kLayoutName = "LanguageViewController_iPad";
    using LanguageViewController::LanguageViewController;
    static std::shared_ptr<LanguageViewController_iPad> create(
        const std::string& nibName = kLayoutName);
    std::string className() const override { return "LanguageViewController_iPad"; }
    std::string cellNibName() const override { return "ChangeLangCell_iPad"; }
};
