#pragma once

#include <string>

#include "platform/ui/View.h"

namespace ui {

// A view a collection places beside its items (a section header), reused by identifier.
class CollectionReusableView : public View {
  public:
    using View::View;
    std::string className() const override { return "CollectionReusableView"; }

    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    void setReuseIdentifier(std::string id) { reuseIdentifier_ = std::move(id); }
    // Called before a kept view is handed out again.
    virtual void prepareForReuse() {}

  private:
    std::string reuseIdentifier_;
};

}  // namespace ui
