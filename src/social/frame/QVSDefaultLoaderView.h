#pragma once

#include <array>
#include <memory>
#include <optional>

#include "platform/gfx/Color.h"
#include "social/frame/QVSLoaderView.h"

namespace base {
class Timer;
}

// The default loader: a hexagonal ring of six segments whose bright segment steps clockwise
// every 0.1 s with a fading tail. Hidden while stopped.
class QVSDefaultLoaderView : public QVSLoaderView {
  public:
    static constexpr double kStepInterval = 0.1;
    static constexpr int kSides = 6;
    // Alpha of a segment by its distance behind the bright one.
    static constexpr std::array<double, kSides> kSegmentAlpha = {1.0, 0.9, 0.7, 0.5, 0.4, 0.2};

    explicit QVSDefaultLoaderView(gfx::Rect frame = {});
    ~QVSDefaultLoaderView() override;
    std::string className() const override { return "QVSDefaultLoaderView"; }

    void startAnimating() override;
    void stopAnimating() override;
    // One step while animating.
    void animate();

    // None: white.
    const std::optional<gfx::Color>& color() const { return color_; }
    void setColor(std::optional<gfx::Color> color) { color_ = color; }
    int sideIndex() const { return sideIndex_; }
    void setSideIndex(int index) { sideIndex_ = index; }
    bool isAnimating() const { return isAnimating_; }
    void setIsAnimating(bool on) { isAnimating_ = on; }
    const std::shared_ptr<base::Timer>& timer() const { return timer_; }
    void setTimer(std::shared_ptr<base::Timer> timer) { timer_ = std::move(timer); }

    // Alpha of segment k (0 from the top vertex, clockwise) for the current side index.
    double segmentAlpha(int k) const;

    void drawContent(gfx::Context& ctx) const override;
    void describeState(std::vector<std::string>& parts) const override;

  private:
    void beginRunning();

    std::optional<gfx::Color> color_;
    int sideIndex_ = 0;
    bool isAnimating_ = false;
    std::shared_ptr<base::Timer> timer_;
};
