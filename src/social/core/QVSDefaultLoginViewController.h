#pragma once

#include "social/core/QVSLoginViewController.h"

// The sign-in start screen (Facebook, e-mail and register choices). Thin for now.
class QVSDefaultLoginViewController : public QVSLoginViewController {
  public:
    std::string className() const override { return "QVSDefaultLoginViewController"; }
};
