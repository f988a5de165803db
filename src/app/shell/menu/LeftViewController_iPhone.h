#pragma once

#include <memory>
#include <string>

#include "app/shell/menu/LeftMenuViewController.h"

// The side menu on phones; its layout file takes "_4" on a phone screen that is not 568 points
// tall and "_5" otherwise.
class LeftViewController_iPhone : public LeftMenuViewController {
  public:
    static constexpr const char* kLayoutName = "LeftViewController_iPhone";

    // `nibName` is the layout name without the screen suffix.
    explicit LeftViewController_iPhone(const std::string& nibName);
    static std::shared_ptr<LeftViewController_iPhone> create(
        const std::string& nibName = kLayoutName);
    std::string className() const override { return "LeftViewController_iPhone"; }

    void didHome() override;
    void didOptions() override;
    void share() override;
    void showUserProfile() override;
};
