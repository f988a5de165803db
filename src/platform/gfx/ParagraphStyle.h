#pragma once

namespace gfx {

enum class TextAlignment { Left, Center, Right, Justified, Natural };

enum class LineBreakMode {
    WordWrap,        // wrap at word boundaries; a word longer than a line breaks between letters
    CharWrap,        // wrap between letters
    Clip,            // lines as wrapped; what does not fit is cut off
    TruncateHead,    // "...end of the text" on the last line shown
    TruncateTail,    // "start of the text..."
    TruncateMiddle,  // "start...end"
};

// How the lines of a paragraph sit. Spacing values are in points; zero leaves the font's own.
struct ParagraphStyle {
    TextAlignment alignment = TextAlignment::Natural;
    LineBreakMode lineBreakMode = LineBreakMode::WordWrap;
    double lineSpacing = 0;             // added between the lines of one paragraph
    double paragraphSpacing = 0;        // added after a paragraph (not after the last)
    double paragraphSpacingBefore = 0;  // added before a paragraph (not before the first)
    double firstLineHeadIndent = 0;
    double lineHeightMultiple = 0;  // 0 or 1: the font's line height

    bool operator==(const ParagraphStyle&) const = default;
};

}  // namespace gfx
