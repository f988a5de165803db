/*
 * Declares the notifications table together with the plain record type beside it. The view is both
 * data source and delegate of the `ui::TableView` it owns, and the table asks it for heights and
 * cells by index into `notifications_`. It also stands between the rows and its own delegate: a
 * cell reports a tap here, and the view passes it on. `showed_` grows while rows are filled and is
 * read when `checkOldNotifications` runs.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/TableView.h"
#include "platform/ui/View.h"
#include "social/core/QVSNotification.h"
#include "social/core/QVSPhoto.h"
#include "social/core/QVSUser.h"
#include "social/screens/QVSNotificationCell.h"
#include "social/screens/QVSUserChangedProtocol.h"

// A notification as a plain record. Nothing makes or reads one: the rows show `QVSNotification`s
// from the store.
struct QVSUserNotification {
    std::optional<QVSUser> user;
    std::optional<QVSUser> notificationTarget;
    std::string text;
    int type = 0;
    double creationTime = 0;
    bool isViewed = false;
};

// The signed-in user's notifications, newest first, fixed when made; remembers every row it
// filled so that leaving the screen marks only those as read. Main thread.
class QVSNotificationsTableView : public ui::View,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate,
                                  public QVSUserChangedProtocol {
  public:
    static constexpr const char* kTableClass = "notificationsTable";
    static constexpr const char* kHeaderLabelClass = "notifications_headerLabel";
    static constexpr const char* kTitleKey = "_loc:NotificationsTitle";
    static constexpr const char* kCellIdentifier = "NotificationCellIdentifier";
    static constexpr double kPadHeaderHeight = 44;

    // Use this rather than the constructor, which leaves `table_` null and the list empty.
    static std::shared_ptr<QVSNotificationsTableView> create(gfx::Rect frame);
    // Public because `std::make_shared` in `create` has to reach it.
    explicit QVSNotificationsTableView(gfx::Rect frame);
    std::string className() const override { return "QVSNotificationsTableView"; }

    std::shared_ptr<QVSUserChangedProtocol> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVSUserChangedProtocol>& d) { delegate_ = d; }
    const std::vector<QVSNotification>& notifications() const { return notifications_; }
    const std::shared_ptr<ui::TableView>& table() const { return table_; }
    const std::vector<QVSNotification>& showedNotifications() const { return showed_; }

    // Marks every filled row's notification as read.
    void checkOldNotifications();
    // Reloads the rows from the list held here, without fetching or sorting anything anew.
    void updateNotifications();

    // Table.
    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                             const ui::IndexPath& ip) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) override;
    std::optional<double> heightForHeaderInSection(ui::TableView&, int) override;
    std::shared_ptr<ui::View> viewForHeaderInSection(ui::TableView&, int) override;
    std::shared_ptr<ui::View> viewForFooterInSection(ui::TableView&, int) override;
    bool canEditRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return false; }

    // From the rows: handed to the delegate.
    void didSelectUser(const QVSUser& user) override;
    void didSelectPhoto(const QVSPhoto& photo) override;

  private:
    void setUp();

    // Weak, because the notifications screen owns this view and sets itself as the delegate; a
    // strong pointer would keep both alive for good.
    std::weak_ptr<QVSUserChangedProtocol> delegate_;
    std::vector<QVSNotification> notifications_;
    // In the order the rows were filled, possibly with repeats; nothing here empties it.
    std::vector<QVSNotification> showed_;
    std::shared_ptr<ui::TableView> table_;
    // Used for measuring heights; the cells carry a `look_` of their own.
    QVSNotificationCell::Look look_;
};
