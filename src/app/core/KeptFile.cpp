/*
 * Thin wrappers over the base file calls: a failed read becomes no content, while write and remove
 * hand their status back for the caller to judge.
 */
#include "app/core/KeptFile.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/Log.h"

namespace keptfile {

std::optional<std::string> read(const std::string& path, std::uint64_t maxBytes,
                                std::string_view what) {
    auto text = base::readTextFile(path, base::FileLock::None, base::FileLinks::Refuse, maxBytes);
    if (text.ok()) return std::move(*text);
    const base::Error& error = text.error();
    // The code is compared only together with its domain; a missing file is the one failure that
    // returns without a warning.
    if (error.domain() != base::kBaseErrorDomain || error.code() != base::kFileNotFoundError)
        LOG_WARNING("{}: the kept file is not used: {}", what, error.description());
    return std::nullopt;
}

base::Status write(const std::string& path, std::string_view text) {
    return base::writeFileAtomically(path, text, -1, base::FileSync::Unsynced);
}

base::Status remove(const std::string& path) {
    return base::removeFileAndSpare(path);
}

}  // namespace keptfile
