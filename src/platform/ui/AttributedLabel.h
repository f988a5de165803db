#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/AttributedString.h"
#include "platform/ui/Label.h"

namespace ui {

class AttributedLabel;

class AttributedLabelDelegate {
  public:
    virtual ~AttributedLabelDelegate() = default;
    // A link was tapped; `url` is the address it was added with.
    virtual void attributedLabelDidSelectLinkWithURL(AttributedLabel& label,
                                                     const std::string& url) = 0;
};

// A label over attributed text with links added over character ranges. Links are drawn with
// their own attributes over the text's; they may overlap (a tap takes the first added). Setting a
// new text drops every link; nothing in the text becomes a link by itself. Main thread.
class AttributedLabel : public Label {
  public:
    enum class VerticalAlignment { Center, Top, Bottom };
    struct Link {
        std::string url;
        gfx::TextRange range;  // UTF-16 units
    };

    AttributedLabel();
    explicit AttributedLabel(gfx::Rect frame);
    std::string className() const override { return "AttributedLabel"; }

    // Both drop the links.
    void setText(std::string text) override;
    void setAttributedText(std::optional<gfx::AttributedString> text) override;

    // Adds a link over a range (clipped to the text; an empty range adds nothing).
    void addLinkToURL(const std::string& url, gfx::TextRange range);
    const std::vector<Link>& links() const { return links_; }
    // The text a link covers.
    std::string linkText(const Link& link) const;

    // What a link's characters take over their own (font, colour, underline).
    const gfx::TextAttributes& linkAttributes() const { return linkAttributes_; }
    void setLinkAttributes(const gfx::TextAttributes& attributes) { linkAttributes_ = attributes; }

    VerticalAlignment verticalAlignment() const { return verticalAlignment_; }
    void setVerticalAlignment(VerticalAlignment alignment) { verticalAlignment_ = alignment; }

    std::shared_ptr<AttributedLabelDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<AttributedLabelDelegate>& d) { delegate_ = d; }

    // The text as drawn: the link attributes over the links.
    gfx::AttributedString shownText() const;
    // The size `text` needs within `constraints` (a width or height of 0 or less is unbounded),
    // with at most `numberOfLines` lines (0: any).
    static gfx::Size sizeThatFitsAttributedString(const gfx::AttributedString& text,
                                                  gfx::Size constraints, int numberOfLines);
    gfx::Size sizeThatFits(gfx::Size size) const override;
    // Where the first link showing `text` can be tapped, in the label's coordinates.
    std::optional<gfx::Rect> linkFrame(const std::string& text) const;

    bool handleTap(gfx::Point p) override;
    DrawnText drawnText() const override;
    void drawContent(gfx::Context& ctx) const override;
    void describeState(std::vector<std::string>& parts) const override;
    std::vector<std::string> visibleTexts() const override;

  private:
    gfx::Rect alignedTextRect(const gfx::AttributedString& text) const;
    // The link a tap at the character takes: the first added over it.
    const Link* linkAt(std::size_t index) const;
    std::optional<std::size_t> characterAt(const gfx::AttributedString& text, gfx::Point p) const;

    std::vector<Link> links_;
    gfx::TextAttributes linkAttributes_;
    VerticalAlignment verticalAlignment_ = VerticalAlignment::Center;
    std::weak_ptr<AttributedLabelDelegate> delegate_;
};

}  // namespace ui
