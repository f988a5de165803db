#pragma once

#include <string>

#include "platform/ui/View.h"

namespace svc {

// The picture of one activity of the activity sheet: a rounded square in the activity's colour
// with a white mark.
class ActivityIconView : public ui::View {
  public:
    ActivityIconView(std::string activityType, gfx::Rect frame);
    std::string className() const override { return "ActivityIconView"; }
    const std::string& activityType() const { return type_; }
    void drawContent(gfx::Context& ctx) const override;
    void describeState(std::vector<std::string>& parts) const override;

  private:
    void drawMark(gfx::Context& ctx, const gfx::Rect& b) const;

    std::string type_;
};

}  // namespace svc
