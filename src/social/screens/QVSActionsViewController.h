#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/base/Subscription.h"
#include "platform/ui/TableView.h"
#include "social/core/QVSPhoto.h"
#include "social/core/QVSUser.h"
#include "social/core/QVSUserAction.h"
#include "social/frame/QVSViewController.h"
#include "social/screens/QVSUserChangedProtocol.h"

namespace base {
struct Notification;
}

// A table of user actions (followers, following, likers), each a QVSUserActionCell; a tap on a
// person pushes the profile. Subclasses say where the rows come from (`reload`) and how a
// change of a person touches them (`updatedObject`). Reloads on every appearance. Main thread.
class QVSActionsViewController : public QVSViewController,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate,
                                 public QVSUserChangedProtocol {
  public:
    static constexpr const char* kCellIdentifier = "UserActionCellIdentifier";
    static constexpr double kPhoneRowHeight = 54;
    static constexpr double kPadRowHeight = 70;

    std::string className() const override { return "QVSActionsViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    // Rebuilds `actions` and the table; the base has nothing to show.
    virtual void reload() {}
    // The screen name logged when the list appears; empty: none.
    virtual std::string logScreenName() const { return {}; }

    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    const std::vector<QVSUserAction>& actions() const { return actions_; }
    void setActions(std::vector<QVSUserAction> actions) { actions_ = std::move(actions); }
    const std::string& attribute() const { return attribute_; }
    void setAttribute(std::string attribute) { attribute_ = std::move(attribute); }
    bool isRevertedFollowingShowing() const { return revertedFollowing_; }
    void setIsRevertedFollowingShowing(bool on) { revertedFollowing_ = on; }

    // Table.
    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                             const ui::IndexPath& ip) override;
    std::shared_ptr<ui::View> viewForFooterInSection(ui::TableView&, int) override;
    bool canEditRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return false; }

    // A person's avatar or name: the profile, pushed.
    void didSelectUser(const QVSUser& user) override;

  protected:
    // The person a row shows.
    QVSUser shownUser(const QVSUserAction& action) const;
    // Whether a row's `user` has the id.
    bool anyRowUserHasId(const base::Value& userId) const;
    void reloadTable();
    // A change of a social object, as the subclass reads it.
    virtual void updatedObject(const base::Notification& /*note*/) {}

  private:
    void objectUpdated(const base::Notification& note);

    std::shared_ptr<ui::TableView> tableView_;
    std::vector<QVSUserAction> actions_;
    std::string attribute_ = "user";
    bool revertedFollowing_ = false;
    base::Subscription objectObserver_;
    base::Subscription updatedObserver_;
};
