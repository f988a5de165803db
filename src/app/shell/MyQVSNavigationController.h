#pragma once

#include <memory>
#include <string>

#include "social/frame/QVSNavigationController.h"

// The navigation stack around the social feed and profile; `setup` styles the social bars.
class MyQVSNavigationController : public QVSNavigationController {
  public:
    static constexpr const char* kClassName = "MyQVSNavigationController";
    // The social library's own stack class, whose bars the application styles too.
    static constexpr const char* kLibraryClassName = "QVSNavigationController";
    static constexpr const char* kTitleFontName = "HelveticaNeue-Light";

    using QVSNavigationController::QVSNavigationController;
    static std::shared_ptr<MyQVSNavigationController> create(
        std::shared_ptr<ui::ViewController> root);
    std::string className() const override { return kClassName; }

    // Light status bar; bar titles in HelveticaNeue-Light 19 (24 on a tablet), black, no shadow.
    static void setup();
};
