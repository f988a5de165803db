#pragma once

#include <memory>
#include <string>

#include "social/core/QVSPhoto.h"
#include "social/core/QVSUser.h"
#include "social/frame/QVSViewController.h"
#include "social/screens/QVSNotificationsDelegate.h"
#include "social/screens/QVSNotificationsTableView.h"
#include "social/screens/QVSUserChangedProtocol.h"

// The signed-in user's notifications. Leaving the screen marks the rows it showed as read,
// saves the store and tells the delegate (the feed, for its badge). A person opens the profile;
// a like's or comment's photo opens the photo (on a tablet, both go to the delegate). Main
// thread.
class QVSNotificationsViewController : public QVSViewController, public QVSUserChangedProtocol {
  public:
    static constexpr const char* kTitleKey = "_loc:NotificationsTitle";
    static constexpr const char* kPageTitle = "Notifications page";

    QVSNotificationsViewController();
    std::string className() const override { return "QVSNotificationsViewController"; }

    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    std::string trackPageTitle() const override { return kPageTitle; }

    std::shared_ptr<QVSNotificationsDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVSNotificationsDelegate>& d) { delegate_ = d; }
    const std::shared_ptr<QVSNotificationsTableView>& table() const { return table_; }

    void didSelectUser(const QVSUser& user) override;
    void didSelectPhoto(const QVSPhoto& photo) override;

  private:
    std::weak_ptr<QVSNotificationsDelegate> delegate_;
    std::shared_ptr<QVSNotificationsTableView> table_;
};
