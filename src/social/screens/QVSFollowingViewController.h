/*
 * Binds the common action list to the people one user follows: the setter stores the user, and
 * reload() takes its rows from there.
 */
#pragma once

#include <string>

#include "social/core/QVSUser.h"
#include "social/screens/QVSActionsViewController.h"

// The users a user follows (each row's `followedUser`), by name.
class QVSFollowingViewController : public QVSActionsViewController {
  public:
    static constexpr const char* kTitleKey = "_loc:ProfileFollowing";
    static constexpr const char* kScreenName = "Following";
    static constexpr const char* kPageTitle = "Following page";

    QVSFollowingViewController();
    std::string className() const override { return "QVSFollowingViewController"; }

    void viewDidAppear(bool animated) override;
    std::string logScreenName() const override { return kScreenName; }
    std::string trackPageTitle() const override { return kPageTitle; }
    void reload() override;

    const QVSUser& user() const { return user_; }
    // Stores the user and does not refresh the table, so call it before the list is loaded, or
    // follow it with reload().
    void setUser(QVSUser user) { user_ = std::move(user); }

  protected:
    void updatedObject(const base::Notification& note) override;

  private:
    QVSUser user_;
};
