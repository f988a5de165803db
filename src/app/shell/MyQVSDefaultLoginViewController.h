#pragma once

#include <string>

#include "social/screens/QVSDefaultLoginViewController.h"

// The sign-in start screen the flow presents: the library's own, under the application's name.
class MyQVSDefaultLoginViewController : public QVSDefaultLoginViewController {
  public:
    using QVSDefaultLoginViewController::QVSDefaultLoginViewController;
    std::string className() const override { return "MyQVSDefaultLoginViewController"; }
};
