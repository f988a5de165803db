#pragma once

#include <string>
#include <string_view>

namespace ui {

// What the keyboard does to typed letters.
enum class TextAutocapitalizationType { None, Words, Sentences, AllCharacters };
// Whether the keyboard may replace typed words. The terminal's keyboard has no dictionary, so
// it never corrects; the setting is kept for the screens that name it.
enum class TextAutocorrectionType { Default, No, Yes };

// `typed` as the keyboard enters it after `before`: a letter that starts a word (Words), a
// sentence (Sentences: the text's start, or after ".", "!" or "?" and a space) or any letter
// (AllCharacters) is upper-cased.
std::string autocapitalizedTyping(TextAutocapitalizationType type, std::string_view before,
                                  std::string_view typed);

}  // namespace ui
