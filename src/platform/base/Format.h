#pragma once

#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/base/Value.h"

namespace base::text {

// Formats like the system's printf-style string formats, safely: the format string may come from
// a translation or any other untrusted text.
//  - "%@" renders any Value as the system would describe it; numbers print as numbers.
//  - "%d %i %u %x %X %o %f %F %e %E %g %G %a %A %s %c %C %%" with flags (- + space 0 #), width,
//    precision ("*" takes an argument), length modifiers (hh h l ll q L z t j) and positional
//    arguments ("%2$@", "%1$.1f").
//  - A missing argument prints nothing, a value of another type is converted (a string to "%d"
//    reads its leading integer), extra arguments are ignored, and an unknown or unfinished
//    specifier is copied as it stands.
std::string format(std::string_view fmt, const std::vector<Value>& args);

template <class... Args>
requires(!(sizeof...(Args) == 1 &&
           (std::same_as<std::remove_cvref_t<Args>, std::vector<Value>> && ...))) std::string
    format(std::string_view fmt, Args&&... args) {
    return format(fmt, std::vector<Value>{Value(std::forward<Args>(args))...});
}

}  // namespace base::text
