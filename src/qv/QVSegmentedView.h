#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/Font.h"
#include "platform/ui/View.h"

namespace gfx {
class Image;
}
namespace ui {
class Button;
}
class QVSegmentedView;

// Supplies the segments and hears touches. Empty answers count as none; a width of none is the
// normal image's width.
class QVSegmentedViewDelegate {
  public:
    virtual ~QVSegmentedViewDelegate() = default;
    virtual std::optional<std::string> titleForItemAtIndex(QVSegmentedView&, int) {
        return std::nullopt;
    }
    virtual std::shared_ptr<gfx::Image> normalImageForItemAtIndex(QVSegmentedView&, int) {
        return nullptr;
    }
    virtual std::shared_ptr<gfx::Image> highlightedImageForItemAtIndex(QVSegmentedView&, int) {
        return nullptr;
    }
    virtual std::shared_ptr<gfx::Image> selectedImageForItemAtIndex(QVSegmentedView&, int) {
        return nullptr;
    }
    virtual std::shared_ptr<gfx::Image> disabledImageForItemAtIndex(QVSegmentedView&, int) {
        return nullptr;
    }
    // Asked only when auto width is off.
    virtual std::optional<double> widthForItemAtIndex(QVSegmentedView&, int) {
        return std::nullopt;
    }
    // A touch selected the segment.
    virtual void didSelectItemAtIndex(QVSegmentedView&, int) {}
};

// The library's segmented control drawn from images: a row of image buttons of which at most
// one is selected; segments can be disabled and, in auto-width mode, share the view's width.
// Titles are white with a grey shadow one point above.
// Main thread.
class QVSegmentedView : public ui::View {
  public:
    static std::shared_ptr<QVSegmentedView> create(gfx::Rect frame = {});
    QVSegmentedView();
    std::string className() const override { return "QVSegmentedView"; }

    std::shared_ptr<QVSegmentedViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVSegmentedViewDelegate>& d) { delegate_ = d; }
    int count() const { return count_; }
    // Rebuilds the segments from the delegate; forgets the selection.
    void setCount(int count);
    const std::vector<std::shared_ptr<ui::Button>>& itemButtons() const { return buttons_; }
    std::shared_ptr<ui::Button> selectedButton() const { return selected_.lock(); }
    const gfx::Font& font() const { return font_; }
    void setFont(const gfx::Font& f) { font_ = f; }
    double segmentWidth() const { return segmentWidth_; }
    void setSegmentWidth(double w) { segmentWidth_ = w; }
    bool segmentAutoWidth() const { return autoWidth_; }
    void setSegmentAutoWidth(bool on) { autoWidth_ = on; }

    // Without telling the delegate; a disabled, selected or unknown index is ignored.
    void selectItemAtIndex(int index);
    void enableItemAtIndex(int index);
    // The selected segment stays enabled.
    void disableItemAtIndex(int index);
    void buttonTapped(const std::shared_ptr<ui::Button>& button);
    // The image stretched between caps of half its width and height less one point (whole
    // points), for callers' segment images; the view does not use it itself.
    static std::shared_ptr<gfx::Image> stretchableImage(const std::shared_ptr<gfx::Image>& image);

    void layoutSubviews() override;

  private:
    std::shared_ptr<ui::Button> itemButton();
    // Title, grey shadow (0, -1), the four state backgrounds; placed at `origin`, `width` wide and
    // as tall as the normal image.
    static void updateItemButton(ui::Button& button, gfx::Point origin, double width,
                                 const std::optional<std::string>& title,
                                 const std::shared_ptr<gfx::Image>& normalImage,
                                 const std::shared_ptr<gfx::Image>& highlightedImage,
                                 const std::shared_ptr<gfx::Image>& selectedImage,
                                 const std::shared_ptr<gfx::Image>& disabledImage);
    int indexOf(const ui::Button* button) const;

    std::weak_ptr<QVSegmentedViewDelegate> delegate_;
    std::vector<std::shared_ptr<ui::Button>> buttons_;
    int count_ = 0;
    std::weak_ptr<ui::Button> selected_;
    gfx::Font font_ = gfx::Font::systemFont(13);
    double segmentWidth_ = 0;
    bool autoWidth_ = false;
};
