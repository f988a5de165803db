#pragma once

#include <string>

#include "social/core/QVSUser.h"
#include "social/frame/QVSViewController.h"

// A user's profile screen. Thin for now: titled with the user's name; the signed-in user's own
// has an Edit button that opens the account form (mode 2).
class QVSUserViewController : public QVSViewController {
  public:
    static constexpr const char* kTitle = "Profile";
    static constexpr const char* kEditTitleKey = "_loc:ButtonEdit";
    static constexpr int kEditProfileMode = 2;

    QVSUserViewController() { setTitle(kTitle); }
    std::string className() const override { return "QVSUserViewController"; }

    const QVSUser& user() const { return user_; }
    void setUser(QVSUser user) {
        user_ = std::move(user);
        if (user_ && !user_.name().empty()) setTitle(user_.name());
    }

    void viewDidLoad() override;
    // Edit: the account form for the signed-in user, pushed.
    void rightBarButtonTouched(const std::shared_ptr<ui::Control>& sender) override;

  private:
    QVSUser user_;
};
