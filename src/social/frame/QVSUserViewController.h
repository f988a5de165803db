#pragma once

#include <string>

#include "social/core/QVSUser.h"
#include "social/frame/QVSViewController.h"

// A user's profile screen. Thin for now: titled with the user's name.
class QVSUserViewController : public QVSViewController {
  public:
    static constexpr const char* kTitle = "Profile";

    QVSUserViewController() { setTitle(kTitle); }
    std::string className() const override { return "QVSUserViewController"; }

    const QVSUser& user() const { return user_; }
    void setUser(QVSUser user) {
        user_ = std::move(user);
        if (user_ && !user_.name().empty()) setTitle(user_.name());
    }

  private:
    QVSUser user_;
};
