#pragma once

#include <memory>
#include <vector>

#include "platform/ui/View.h"

namespace gfx {
class Image;
}

// A row of page dots from two images ("pageview_point_selected" / "pageview_point_normal", the
// "_ipad" ones on a tablet), the current page's dot selected, 10 points apart, centred.
class QVPageView : public ui::View {
  public:
    static constexpr double kSpacing = 10;

    explicit QVPageView(gfx::Rect frame = {});
    std::string className() const override { return "QVPageView"; }

    int count() const { return count_; }
    void setCount(int count) { count_ = count; }
    int selectedIndex() const { return selectedIndex_; }
    void selectPageWithIndex(int index) { selectedIndex_ = index; }
    const std::shared_ptr<gfx::Image>& normalImage() const { return normal_; }
    const std::shared_ptr<gfx::Image>& selectedImage() const { return selected_; }

    // Where each dot's top-left corner goes; none with a count below 1.
    std::vector<gfx::Point> dotOrigins() const;
    void drawContent(gfx::Context& ctx) const override;
    void describeState(std::vector<std::string>& parts) const override;

  private:
    int count_ = 0;
    int selectedIndex_ = 0;
    std::shared_ptr<gfx::Image> normal_;
    std::shared_ptr<gfx::Image> selected_;
};
