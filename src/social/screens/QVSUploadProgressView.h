#pragma once

#include <memory>

#include "platform/ui/View.h"

namespace ui {
class ImageView;
}

// The thin bar that shows how far a photo upload has gone: white, with the filled share drawn by
// the "progressbar_bar" style class.
class QVSUploadProgressView : public ui::View {
  public:
    static constexpr const char* kBarStyleClass = "progressbar_bar";

    // The bar at progress 0, its fill in place.
    static std::shared_ptr<QVSUploadProgressView> create(gfx::Rect frame = {});
    // Takes its fill as a subview at the first layout or progress.
    explicit QVSUploadProgressView(gfx::Rect frame = {});
    std::string className() const override { return "QVSUploadProgressView"; }

    // Lays the bar out at once. Not clamped: the value is used as given.
    void setProgress(float progress);
    float progress() const { return progress_; }
    const std::shared_ptr<ui::ImageView>& barView() const { return barView_; }
    void setBarView(std::shared_ptr<ui::ImageView> bar) { barView_ = std::move(bar); }

    void layoutSubviews() override;

  private:
    std::shared_ptr<ui::ImageView> barView_;
    float progress_ = 0;
};
