#pragma once

#include <memory>
#include <string>

#include "social/frame/QVSRegisterViewController.h"

namespace ui {
class TableViewCell;
}

// The register form under the application's name. Its extra rows (lifestyle, restrictions,
// measurement system) and the profile values it would load and save are left without action:
// each hook returns at once. Nothing makes it yet; it is there for the application to hook in.
class DXRegisterViewController : public QVSRegisterViewController {
  public:
    using QVSRegisterViewController::QVSRegisterViewController;
    std::string className() const override { return "DXRegisterViewController"; }

    void showLifestyleController() {}
    void showRestrictionsController() {}
    void showMeasurementSystemViewController() {}
    void loadProfileValues() {}
    void fillProfileValueForCell(const std::shared_ptr<ui::TableViewCell>&) {}
    void saveUserProfile() {}
};
