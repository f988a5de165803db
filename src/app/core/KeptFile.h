#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/Error.h"

// The small files of the caches folder that a later launch draws its first screen from before a
// store opens. They are caches: a file that is missing, past its cap, a link or unreadable is no
// content (logged under `what` unless it is simply missing), and a write lost to a crash only
// costs the next launch a read of the store.
namespace keptfile {

std::optional<std::string> read(const std::string& path, std::uint64_t maxBytes,
                                std::string_view what);
// Written atomically, without waiting for the disk.
base::Status write(const std::string& path, std::string_view text);
// Removes the file, only when it is the user's own file: a folder or another user's entry in its
// place is left (an error). A missing file is none.
base::Status remove(const std::string& path);

}  // namespace keptfile
