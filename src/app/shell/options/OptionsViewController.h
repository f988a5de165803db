/*
 * Declares a table screen that is its own data source and delegate, with a shared base class and
 * one subclass each for phone and tablet. The base holds the table, a map from row number to text
 * key, and two subscriptions, and answers the table's questions about highlighting and height. The
 * subclasses supply what differs by device through virtual methods: the cell layout's name and the
 * tap action. The tablet class also listens to the slide-out container that shows it.
 */
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/look/BaseViewController.h"
#include "platform/base/Subscription.h"
#include "platform/svc/MailComposeViewController.h"
#include "platform/ui/SlideOutViewController.h"
#include "platform/ui/TableView.h"

namespace ui {
// A forward declaration is enough because this header names Switch only inside a shared_ptr. Code
// that calls its methods needs the full header.
class Switch;
}

// The options screen: language, support mail, the workout reminders switch and AirPlay. Never
// made itself: the side menu makes a device subclass as the root of a new front stack.
class OptionsViewController : public BaseViewController,
                              public ui::TableViewDataSource,
                              public ui::TableViewDelegate,
                              public svc::MailComposeViewControllerDelegate {
  public:
    static constexpr const char* kCellIdentifier = "OptionsCell";
    static constexpr const char* kLanguageKey = "txt_popupLanguage";
    static constexpr const char* kSupportKey = "txt_support";
    static constexpr const char* kRemindersKey = "txt_PushNotificationTitle";
    static constexpr const char* kAirPlayKey = "txtAirPlay";
    static constexpr const char* kTitleKey = "txt_options";
    static constexpr const char* kMailLinkErrorKey = "txt_mailLinkError";
    static constexpr const char* kMeasureChangeNotification = "MeasureChangeNotification";
    static constexpr const char* kScreenName = "setting";
    // The three places are filled in the order mailSubject() lists. Model A, version 9.1 and id 42
    // would give "Dorvex, [A], [iOS 9.1], [userId 42]".
    static constexpr const char* kMailSubjectFormat = "Dorvex, [%@], [iOS %@], [userId %@]";
    // The position is fixed here while the keys live in tableData_, so the reminders key has to
    // stay at index 2. If rows are reordered, change this too, or the highlight rule below hits
    // another row.
    static constexpr int kRemindersRow = 2;
    static constexpr int kSwitchTag = 111;
    static constexpr unsigned kDXCRMPageViewEventId = 100;
    static constexpr unsigned kDXCRMSendMailEventId = 306;
    static constexpr unsigned kPushEvent = 9;

    explicit OptionsViewController(const std::string& nibName);
    std::string className() const override { return "OptionsViewController"; }

    void bindOutlets(ui::OutletBinder& binder) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void languageChangeNotification();
    void measureChangeNotification();
    // Nothing sends these two; they do nothing.
    void showLeftView() {}
    void topViewWilDidBackCustom() {}
    void switchValueChanged(const std::shared_ptr<ui::Switch>& sender);
    // The tap action of a row; the device classes extend it.
    virtual void selectCellAtIndex(int row);
    // The base has no layout of its own and gives an empty name. Each device class overrides this,
    // so a new device class needs its own override.
    virtual std::string cellNibName() const { return {}; }
    void sendMail();
    void mailComposeControllerDidFinish(svc::MailComposeViewController& controller,
                                        svc::MailComposeResult result,
                                        const std::optional<base::Error>& error) override;

    // The support mail's subject: device model, system version, and the social user id when
    // signed in, else the social device id.
    static std::string mailSubject();
    // The support address (CORVANA_SUPPORT_EMAIL, else the maker's).
    static std::string supportAddress();
    static constexpr const char* kDefaultSupportAddress = "support@dorvex.test";

    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                             const ui::IndexPath&) override;
    // Row 2 gives false, while rows 0, 1 and 3 give true: the reminders row is worked through its
    // switch, not by a tap on the row.
    bool shouldHighlightRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) override {
        return ip.row != kRemindersRow;
    }
    std::optional<ui::IndexPath> willSelectRowAtIndexPath(ui::TableView&,
                                                          const ui::IndexPath& ip) override;
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    // A fixed 60 points whatever the row or device, so both cell layouts have to fit that height.
    std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override {
        return 60;
    }

    // Returns a reference to the field, which is null until the table is set. Copy the pointer to
    // keep the table beyond the screen's life.
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    const std::map<int, std::string>& tableData() const { return tableData_; }

  protected:
    std::shared_ptr<ui::SlideOutViewController> revealViewController() const;
    // The key of a row, empty when none.
    std::string keyAtIndex(int row) const;

  private:
    void setupMenuControl();
    std::shared_ptr<ui::TableViewCell> makeCell();
    void showAlert(const std::string& title, const std::string& message, const std::string& button);

    std::shared_ptr<ui::TableView> tableView_;
    std::map<int, std::string> tableData_;

    // Fields are destroyed in reverse order, so both subscriptions go before tableData_ and
    // tableView_. A field added below them would be destroyed first, while they still exist.
    base::Subscription languageObserver_;
    base::Subscription measureObserver_;
};

class OptionsViewController_iPhone : public OptionsViewController {
  public:
    static constexpr const char* kLayoutName = "OptionsViewController_iPhone";
    // Appends "_5" on a phone 568 points tall, "_4" otherwise.
    explicit OptionsViewController_iPhone(const std::string& nibName);
    // Pass the name without a height suffix, since the constructor appends one. The default
    // becomes "OptionsViewController_iPhone_5" on a phone 568 points tall.
    static std::shared_ptr<OptionsViewController_iPhone> create(
        const std::string& nibName = kLayoutName);
    std::string className() const override { return "OptionsViewController_iPhone"; }
    std::string cellNibName() const override { return "OptionsCell_iPhone"; }
    void selectCellAtIndex(int row) override;
};

class OptionsViewController_iPad : public OptionsViewController,
                                   public ui::SlideOutViewControllerDelegate {
  public:
    static constexpr const char* kLayoutName = "OptionsViewController_iPad";
    using OptionsViewController::OptionsViewController;
    // The constructor is inherited, so unlike the phone class this one adds no suffix to the name.
    static std::shared_ptr<OptionsViewController_iPad> create(
        const std::string& nibName = kLayoutName);
    std::string className() const override { return "OptionsViewController_iPad"; }
    std::string cellNibName() const override { return "OptionsCell_iPad"; }
    void viewDidLoad() override;
    void selectCellAtIndex(int row) override;
    void willMoveToPosition(ui::SlideOutViewController&, ui::FrontViewPosition position) override;
    // No view over the rows.
    std::shared_ptr<ui::View> viewForHeaderInSection(ui::TableView&, int) override {
        return nullptr;
    }
    bool isLeftActive() const { return isLeftActive_; }

  private:
    // Private with only a reader, so callers and subclasses can see the state but not change it.
    bool isLeftActive_ = false;
};
