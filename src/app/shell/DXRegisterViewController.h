#pragma once

#include <memory>
#include <string>

#include "social/screens/QVSRegisterViewController.h"

// The register form under the application's name. Its extra rows (lifestyle, restrictions,
// measurement system) and the profile values it would load and save are left without action:
// each hook returns at once. Nothing makes it yet; it is there for the application to hook in.
class DXRegisterViewController : public QVSRegisterViewController {
  public:
    using QVSRegisterViewController::QVSRegisterViewController;
    std::string className() const override { return "DXRegisterViewController"; }
};
