/*
 * Binds the common action list to the followers of one user: the setter stores the user, and
 * reload() takes its rows from there.
 */
#pragma once

#include <string>

#include "social/core/QVSUser.h"
#include "social/screens/QVSActionsViewController.h"

// The followers of a user (each row's `user`), by name.
class QVSFollowersViewController : public QVSActionsViewController {
  public:
    static constexpr const char* kTitleKey = "_loc:ProfileFollowers";
    static constexpr const char* kScreenName = "Followers";
    static constexpr const char* kPageTitle = "Followers page";

    QVSFollowersViewController();
    std::string className() const override { return "QVSFollowersViewController"; }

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
