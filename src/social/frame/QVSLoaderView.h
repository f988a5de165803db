#pragma once

#include "platform/ui/View.h"

// The loader every social screen holds. Starting and stopping do nothing here; a host supplies
// its own loader by deriving from it.
class QVSLoaderView : public ui::View {
  public:
    using ui::View::View;
    std::string className() const override { return "QVSLoaderView"; }

    virtual void startAnimating() {}
    virtual void stopAnimating() {}
};
