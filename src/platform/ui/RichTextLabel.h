#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/AttributedString.h"
#include "platform/ui/Label.h"

namespace ui {

class RichTextLabel;

class RichTextLabelDelegate {
  public:
    virtual ~RichTextLabelDelegate() = default;
    // A link of the text was tapped; `url` is its href as written.
    virtual void richTextLabelDidSelectLink(RichTextLabel& label, const std::string& url) = 0;
};

// A label over text with HTML-like tags: <font face='Name' size=14 color='#rrggbb'>...</font>
// and <a href='...'>...</a>, nested in any order; "<br>" breaks a line, and any other tag is
// dropped. Text outside the tags takes the label's font and colour. A tap on a link tells the
// delegate. Main thread.
class RichTextLabel : public Label {
  public:
    struct Link {
        std::string url;
        std::string text;
        gfx::TextRange range;
    };

    RichTextLabel();
    explicit RichTextLabel(gfx::Rect frame);
    std::string className() const override { return "RichTextLabel"; }

    // The markup as attributed text over base attributes.
    static gfx::AttributedString parse(std::string_view markup, const gfx::TextAttributes& base);

    const std::string& markup() const { return markup_; }
    // Set the font, colour and alignment first: the markup is laid out with them.
    void setMarkup(std::string markup);
    std::shared_ptr<RichTextLabelDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<RichTextLabelDelegate>& d) { delegate_ = d; }

    std::vector<Link> links() const;
    // The size the text takes when wrapped to `width`.
    gfx::Size optimumSize(double width) const;
    // Where the first link showing `text` lies, in the label's coordinates.
    std::optional<gfx::Rect> linkFrame(const std::string& text) const;

    bool handleTap(gfx::Point p) override;
    std::vector<std::string> visibleTexts() const override;

  private:
    std::optional<std::size_t> characterAt(gfx::Point p) const;

    std::string markup_;
    std::weak_ptr<RichTextLabelDelegate> delegate_;
};

}  // namespace ui
