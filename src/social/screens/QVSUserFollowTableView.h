#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/store/Object.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"
#include "social/screens/QVSUserChangedProtocol.h"

// The tablet profile's list of a person's followers or followed users under the header: one
// compact user-action row (avatar and name) per record, the person found at `attribute` inside it
// ("user" for followers, "followedUser" for followed users). An empty list hides the table.
class QVSUserFollowTableView : public ui::View,
                               public ui::TableViewDataSource,
                               public ui::TableViewDelegate,
                               public QVSUserChangedProtocol {
  public:
    static constexpr const char* kCellIdentifier = "UsersCellIdentifier";
    static constexpr const char* kTableClass = "followTable";
    static constexpr double kHeaderHeight = 20;
    static constexpr double kSeparatorWhite = 229 / 255.0;

    // Whether the tablet profile's list waits for the person's rows (its spinner): the stored
    // lists differ from the counts while fewer than 30 followed users and 200 followers are
    // stored; with more, the lists refresh without it.
    static constexpr std::size_t kSpinnerFollowingLimit = 30;
    static constexpr std::size_t kSpinnerFollowersLimit = 200;
    static bool awaitsRows(const QVSUser& person);

    // A list, built and hidden until it gets records.
    static std::shared_ptr<QVSUserFollowTableView> create();
    std::string className() const override { return "QVSUserFollowTableView"; }

    std::shared_ptr<QVSUserChangedProtocol> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<QVSUserChangedProtocol> d) { delegate_ = std::move(d); }
    const std::vector<store::ObjectPtr>& users() const { return users_; }
    // Stores the records and shows them (setting the attribute alone reloads nothing).
    void setUsers(std::vector<store::ObjectPtr> users);
    const std::string& attribute() const { return attribute_; }
    void setAttribute(std::string attribute) { attribute_ = std::move(attribute); }
    const std::shared_ptr<ui::TableView>& table() const { return table_; }

    void layoutSubviews() override;
    void updateUsers();

    int numberOfSectionsInTableView(ui::TableView&) override { return 1; }
    int numberOfRowsInSection(ui::TableView& table, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             const ui::IndexPath& ip) override;
    std::shared_ptr<ui::View> viewForFooterInSection(ui::TableView& table, int section) override;
    // From a row: passed on to the delegate.
    void didSelectUser(const QVSUser& user) override;

  private:
    void build();

    std::weak_ptr<QVSUserChangedProtocol> delegate_;
    std::vector<store::ObjectPtr> users_;
    std::string attribute_;
    std::shared_ptr<ui::TableView> table_;
};
