/*
 * Serves a folder of picture files as assets addressed by URL, and saves new pictures into it. A
 * URL is checked and turned into a file name before the disk is touched; the picture is then
 * decoded on a serial background queue, joined with its side file, and posted to the main loop.
 * Saving runs the other way, but encodes and writes on the calling thread and posts only the
 * answer. The queued decode captures the path and handlers, not the library object, so the library
 * may be destroyed while a decode is pending.
 */
#include "platform/svc/PhotoLibrary.h"

#include <algorithm>

#include "platform/base/AtomicFile.h"
#include "platform/base/Environment.h"
#include "platform/base/Files.h"
#include "platform/base/Json.h"
#include "platform/base/OperationQueue.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Text.h"
#include "platform/gfx/Image.h"

namespace svc {

namespace {

constexpr const char* kSideFileExtension = ".json";
// 64 << 10 is 65536 bytes, the limit passed to readFile so that a huge side file is not loaded
// whole.
constexpr std::uint64_t kMaxSideFileBytes = 64 << 10;

// Compares in lower case, so "A.JPG" counts. The side file "IMG_1.png.json" has the extension
// "json" and so is not listed as a photo.
bool isImageName(const std::string& name) {
    const std::string ext = base::text::asciiLowercase(base::files::pathExtension(name));
    return ext == "png" || ext == "jpg" || ext == "jpeg";
}

// A name that stays inside the folder: no separators, not hidden, not "." or "..".
bool isPlainName(const std::string& name) {
    // The empty test must come before name[0]. A NUL is refused because C file calls would take it
    // as the end of the name.
    return !name.empty() && name[0] != '.' && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// One photo at a time: each may hold a decoded picture of up to 16 MB.
base::OperationQueue& decodeQueue() {
    static base::OperationQueue* queue = [] {
        auto* q = new base::OperationQueue;  // lives until exit: a decode may still be running then
        q->setMaxConcurrentOperationCount(1);
        return q;
    }();
    return *queue;
}

// Codes tell the stages apart: 1 the folder, 2 reading a photo, 3 saving one.
base::Error libraryError(std::int64_t code, const std::string& description) {
    return base::Error::withDescription(PhotoLibrary::kErrorDomain, code, description);
}

}  // namespace

PhotoLibrary::PhotoLibrary(std::string folder) : folder_(std::move(folder)) {}

std::string PhotoLibrary::defaultFolder() {
    return base::environmentValue(kFolderVariable,
                                  base::files::join(base::files::home(), "PhotoLibrary"));
}

std::string PhotoLibrary::urlForFileName(const std::string& name) {
    return kURLPrefix + base::text::percentEncode(name);
}

// The name is checked after decoding, so an escaped separator is caught too: an id of "a%2Fb.png"
// decodes to "a/b.png" and gives none.
std::optional<std::string> PhotoLibrary::fileNameOfURL(const std::string& url) {
    const std::string prefix = kURLPrefix;
    // compare() clamps to the URL's length, so a URL shorter than the prefix is merely unequal.
    // Passing this test also keeps the substr below within range.
    if (url.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    auto name = base::text::percentDecode(std::string_view(url).substr(prefix.size()));
    if (!name || !isPlainName(*name) || !isImageName(*name)) return std::nullopt;
    return name;
}

// Applies the same two name tests as fileNameOfURL, so that a listed URL is not refused for its
// name when it comes back to assetForURL.
std::vector<std::string> PhotoLibrary::assetURLs() const {
    std::vector<std::string> urls;
    // Only regular files: a named pipe there would hold the picker.
    for (const auto& name : base::files::listFiles(folder_))
        if (isPlainName(name) && isImageName(name)) urls.push_back(urlForFileName(name));
    return urls;
}

void PhotoLibrary::readSideFile(const std::string& json, int& orientation, base::Value& metadata) {
    // Both outputs are reset first, so text that does not parse, or is no dictionary, leaves 0 and
    // a null value and nothing from the caller.
    orientation = 0;
    metadata = {};
    auto parsed = base::parseJson(json);
    if (!parsed || !parsed->isDictionary()) return;
    const std::int64_t o = (*parsed)["orientation"].intValue(0);
    // The range is tested on the 64-bit value, before narrowing: 4294967297 would be cut to 1 by a
    // 32-bit int, but gives 0 here.
    orientation = o >= 0 && o <= 7 ? static_cast<int>(o) : 0;
    if (const auto* m = parsed->find("metadata"); m && m->isDictionary()) metadata = *m;
}

void PhotoLibrary::assetForURL(const std::string& url, AssetHandler result,
                               FailureHandler failure) {
    if (!base::files::isDirectory(folder_)) {
        base::postToMain([failure] {
            if (failure) failure(libraryError(1, "The photo library cannot be read"));
        });
        return;
    }
    const auto name = fileNameOfURL(url);
    const std::string path = name ? base::files::join(folder_, *name) : std::string();
    // A URL of the wrong form and a missing file get the same answer, an empty result; `failure`
    // is kept for a folder or picture that cannot be read.
    if (!name || !base::files::exists(path)) {
        base::postToMain([result] {
            if (result) result(std::nullopt);
        });
        return;
    }
    // A photo of many pixels takes a while to decode: never on the main thread.
    decodeQueue().addOperation(
        [url, path, result = std::move(result), failure = std::move(failure)] {
            auto image = gfx::Image::fromFileDecoded(path);
            auto bitmap = image ? gfx::RawBitmap::fromImage(*image) : std::nullopt;
            if (!bitmap) {
                base::postToMain([failure] {
                    if (failure) failure(libraryError(2, "The photo cannot be read"));
                });
                return;
            }
            // Starts upright and without metadata, which is what a photo with no side file keeps.
            Asset asset{url, std::move(*bitmap), 0, {}};
            if (auto side = base::readFile(path + kSideFileExtension, base::FileLock::None,
                                           base::FileLinks::Follow, kMaxSideFileBytes))
                readSideFile(std::string(side->begin(), side->end()), asset.orientation,
                             asset.metadata);
            base::postToMain([result, asset = std::move(asset)] {
                if (result) result(asset);
            });
        });
}

void PhotoLibrary::writeImageToSavedPhotosAlbum(const gfx::RawBitmap& bitmap, int orientation,
                                                const base::Value& metadata,
                                                WriteHandler completion) {
    // Holds its own copy of the handler, since the success path at the end needs it as well.
    auto fail = [completion](const std::string& why) {
        base::postToMain([completion, why] {
            if (completion) completion({}, libraryError(3, why));
        });
    };
    if (failsWrites_) return fail("The photo could not be saved");
    auto image = bitmap.toImage();
    auto png = image ? image->pngData() : std::nullopt;
    if (!png) return fail("The photo could not be encoded");
    // The person's own folder of pictures may be a link to one kept elsewhere: only a missing
    // one is made here (a folder of another user is still not written in).
    if (!base::files::isDirectory(folder_) && !base::files::createDirectories(folder_))
        return fail("The photo library cannot be made");
    // Takes the lowest free number, so gaps are filled: with IMG_1.png and IMG_3.png present the
    // new photo is IMG_2.png.
    int n = 1;
    std::string name;
    const auto names = base::files::list(folder_);
    do {
        name = "IMG_" + std::to_string(n++) + ".png";
    } while (std::find(names.begin(), names.end(), name) != names.end());
    const std::string path = base::files::join(folder_, name);
    base::Value side = base::Value::dictionary({{"orientation", orientation}});
    // Left out unless it is a dictionary, the one kind readSideFile accepts.
    if (metadata.isDictionary()) side["metadata"] = metadata;
    // The picture is written first; if that fails, || skips the side file.
    if (!base::writeFileAtomically(path, *png) ||
        !base::writeFileAtomically(path + kSideFileExtension, base::toJson(side)))
        return fail("The photo could not be saved");
    base::postToMain([completion, url = urlForFileName(name)] {
        if (completion) completion(url, std::nullopt);
    });
}

}  // namespace svc
