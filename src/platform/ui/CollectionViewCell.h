/*
 * Holds a cell's reuse identifier, its two state flags and the content view that its layout
 * stretches over the bounds. The base setters only store the flag, so a subclass overrides them to
 * change how it looks.
 */
#pragma once

#include <string>

#include "platform/ui/LayoutLoader.h"
#include "platform/ui/View.h"

namespace ui {

// An item of a collection, reused by identifier.
class CollectionViewCell : public View, public LayoutOwner {
  public:
    CollectionViewCell();
    explicit CollectionViewCell(gfx::Rect frame);
    std::string className() const override { return "CollectionViewCell"; }

    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    void setReuseIdentifier(std::string id) { reuseIdentifier_ = std::move(id); }
    // Writes the flags directly, so overridden setters do not run; the identifier and content view
    // survive for the next use.
    virtual void prepareForReuse() {
        selected_ = false;
        highlighted_ = false;
    }
    const std::shared_ptr<View>& contentView() const { return contentView_; }
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool s) { selected_ = s; }
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool h) { highlighted_ = h; }

    void didMoveToSuperview() override;
    void layoutSubviews() override;
    void describeState(std::vector<std::string>& parts) const override;

  private:
    std::string reuseIdentifier_;
    std::shared_ptr<View> contentView_;
    bool selected_ = false;
    bool highlighted_ = false;
};

}  // namespace ui
