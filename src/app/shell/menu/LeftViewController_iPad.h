#pragma once

#include <memory>
#include <string>

#include "app/shell/menu/LeftMenuViewController.h"

// The side menu on tablets; its layout file is named as given.
class LeftViewController_iPad : public LeftMenuViewController {
  public:
    static constexpr const char* kLayoutName = "LeftViewController_iPad";

    explicit LeftViewController_iPad(const std::string& nibName);
    static std::shared_ptr<LeftViewController_iPad> create(
        const std::string& nibName = kLayoutName);
    std::string className() const override { return "LeftViewController_iPad"; }
};
