#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Error.h"

// One photo of the home strip as the strip last showed it: enough to draw its cell.
struct KeptStripPhoto {
    std::int64_t photoId = 0;
    std::string thumbnailUrl;
    bool operator==(const KeptStripPhoto&) const = default;
};

// The week's top page the home strip last showed, kept in a small file of the caches folder: a
// launch draws the strip from it without opening the social store, which is read once the first
// screen is up. Like the store, it is a cache: a missing or damaged file is no page.
class KeptStripPage {
  public:
    static constexpr const char* kFileName = "HomeStrip.json";
    // A page holds at most this many photos, and its file at most kMaxBytes.
    static constexpr std::size_t kMaxPhotos = 12;
    static constexpr std::uint64_t kMaxBytes = 64 * 1024;
    static constexpr std::size_t kMaxUrlBytes = 4096;

    static std::string path();  // <caches>/HomeStrip.json
    // The page in the file, none when it is missing, damaged or not the user's own file.
    static std::optional<std::vector<KeptStripPhoto>> read();
    static base::Status write(const std::vector<KeptStripPhoto>& photos);

    // The file's text and back; a text that is not such a page is none.
    static std::optional<std::vector<KeptStripPhoto>> parse(std::string_view text);
    static std::string text(const std::vector<KeptStripPhoto>& photos);
};
