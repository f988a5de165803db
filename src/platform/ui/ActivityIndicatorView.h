/*
 * Declares a spinner view whose look comes from a style or an explicit colour, and whose
 * visibility follows its start and stop calls.
 */
#pragma once

#include "platform/ui/View.h"

namespace ui {

// A spinner shown while work runs; hidden when stopped unless told otherwise.
class ActivityIndicatorView : public View {
  public:
    enum class Style { WhiteLarge, White, Gray };

    ActivityIndicatorView();
    explicit ActivityIndicatorView(Style style);
    std::string className() const override { return "ActivityIndicatorView"; }

    Style style() const { return style_; }
    // Changes only the colour choice; the frame keeps the size the constructor gave it.
    void setStyle(Style s) { style_ = s; }
    std::optional<gfx::Color> color() const { return color_; }
    // An empty value hands the choice back to the style: gray for Gray, white for the other two.
    void setColor(std::optional<gfx::Color> c) { color_ = c; }
    bool isAnimating() const { return animating_; }
    void startAnimating();
    void stopAnimating();
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool h);

    void drawContent(gfx::Context& ctx) const override;
    void describeState(std::vector<std::string>& parts) const override;
    static const PropertyTable& propertyTable();
    const PropertyTable& properties() const override { return propertyTable(); }

  private:
    Style style_ = Style::White;
    std::optional<gfx::Color> color_;
    bool animating_ = false;
    // Read by stopAnimating, so it can be set before or during a run.
    bool hidesWhenStopped_ = true;
};

}  // namespace ui
