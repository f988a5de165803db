#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/Color.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/ParagraphStyle.h"

namespace gfx {

// A range of UTF-16 units, as the device counts characters.
struct TextRange {
    std::size_t location = 0;
    std::size_t length = 0;

    std::size_t end() const { return location + length; }
    bool operator==(const TextRange&) const = default;
};

// The attributes of a run of text; what is left unset falls back to the defaults.
struct TextAttributes {
    std::optional<Font> font;              // default: Helvetica 12
    std::optional<Color> foregroundColor;  // default: black
    std::optional<Color> backgroundColor;  // default: none
    std::optional<ParagraphStyle> paragraphStyle;
    std::optional<double> kern;  // extra space after each character, in points
    bool underline = false;
    bool strikethrough = false;
    std::string link;  // an address the text stands for; empty for none

    // `other`'s set values over these (flags add up).
    TextAttributes mergedWith(const TextAttributes& other) const;
    Font effectiveFont() const;
    Color effectiveForegroundColor() const;

    bool operator==(const TextAttributes&) const = default;
};

// Text with runs of attributes. Text is UTF-8 (invalid bytes become U+FFFD); ranges and indexes
// count UTF-16 units.
class AttributedString {
  public:
    struct Run {
        TextRange range;  // UTF-16 units
        std::string text;
        TextAttributes attributes;
    };

    AttributedString() = default;
    explicit AttributedString(std::string_view text, TextAttributes attributes = {});

    const std::string& string() const { return text_; }
    std::size_t length() const { return length16_; }  // UTF-16 units
    bool empty() const { return text_.empty(); }

    void append(std::string_view text, const TextAttributes& attributes = {});
    void append(const AttributedString& other);
    // Replaces the attributes of a range (clipped to the text).
    void setAttributes(const TextAttributes& attributes, TextRange range);
    // Sets the given attributes over a range, keeping the others.
    void addAttributes(const TextAttributes& attributes, TextRange range);
    AttributedString substring(TextRange range) const;

    std::vector<Run> runs() const;
    // The attributes at a UTF-16 index (clamped to the text); defaults for empty text.
    TextAttributes attributesAt(std::size_t index) const;

    // Size without a width limit (lines end only at line breaks).
    Size size() const;
    // Size when wrapped to `maxWidth`; `maxLines` 0 means no limit.
    Size boundingSize(double maxWidth, int maxLines = 0) const;

    bool operator==(const AttributedString&) const = default;

    // Byte offsets into string(), for the text engine.
    struct Span {
        std::size_t begin = 0;
        std::size_t end = 0;
        TextAttributes attributes;
        bool operator==(const Span&) const = default;
    };
    const std::vector<Span>& spans() const { return spans_; }
    std::size_t byteOffset(std::size_t utf16Index) const;
    std::size_t utf16Index(std::size_t byteOffset) const;

  private:
    template <class F>
    void forRange(TextRange range, F&& change);
    std::size_t splitAt(std::size_t byte);
    void coalesce();

    std::string text_;
    std::size_t length16_ = 0;
    std::vector<Span> spans_;
};

}  // namespace gfx
