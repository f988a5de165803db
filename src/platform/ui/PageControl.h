#pragma once

#include <memory>

#include "platform/ui/Control.h"

namespace gfx {
class Image;
}

namespace ui {

// A row of dots, one per page; a tap left or right of the current dot moves one page.
class PageControl : public Control {
  public:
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
    double dotSpacing() const { return spacing_; }
    void setDotSpacing(double s) { spacing_ = s; }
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
    double dotSize() const;
    int pages_ = 0;
    int current_ = 0;
    bool hidesForSinglePage_ = false;
    std::optional<gfx::Color> dotColor_;
    std::optional<gfx::Color> currentColor_;
    std::shared_ptr<gfx::Image> dotImage_, currentDotImage_;
    double spacing_ = 9;
};

}  // namespace ui
