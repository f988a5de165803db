#pragma once

#include <string>
#include <string_view>

namespace ui {

// A text of the system's own screens (the composers, the event editor, the store page, the photo
// picker, the activity sheet): its English form in the language the device shows, the first of
// the package's preferred localizations that the system speaks (en, de, es, fr, it, ru). English
// in any other language, and for a text the system does not have.
std::string systemText(std::string_view english);

}  // namespace ui
