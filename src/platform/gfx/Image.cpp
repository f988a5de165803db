#include "platform/gfx/Image.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/base/AtomicFile.h"
#include "platform/base/Bundle.h"
#include "platform/base/Log.h"
#include "platform/base/Once.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/Text.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/JpegHeader.h"
#include "platform/gfx/PngEncoder.h"

namespace gfx {

namespace {

constexpr const char* kErrorDomain = "GfxImageErrorDomain";
// Larger images are refused before decoding: a few bytes of header must not cost gigabytes.
constexpr int kMaxSide = 16384;
constexpr long long kMaxPixels = 64LL * 1024 * 1024;
// What an image file may hold: a larger one is refused unread.
constexpr std::uint64_t kMaxFileBytes = 32 << 20;
// The most pixels a picture is decoded to. The largest place the application draws one in is a
// tablet's screen at 2x (2048 × 1536), which a square of its long side holds: a JPEG larger than
// that decodes at a reduced scale of its codec, another format is refused before decoding (a
// small file of many pixels would cost a gigabyte and half a minute).
constexpr long long kMaxDecodedPixels = 2048LL * 2048;

using detail::Bitmap;
using detail::unpremultiply;

std::uint32_t premultiply(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    auto mul = [a](std::uint8_t c) { return std::uint32_t((c * a + 127) / 255); };
    return std::uint32_t(a) << 24 | mul(r) << 16 | mul(g) << 8 | mul(b);
}

void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<base::Data*>(context);
    auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

// "icon@2x.png" -> 2.
double scaleFromPath(const std::string& path) {
    std::string stem = std::filesystem::path(path).stem().string();
    if (stem.ends_with("@2x")) return 2;
    if (stem.ends_with("@3x")) return 3;
    return 1;
}

bool sizeAcceptable(long long w, long long h) {
    return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide && w * h <= kMaxPixels;
}

const char* stbReason() {
    const char* reason = stbi_failure_reason();
    return reason ? reason : "unknown format";
}

struct NamedState {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<Image>, std::less<>> cache;
    Image::NamedResolver resolver;
    double preferredScale = 1;
};

NamedState& namedState() {
    static base::SharedSlot<NamedState> slot;
    return *slot.get();
}

std::optional<std::string> resolveInBundle(const std::string& name, const std::string& type) {
    std::shared_ptr<base::Bundle> bundle = base::Bundle::main();
    if (!bundle) return std::nullopt;
    // "icons/star" is "star" in the folder "icons".
    const std::size_t slash = name.rfind('/');
    if (slash == std::string::npos) return bundle->pathForResource(name, type);
    return bundle->pathForResource(name.substr(slash + 1), type, name.substr(0, slash));
}

std::string lowerExtension(const std::string& name) {
    return base::text::asciiLowercase(std::filesystem::path(name).extension().string());
}

// Opened without blocking and read only when it is a regular file within the cap: a named pipe
// (or a link to one) in a photo folder never holds the reader.
std::optional<base::Data> readImageBytes(const std::string& path) {
    auto bytes = base::readFile(path, base::FileLock::None, base::FileLinks::Follow, kMaxFileBytes);
    if (!bytes) {
        LOG_WARNING("cannot read image file {}", path);
        return std::nullopt;
    }
    return std::move(*bytes);
}

// The size in the header of PNG or JPEG bytes, when it is one an image may have.
std::optional<std::pair<int, int>> headerSize(const base::Data& data) {
    if (data.empty() || data.size() > std::size_t(INT_MAX)) {
        LOG_WARNING("cannot decode image: {} bytes", data.size());
        return std::nullopt;
    }
    int w = 0, h = 0, channels = 0;
    if (detail::isJpeg(data.data(), data.size())) {
        // stb's own header read builds every Huffman table on the way to the frame.
        auto size = jpegSize(data.data(), data.size());
        if (!size) {
            LOG_WARNING("cannot decode image: not a JPEG frame the decoder reads");
            return std::nullopt;
        }
        std::tie(w, h) = *size;
    } else if (!stbi_info_from_memory(data.data(), int(data.size()), &w, &h, &channels)) {
        LOG_WARNING("cannot decode image: {}", stbReason());
        return std::nullopt;
    }
    if (!sizeAcceptable(w, h)) {
        LOG_WARNING("image of {}x{} pixels refused", w, h);
        return std::nullopt;
    }
    return std::pair{w, h};
}

// The size an image of width × height pixels decodes at for a place of target pixels (the whole
// picture when a side is 0), within kMaxDecodedPixels; none, with a log line, when it cannot be.
std::optional<std::pair<int, int>> decodedSize(const base::Data& data, int width, int height,
                                               int targetWidth = 0, int targetHeight = 0) {
    std::optional<std::pair<int, int>> size;
    if (detail::isJpeg(data.data(), data.size()))
        size = detail::jpegDecodedSize(width, height, targetWidth, targetHeight, kMaxDecodedPixels);
    else if (static_cast<long long>(width) * height <= kMaxDecodedPixels)
        size = std::pair{width, height};
    if (!size) LOG_WARNING("image of {}x{} pixels is too large to decode", width, height);
    return size;
}

// A file's bytes with the pixel size its header gives and the size it decodes at whole.
struct ImageFile {
    base::Data data;
    int width = 0, height = 0;
    int decodedWidth = 0, decodedHeight = 0;
};

// None, with a log line, when the file cannot be read or its header is not an acceptable image.
std::optional<ImageFile> readImageFile(const std::string& path) {
    std::optional<base::Data> data = readImageBytes(path);
    if (!data) return std::nullopt;
    std::optional<std::pair<int, int>> size = headerSize(*data);
    std::optional<std::pair<int, int>> decoded =
        size ? decodedSize(*data, size->first, size->second) : std::nullopt;
    if (!decoded) {
        LOG_WARNING("image file {} is not a readable PNG or JPEG", path);
        return std::nullopt;
    }
    return ImageFile{std::move(*data), size->first, size->second, decoded->first, decoded->second};
}

std::shared_ptr<Bitmap> decode(const base::Data& data) {
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(data.data(), int(data.size()), &w, &h, &channels, 4);
    if (!pixels) {
        LOG_WARNING("cannot decode image: {}", stbReason());
        return nullptr;
    }
    // Photos come one after another at the same size: their buffers are reused.
    auto bitmap = detail::pooledBitmap(w, h);
    const std::size_t n = std::size_t(w) * std::size_t(h);
    std::uint32_t* out = bitmap->pixels.data();
    const stbi_uc* p = pixels;
    for (std::size_t i = 0; i < n; ++i, p += 4) {
        // Most pixels (every one of a JPEG) are opaque and stay as they are.
        out[i] = p[3] == 255
                     ? 0xFF000000u | std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2]
                     : premultiply(p[0], p[1], p[2], p[3]);
    }
    stbi_image_free(pixels);
    return bitmap;
}

// The picture of width × height pixels decoded at a size decodedSize gave. A JPEG smaller than
// its own size, or one asked of the codec first, comes from the codec; a whole picture otherwise
// (and when the codec cannot read it) from the general decoder, within the budget. None when it
// does not decode to that size.
std::shared_ptr<Bitmap> decodeAt(const base::Data& data, int width, int height, int decodedWidth,
                                 int decodedHeight, bool codecFirst = false) {
    std::shared_ptr<Bitmap> bitmap;
    const bool whole = decodedWidth == width && decodedHeight == height;
    if (detail::isJpeg(data.data(), data.size()) && (codecFirst || !whole))
        bitmap = detail::decodeJpegAtSize(data.data(), data.size(), decodedWidth, decodedHeight);
    if (!bitmap && whole && static_cast<long long>(width) * height <= kMaxDecodedPixels)
        bitmap = decode(data);
    if (bitmap && (bitmap->width != decodedWidth || bitmap->height != decodedHeight)) {
        LOG_WARNING("image decoded at {}x{} pixels where its header gave {}x{}", bitmap->width,
                    bitmap->height, decodedWidth, decodedHeight);
        return nullptr;
    }
    return bitmap;
}

}  // namespace

namespace detail {

// A bitmap made once, by whichever thread draws the image first: package images keep their
// encoded bytes until then, images of one colour their colour.
struct DeferredBitmap {
    std::function<std::shared_ptr<const Bitmap>()> make;
    base::Once once;
    std::shared_ptr<const Bitmap> bitmap;
};

}  // namespace detail

Image::Image(PrivateTag, std::shared_ptr<const detail::Bitmap> bitmap, double scale)
    : bitmap_(std::move(bitmap)), scale_(scale > 0 ? scale : 1) {
    if (bitmap_) {
        pixelWidth_ = bitmap_->width;
        pixelHeight_ = bitmap_->height;
    }
}

const detail::Bitmap& Image::bitmap() const {
    if (bitmap_) return *bitmap_;
    detail::DeferredBitmap& d = *deferred_;
    d.once([&d] {
        d.bitmap = d.make();
        d.make = nullptr;
    });
    return *d.bitmap;
}

std::shared_ptr<Image> Image::deferred(
    int pixelWidth, int pixelHeight, double scale,
    std::function<std::shared_ptr<const detail::Bitmap>()> make) {
    auto deferred = std::make_shared<detail::DeferredBitmap>();
    deferred->make = std::move(make);
    auto image = std::make_shared<Image>(PrivateTag{}, nullptr, scale);
    image->deferred_ = std::move(deferred);
    image->pixelWidth_ = pixelWidth;
    image->pixelHeight_ = pixelHeight;
    return image;
}

std::shared_ptr<Image> Image::deferredFromFile(const std::string& path) {
    std::optional<ImageFile> file = readImageFile(path);
    if (!file) return nullptr;
    const int width = file->decodedWidth, height = file->decodedHeight;
    // A picture decoded smaller keeps the size in points of the whole file.
    const double scale = scaleFromPath(path) * double(width) / double(file->width);
    auto decodeOnce = [encoded = std::move(file->data), path,
                       stored = std::pair{file->width, file->height}, width, height] {
        std::shared_ptr<Bitmap> bitmap =
            decodeAt(encoded, stored.first, stored.second, width, height);
        if (!bitmap) {
            // The header was readable but the rest is not: draw nothing of the promised size.
            LOG_WARNING("image file {} cannot be decoded; drawn empty", path);
            bitmap = std::make_shared<Bitmap>(width, height);
        }
        return std::shared_ptr<const Bitmap>(std::move(bitmap));
    };
    return deferred(width, height, scale, std::move(decodeOnce));
}

std::shared_ptr<Image> Image::fromBitmap(std::shared_ptr<const detail::Bitmap> bitmap, double scale,
                                         std::string name) {
    if (!bitmap || bitmap->width <= 0 || bitmap->height <= 0) return nullptr;
    auto image = std::make_shared<Image>(PrivateTag{}, std::move(bitmap), scale);
    image->name_ = std::move(name);
    return image;
}

std::shared_ptr<Image> Image::copy() const {
    return std::make_shared<Image>(*this);
}

// ---- named images ----

void Image::setNamedResolver(NamedResolver resolver) {
    std::lock_guard lock(namedState().mutex);
    namedState().resolver = std::move(resolver);
    namedState().cache.clear();
}

void Image::setPreferredScale(double scale) {
    std::lock_guard lock(namedState().mutex);
    if (namedState().preferredScale != scale) namedState().cache.clear();
    namedState().preferredScale = scale > 0 ? scale : 1;
}

void Image::clearNamedCache() {
    std::lock_guard lock(namedState().mutex);
    namedState().cache.clear();
}

std::shared_ptr<Image> Image::named(const std::string& name) {
    if (name.empty()) return nullptr;
    NamedState& state = namedState();
    std::lock_guard lock(state.mutex);
    if (auto it = state.cache.find(name); it != state.cache.end()) return it->second;

    std::string stem = name;
    std::vector<std::string> types = {"png", "jpg", "jpeg"};
    const std::string ext = lowerExtension(name);
    if (ext == ".png" || ext == ".jpg" || ext == ".jpeg") {
        stem = name.substr(0, name.size() - ext.size());
        types = {name.substr(name.size() - ext.size() + 1)};
    }
    std::vector<std::string> stems;
    if (stem.ends_with("@2x") || stem.ends_with("@3x")) {
        stems = {stem};
    } else if (state.preferredScale >= 3) {
        stems = {stem + "@3x", stem + "@2x", stem};
    } else if (state.preferredScale >= 2) {
        stems = {stem + "@2x", stem};
    } else {
        stems = {stem, stem + "@2x"};
    }
    for (const std::string& s : stems) {
        for (const std::string& type : types) {
            std::optional<std::string> path =
                state.resolver ? state.resolver(s, type) : resolveInBundle(s, type);
            if (!path) continue;
            std::shared_ptr<Image> image = deferredFromFile(*path);
            if (!image) continue;
            image->name_ = name;
            state.cache.emplace(name, image);
            return image;
        }
    }
    LOG_WARNING("no image named \"{}\" in the package", name);
    return nullptr;
}

// ---- decoding ----

std::shared_ptr<Image> Image::fromFile(const std::string& path) {
    std::shared_ptr<Image> image = deferredFromFile(path);
    if (image) image->name_ = std::filesystem::path(path).filename().string();
    return image;
}

std::shared_ptr<Image> Image::fromFileDecoded(const std::string& path) {
    std::optional<base::Data> data = readImageBytes(path);
    if (!data) return nullptr;
    std::shared_ptr<Image> image = fromData(*data, scaleFromPath(path));
    if (!image) {
        LOG_WARNING("image file {} is not a readable PNG or JPEG", path);
        return nullptr;
    }
    image->name_ = std::filesystem::path(path).filename().string();
    return image;
}

std::shared_ptr<Image> Image::fromFileToFill(const std::string& path, Size pixels) {
    std::optional<ImageFile> file = readImageFile(path);
    if (!file) return nullptr;
    const base::Data& data = file->data;
    const int targetWidth = int(std::ceil(std::clamp(pixels.width, 1.0, double(kMaxSide))));
    const int targetHeight = int(std::ceil(std::clamp(pixels.height, 1.0, double(kMaxSide))));
    auto size = decodedSize(data, file->width, file->height, targetWidth, targetHeight);
    std::shared_ptr<Bitmap> bitmap =
        size ? decodeAt(data, file->width, file->height, size->first, size->second, true) : nullptr;
    // A JPEG the codec does not read at a reduced scale may still be read whole.
    if (!bitmap && size && (size->first != file->width || size->second != file->height))
        bitmap = decodeAt(data, file->width, file->height, file->decodedWidth, file->decodedHeight);
    if (!bitmap) {
        LOG_WARNING("image file {} is not a readable PNG or JPEG", path);
        return nullptr;
    }
    bitmap = detail::halvedToFill(std::move(bitmap), targetWidth, targetHeight);
    // The same size in points as the whole file.
    const double scale = scaleFromPath(path) * double(bitmap->width) / double(file->width);
    auto image = fromBitmap(std::move(bitmap), scale);
    if (image) image->name_ = std::filesystem::path(path).filename().string();
    return image;
}

std::shared_ptr<Image> Image::fromData(const base::Data& data, double scale) {
    auto stored = headerSize(data);
    auto size = stored ? decodedSize(data, stored->first, stored->second) : std::nullopt;
    if (!size) return nullptr;
    auto bitmap = decodeAt(data, stored->first, stored->second, size->first, size->second);
    if (!bitmap) {
        LOG_WARNING("cannot decode image of {}x{} pixels", stored->first, stored->second);
        return nullptr;
    }
    // A picture decoded smaller keeps its size in points.
    return fromBitmap(std::move(bitmap), scale * double(size->first) / double(stored->first));
}

std::shared_ptr<Image> Image::fromRgba(int w, int h, const std::vector<std::uint8_t>& rgba,
                                       double scale) {
    if (!sizeAcceptable(w, h) || rgba.size() != std::size_t(w) * std::size_t(h) * 4) {
        LOG_WARNING("RGBA image of {}x{} pixels with {} bytes refused", w, h, rgba.size());
        return nullptr;
    }
    auto bitmap = std::make_shared<Bitmap>(w, h);
    for (std::size_t i = 0; i < bitmap->pixels.size(); ++i) {
        const std::uint8_t* p = rgba.data() + 4 * i;
        bitmap->pixels[i] = premultiply(p[0], p[1], p[2], p[3]);
    }
    return fromBitmap(std::move(bitmap), scale);
}

std::shared_ptr<Image> Image::filled(Color color, Size size, double scale) {
    if (!(scale > 0)) scale = 1;
    const double wd = std::ceil(size.width * scale), hd = std::ceil(size.height * scale);
    if (!(wd > 0 && hd > 0 && wd <= kMaxSide && hd <= kMaxSide)) return nullptr;
    auto c8 = [](double v) { return std::uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    const std::uint32_t pixel =
        premultiply(c8(color.r()), c8(color.g()), c8(color.b()), c8(color.a()));
    // Bars and backgrounds ask for screen-wide images of one colour: fill them when first drawn.
    auto fill = [w = int(wd), h = int(hd), pixel] {
        auto bitmap = std::make_shared<Bitmap>(w, h);
        std::fill(bitmap->pixels.begin(), bitmap->pixels.end(), pixel);
        return std::shared_ptr<const Bitmap>(std::move(bitmap));
    };
    return deferred(int(wd), int(hd), scale, std::move(fill));
}

// ---- queries ----

int Image::pixelWidth() const {
    return pixelWidth_;
}
int Image::pixelHeight() const {
    return pixelHeight_;
}

Size Image::size() const {
    Size s{pixelWidth_ / scale_, pixelHeight_ / scale_};
    switch (orientation_) {
        case Orientation::Left:
        case Orientation::Right:
        case Orientation::LeftMirrored:
        case Orientation::RightMirrored:
            return {s.height, s.width};
        default:
            return s;
    }
}

Color Image::pixel(int x, int y) const {
    const Bitmap& b = bitmap();
    if (x < 0 || y < 0 || x >= b.width || y >= b.height) return Color::clear();
    std::uint8_t c[4];
    unpremultiply(b.pixels[std::size_t(y) * std::size_t(b.width) + std::size_t(x)], c);
    return Color::from8Bit(c[0], c[1], c[2], c[3] / 255.0);
}

std::vector<std::uint8_t> Image::rgba() const {
    const Bitmap& b = bitmap();
    std::vector<std::uint8_t> out(b.pixels.size() * 4);
    for (std::size_t i = 0; i < b.pixels.size(); ++i) unpremultiply(b.pixels[i], &out[4 * i]);
    return out;
}

// ---- encoding ----

std::optional<base::Data> Image::pngData(PngCompression compression) const {
    return detail::encodePng(bitmap(), compression);
}

std::optional<base::Data> Image::jpegData(double quality) const {
    const Bitmap& b = bitmap();
    // Premultiplied channels are the image over black, which is what a format without alpha shows.
    std::vector<std::uint8_t> rgb(b.pixels.size() * 3);
    for (std::size_t i = 0; i < b.pixels.size(); ++i) {
        const std::uint32_t px = b.pixels[i];
        rgb[3 * i] = std::uint8_t(px >> 16);
        rgb[3 * i + 1] = std::uint8_t(px >> 8);
        rgb[3 * i + 2] = std::uint8_t(px);
    }
    const int q = std::clamp(int(std::lround(std::isfinite(quality) ? quality * 100 : 90)), 1, 100);
    base::Data out;
    if (!stbi_write_jpg_to_func(appendBytes, &out, b.width, b.height, 3, rgb.data(), q)) {
        LOG_ERROR("JPEG encoding of a {}x{} image failed", b.width, b.height);
        return std::nullopt;
    }
    return out;
}

base::Status Image::writePng(const std::string& path, PngCompression compression) const {
    std::optional<base::Data> data = pngData(compression);
    if (!data) return base::Error::withDescription(kErrorDomain, 1, "PNG encoding failed");
    // A picture for others to look at, not a person's data.
    if (!base::writeFileAtomically(path, *data, 0644)) {
        LOG_ERROR("cannot write image file {}", path);
        return base::Error::withDescription(kErrorDomain, 2, "cannot write " + path);
    }
    return {};
}

// ---- derived images ----

std::shared_ptr<Image> Image::resizableImage(const EdgeInsets& caps, ResizingMode mode) const {
    auto image = copy();
    auto positive = [](double v) { return std::isfinite(v) ? std::max(0.0, v) : 0.0; };
    image->capInsets_ = EdgeInsets{positive(caps.top), positive(caps.left), positive(caps.bottom),
                                   positive(caps.right)};
    image->resizingMode_ = mode;
    return image;
}

std::shared_ptr<Image> Image::stretchableImage(int leftCapWidth, int topCapHeight) const {
    const Size s = size();
    EdgeInsets caps;
    if (leftCapWidth > 0) {
        caps.left = leftCapWidth;
        caps.right = std::max(0.0, s.width - leftCapWidth - 1);
    }
    if (topCapHeight > 0) {
        caps.top = topCapHeight;
        caps.bottom = std::max(0.0, s.height - topCapHeight - 1);
    }
    auto image = resizableImage(caps, ResizingMode::Stretch);
    image->leftCap_ = std::max(0, leftCapWidth);
    image->topCap_ = std::max(0, topCapHeight);
    return image;
}

std::shared_ptr<Image> Image::withScale(double scale, Orientation orientation) const {
    auto image = copy();
    image->scale_ = scale > 0 ? scale : 1;
    image->orientation_ = orientation;
    return image;
}

std::shared_ptr<Image> Image::cropped(const Rect& pixelRect) const {
    const Bitmap& b = bitmap();
    const Rect r = pixelRect.integral().intersection(Rect(0, 0, b.width, b.height));
    if (r.isEmpty()) return nullptr;
    const int x0 = int(r.minX()), y0 = int(r.minY()), w = int(r.width()), h = int(r.height());
    auto bitmap = std::make_shared<Bitmap>(w, h);
    for (int y = 0; y < h; ++y) {
        const auto* src =
            b.pixels.data() + std::size_t(y0 + y) * std::size_t(b.width) + std::size_t(x0);
        std::copy(src, src + w, bitmap->pixels.data() + std::size_t(y) * std::size_t(w));
    }
    auto image = fromBitmap(std::move(bitmap), scale_, name_);
    image->orientation_ = orientation_;
    return image;
}

}  // namespace gfx
