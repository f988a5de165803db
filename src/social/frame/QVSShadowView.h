#pragma once

#include <memory>

#include "platform/ui/View.h"

class QVSShadowViewDelegate {
  public:
    virtual ~QVSShadowViewDelegate() = default;
    virtual void didTouchShadowView() = 0;
};

// The opaque black shade behind a container's panel; a touch on it tells the delegate.
class QVSShadowView : public ui::View {
  public:
    explicit QVSShadowView(gfx::Rect frame = {});
    std::string className() const override { return "QVSShadowView"; }

    std::shared_ptr<QVSShadowViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<QVSShadowViewDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // A touch on the shade.
    void touchesBegan();
    bool handleTap(gfx::Point p) override;

  private:
    std::weak_ptr<QVSShadowViewDelegate> delegate_;
};
