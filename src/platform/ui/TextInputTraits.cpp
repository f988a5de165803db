/*
 * Upper-cases typed text by capitalization mode. For the word and sentence modes a small scanner
 * first runs over the text already entered, then over the typed text, so the first typed letter is
 * judged by what stands before it.
 */
#include "platform/ui/TextInputTraits.h"

#include "platform/base/Text.h"

namespace ui {

namespace {

bool isSpace(char32_t c) {
    return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == U'\u00A0';
}

bool endsSentence(char32_t c) {
    return c == U'.' || c == U'!' || c == U'?';
}

// Where the scan stands: at a word's start, at a sentence's start.
struct Position {
    bool wordStart = true;
    bool sentenceStart = true;
    bool afterStop = false;  // a sentence's stop, waiting for a space

    void step(char32_t c) {
        if (isSpace(c)) {
            wordStart = true;
            // Further spaces leave sentenceStart set, so "Hi.  y" still gives "Y".
            if (afterStop) sentenceStart = true;
            afterStop = false;
            return;
        }
        wordStart = false;
        sentenceStart = false;
        // A stop counts only when a space follows directly: in "3.5" the 5 clears it, and no
        // sentence starts.
        afterStop = endsSentence(c);
    }
};

}  // namespace

std::string autocapitalizedTyping(TextAutocapitalizationType type, std::string_view before,
                                  std::string_view typed) {
    if (type == TextAutocapitalizationType::None) return std::string(typed);
    if (type == TextAutocapitalizationType::AllCharacters) return base::text::uppercase(typed);
    Position at;
    for (std::size_t pos = 0; pos < before.size();) at.step(base::text::nextCodePoint(before, pos));
    std::string out;
    for (std::size_t pos = 0; pos < typed.size();) {
        // nextCodePoint() advances `pos`, so start..pos spans the bytes of one code point.
        std::size_t start = pos;
        char32_t c = base::text::nextCodePoint(typed, pos);
        bool upper = type == TextAutocapitalizationType::Words ? at.wordStart : at.sentenceStart;
        std::string_view one = typed.substr(start, pos - start);
        out += upper ? base::text::uppercase(one) : std::string(one);
        at.step(c);
    }
    return out;
}

}  // namespace ui
