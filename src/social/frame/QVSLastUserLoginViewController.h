/*
 * Login screen that holds one user's details and titles itself with their name; signing in is left
 * to the base class.
 */
#pragma once

#include "social/core/QVSSession.h"
#include "social/frame/QVSLoginViewController.h"

// The continue-as-last-user sign-in screen, greeting the user of the shared last login.
class QVSLastUserLoginViewController : public QVSLoginViewController {
  public:
    std::string className() const override { return "QVSLastUserLoginViewController"; }

    const QVSUserInfo& userInfo() const { return userInfo_; }
    void setUserInfo(QVSUserInfo info) { userInfo_ = std::move(info); }

  protected:
    std::string screenTitle() const override {
        // A user named Ann gives "Continue as Ann"; without a name the title stays general.
        return userInfo_.name.empty() ? "Sign in" : "Continue as " + userInfo_.name;
    }

  private:
    QVSUserInfo userInfo_;
};
