#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/gfx/Font.h"
#include "platform/gfx/Geometry.h"
#include "platform/ui/LayoutLoader.h"
#include "platform/ui/View.h"

namespace ui {
class Button;
class Label;
}  // namespace ui

class ChangeTempDelegate {
  public:
    virtual ~ChangeTempDelegate() = default;
    // The picked tempo: 1 fast, 2 normal, 3 slow.
    virtual void changeTempViewDismissedWithIndex(std::int64_t /*index*/) {}
};

// The tempo picker over the player: three choices, the current one marked (setCurrentMode),
// a tap reported to the delegate. The layout file is named after the device class. The owner
// shows, hides and removes it.
class ChangeTempoView : public ui::View, public ui::LayoutOwner {
  public:
    static constexpr const char* kFastKey = "txt_fast";
    static constexpr const char* kNormKey = "txt_norm";
    static constexpr const char* kSlowKey = "txt_slow";

    std::string className() const override { return "ChangeTempoView"; }
    // Loads the layout and dresses the choices; false when the layout cannot be loaded.
    virtual bool initWithFrame(gfx::Rect frame, const std::shared_ptr<ChangeTempDelegate>& d);

    // Marks the choice of the tempo (1, 2 or 3); any other value marks none.
    void setCurrentMode(std::int32_t tempo);
    void didBtn(const std::shared_ptr<ui::View>& sender);
    void hideView(bool hide);

    void bindOutlets(ui::OutletBinder& binder) override;
    std::weak_ptr<const void> layoutLifetime() const override { return weak_from_this(); }

    std::shared_ptr<ChangeTempDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<ChangeTempDelegate>& d) { delegate_ = d; }
    const std::shared_ptr<ui::View>& view() const { return view_; }

    std::shared_ptr<ui::Button> btnSlow, btnNorm, btnFast;
    std::shared_ptr<ui::Label> lbSlow, lbNorm, lbFast;
    std::shared_ptr<ui::Label> lbSlowCorner, lbNormCorner, lbFastCorner;

  protected:
    void setChoiceFont(const std::optional<gfx::Font>& font);

  private:
    std::shared_ptr<ui::View> view_;
    std::weak_ptr<ChangeTempDelegate> delegate_;
};

class ChangeTempoView_iPhone : public ChangeTempoView {
  public:
    static constexpr const char* kClassName = "ChangeTempoView_iPhone";
    std::string className() const override { return kClassName; }
    bool initWithFrame(gfx::Rect frame, const std::shared_ptr<ChangeTempDelegate>& d) override;
};

class ChangeTempoView_iPad : public ChangeTempoView {
  public:
    static constexpr const char* kClassName = "ChangeTempoView_iPad";
    std::string className() const override { return kClassName; }
    bool initWithFrame(gfx::Rect frame, const std::shared_ptr<ChangeTempDelegate>& d) override;
};

// The device's picker, or none when its layout cannot be loaded.
std::shared_ptr<ChangeTempoView> makeChangeTempoView(gfx::Rect frame,
                                                     const std::shared_ptr<ChangeTempDelegate>& d);
