#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace ui {
class CustomAlertView;
class ImageView;
class Label;
}  // namespace ui

// The content of the rate prompt's alerts: a title, a message and, when a rating callback is
// set, five stars rated by touching and sliding. Sizes itself and sets the alert's spacing in
// `setupAlert`. Main thread.
class QVRateContentView : public ui::View {
  public:
    static constexpr int kStarCount = 5;
    static constexpr const char* kStarImage = "QVRate.bundle/star.png";
    static constexpr const char* kSelectedStarImage = "QVRate.bundle/star-selected.png";
    using Rated = std::function<void(int stars)>;

    // Built with its labels and stars; the constructor alone leaves it empty.
    static std::shared_ptr<QVRateContentView> create(
        const std::shared_ptr<ui::CustomAlertView>& alert);
    explicit QVRateContentView(const std::shared_ptr<ui::CustomAlertView>& alert);
    std::string className() const override { return "QVRateContentView"; }

    const std::string& titleString() const { return title_; }
    void setTitleString(const std::string& title);
    const std::string& messageString() const { return message_; }
    void setMessageString(const std::string& message);
    void setInternalRated(Rated rated) { rated_ = std::move(rated); }

    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::Label>& messageLabel() const { return messageLabel_; }
    const std::shared_ptr<ui::View>& starsView() const { return starsView_; }
    const std::vector<std::shared_ptr<ui::ImageView>>& stars() const { return stars_; }
    // The star under the finger: its tag (1 to 5), 0 when none.
    int selectedStar() const;

    // Once the texts, the callback and the alert's buttons are set: configures the alert and
    // becomes its content.
    void setupAlert();
    void layoutSubviews() override;
    // Lays out, then takes the smallest even height not below the content.
    void updateFrame();
    // 2 × ceil(h / 2), in single precision.
    static double evenHeightAtLeast(double h);

    // Touches, at points of this view.
    void touchesBegan(gfx::Point p);
    void touchesMoved(gfx::Point p);
    void touchesEnded(gfx::Point p);
    void touchesCancelled() {}
    // A tap is a touch that begins and ends at one point.
    bool handleTap(gfx::Point p) override;

  private:
    void build();
    void onTouch(gfx::Point p);

    std::string title_;
    std::string message_;
    Rated rated_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::Label> messageLabel_;
    std::shared_ptr<ui::View> starsView_;
    std::vector<std::shared_ptr<ui::ImageView>> stars_;
    std::shared_ptr<ui::ImageView> selected_;
    std::weak_ptr<ui::CustomAlertView> alert_;
};
