#pragma once

#include <memory>
#include <string>

#include "app/shell/menu/LeftMenuViewController.h"

class MyQVSFeedViewController;

// The side menu on tablets; its layout file is named as given. The social screens sit in a
// social container in the front.
class LeftViewController_iPad : public LeftMenuViewController {
  public:
    static constexpr const char* kLayoutName = "LeftViewController_iPad";
    // After the feed becomes the front, the profile slides over it.
    static constexpr double kProfileDelay = 0.5;

    explicit LeftViewController_iPad(const std::string& nibName);
    static std::shared_ptr<LeftViewController_iPad> create(
        const std::string& nibName = kLayoutName);
    std::string className() const override { return "LeftViewController_iPad"; }

    void didHome() override;
    void didOptions() override;
    void share() override;
    void showUserProfile() override;

  protected:
    double profileFontSize() const override { return 20; }

  private:
    std::shared_ptr<MyQVSFeedViewController> makeFeedFront();
};
