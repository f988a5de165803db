/*
 * Turns the strip's photo list into a small JSON object and back: a marker naming the feed, and an
 * array of id and thumbnail pairs. A file's text goes through the same strict parser as any other
 * text, so a page is accepted whole or not at all. Nothing is remembered between calls; the caller
 * holds the page.
 */
#include "app/shell/KeptStripPage.h"

#include "app/core/KeptFile.h"
#include "platform/base/Files.h"
#include "platform/base/Json.h"
#include "platform/base/Log.h"

namespace {
constexpr const char* kFeedKey = "feed";
constexpr const char* kWeekTop = "top_week";
constexpr const char* kPhotosKey = "photos";
constexpr const char* kIdKey = "id";
constexpr const char* kThumbnailKey = "thumbnail";

// The type checks come before the two dereferences, which rely on them. An id of 0 or below
// refuses the entry, as does an address over 4096 bytes.
std::optional<KeptStripPhoto> photoOf(const base::Value& entry) {
    const base::Value* id = entry.find(kIdKey);
    const base::Value* thumbnail = entry.find(kThumbnailKey);
    if (!id || !id->isInteger() || !thumbnail || !thumbnail->isString()) return std::nullopt;
    const std::int64_t photoId = *id->getInteger();
    const std::string& url = *thumbnail->getString();
    if (photoId <= 0 || url.size() > KeptStripPage::kMaxUrlBytes) return std::nullopt;
    return KeptStripPhoto{photoId, url};
}
}  // namespace

std::string KeptStripPage::path() {
    return base::files::join(base::files::cachesPath(), kFileName);
}

std::optional<std::vector<KeptStripPhoto>> KeptStripPage::parse(std::string_view text) {
    auto value = base::parseJson(text);
    if (!value.ok() || !value->getDictionary()) return std::nullopt;
    const base::Value* feed = value->find(kFeedKey);
    const base::Value* photos = value->find(kPhotosKey);
    // Twelve photos pass and thirteen refuse the page. An empty array passes too and gives a page
    // without photos, which differs from no page.
    if (!feed || !feed->getString() || *feed->getString() != kWeekTop || !photos ||
        !photos->getArray() || photos->getArray()->size() > kMaxPhotos)
        return std::nullopt;
    std::vector<KeptStripPhoto> out;
    for (const base::Value& entry : *photos->getArray()) {
        auto photo = photoOf(entry);
        if (!photo) return std::nullopt;
        out.push_back(std::move(*photo));
    }
    return out;
}

// Applies none of the limits that `parse` checks, so the caller must keep to them: a list of 13
// would be written, then refused at the next read.
std::string KeptStripPage::text(const std::vector<KeptStripPhoto>& photos) {
    base::Array list;
    for (const auto& photo : photos)
        list.push_back(
            base::Dictionary{{kIdKey, photo.photoId}, {kThumbnailKey, photo.thumbnailUrl}});
    return base::toJson(base::Dictionary{{kFeedKey, kWeekTop}, {kPhotosKey, std::move(list)}});
}

std::optional<std::vector<KeptStripPhoto>> KeptStripPage::read() {
    auto text = keptfile::read(path(), kMaxBytes, "home strip");
    if (!text) return std::nullopt;
    auto page = parse(*text);
    // Only text that was read but not accepted is logged here; the return above covers a file that
    // gave no text.
    if (!page) LOG_WARNING("home strip: the kept page is damaged and not used");
    return page;
}

base::Status KeptStripPage::write(const std::vector<KeptStripPhoto>& photos) {
    return keptfile::write(path(), text(photos));
}
