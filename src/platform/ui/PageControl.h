#pragma once

#include <algorithm>
#include <memory>

#include "platform/ui/Control.h"

namespace gfx {
class Image;
}

namespace ui {

// A row of dots, one per page; a tap left or right of the current dot moves one page. The dots
// have the system's metrics: 7 points across (dot images are drawn into that box), their centres
// 16 points apart unless told otherwise, and never wider than the control: a row that would not
// fit moves its dots closer.
class PageControl : public Control {
  public:
    static constexpr double kDotDiameter = 7;
    static constexpr double kDefaultDotSpacing = 16;

    PageControl();
    explicit PageControl(gfx::Rect frame);
    std::string className() const override { return "PageControl"; }

    int numberOfPages() const { return pages_; }
    void setNumberOfPages(int n);
    int currentPage() const { return current_; }
    void setCurrentPage(int page);
    bool hidesForSinglePage() const { return hidesForSinglePage_; }
    void setHidesForSinglePage(bool h) { hidesForSinglePage_ = h; }
    std::optional<gfx::Color> pageIndicatorTintColor() const { return dotColor_; }
    void setPageIndicatorTintColor(std::optional<gfx::Color> c) { dotColor_ = c; }
    std::optional<gfx::Color> currentPageIndicatorTintColor() const { return currentColor_; }
    void setCurrentPageIndicatorTintColor(std::optional<gfx::Color> c) { currentColor_ = c; }
    // Images for the dots in place of the drawn circles.
    void setDotImages(std::shared_ptr<gfx::Image> normal, std::shared_ptr<gfx::Image> current);
    // The distance between the centres of neighbouring dots.
    double dotSpacing() const { return spacing_; }
    void setDotSpacing(double s) { spacing_ = std::max(kDotDiameter, s); }
    // Where each dot is drawn.
    gfx::Rect dotRect(int page) const;

    gfx::Size sizeThatFits(gfx::Size) const override;
    void drawContent(gfx::Context& ctx) const override;
    void describeState(std::vector<std::string>& parts) const override;
    static const PropertyTable& propertyTable();
    const PropertyTable& properties() const override { return propertyTable(); }

  protected:
    void tapped(gfx::Point p) override;

  private:
    // The spacing used: the asked one, or less when the row would not fit the bounds.
    double pitch() const;
    int pages_ = 0;
    int current_ = 0;
    bool hidesForSinglePage_ = false;
    std::optional<gfx::Color> dotColor_;
    std::optional<gfx::Color> currentColor_;
    std::shared_ptr<gfx::Image> dotImage_, currentDotImage_;
    double spacing_ = kDefaultDotSpacing;
};

}  // namespace ui
