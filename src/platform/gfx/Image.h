#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Error.h"
#include "platform/base/Value.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/Geometry.h"

namespace gfx {

namespace detail {
struct Bitmap;
struct DeferredBitmap;
}  // namespace detail

// How hard the PNG encoder works: Fast (deflate's fastest level, rows unfiltered) or Small (its
// best level, the best filter per row).
enum class PngCompression { Fast, Small };

// An immutable bitmap with a scale (pixels = points * scale), an orientation and optional cap
// insets for drawing stretched in nine slices. Images are shared; operations return new images.
class Image {
  public:
    enum class Orientation {
        Up,
        Down,
        Left,
        Right,
        UpMirrored,
        DownMirrored,
        LeftMirrored,
        RightMirrored
    };
    enum class ResizingMode { Tile, Stretch };

    // Finds the path of a package image by name and type ("png", "jpg"); none when absent.
    using NamedResolver =
        std::function<std::optional<std::string>(const std::string& name, const std::string& type)>;

    // The package image of that name ("button", "button.png", "icons/star"), shared per name;
    // on a 2x screen "name@2x" is preferred. None (and a log line) when the package has none.
    static std::shared_ptr<Image> named(const std::string& name);
    // Replaces how names become paths (the main bundle by default); empty restores the bundle.
    static void setNamedResolver(NamedResolver resolver);
    // The screen scale `named` looks for first (1 by default).
    static void setPreferredScale(double scale);
    static void clearNamedCache();

    // A PNG or JPEG file; a name ending in "@2x" / "@3x" gives that scale. The file is read and
    // its size taken from the header at once; its pixels are decoded on first use, and a body that
    // does not decode then draws clear at that size, with a log line. None (and a log line) when
    // the file cannot be read or its header is not an image's.
    static std::shared_ptr<Image> fromFile(const std::string& path);
    // The same, decoded now: none (and a log line) when any part of the file does not decode.
    // For callers that judge a file rather than only show it.
    static std::shared_ptr<Image> fromFileDecoded(const std::string& path);
    // A PNG or JPEG file for a place of `pixels` it is to fill: decoded at the smallest size that
    // still covers it (a JPEG at a reduced scale of its codec, others halved after decoding),
    // never above its own; the size in points stays the file's. None as for fromFile.
    static std::shared_ptr<Image> fromFileToFill(const std::string& path, Size pixels);
    // PNG or JPEG bytes; none (and a log line) when they cannot be decoded.
    static std::shared_ptr<Image> fromData(const base::Data& data, double scale = 1);
    // Straight (not premultiplied) RGBA bytes, row by row; none when the size does not match.
    static std::shared_ptr<Image> fromRgba(int pixelWidth, int pixelHeight,
                                           const std::vector<std::uint8_t>& rgba, double scale = 1);
    // An image of one colour.
    static std::shared_ptr<Image> filled(Color color, Size size, double scale = 1);

    Size size() const;  // in points, after orientation
    double scale() const { return scale_; }
    int pixelWidth() const;
    int pixelHeight() const;
    Orientation orientation() const { return orientation_; }
    // Where the image came from (file or package name), for descriptions.
    const std::string& name() const { return name_; }

    // The pixel at (x, y) of the bitmap, unpremultiplied; clear outside the bitmap.
    Color pixel(int x, int y) const;
    // Straight RGBA bytes of the bitmap.
    std::vector<std::uint8_t> rgba() const;

    // Fast suits frames written often (screen shots); Small takes several times longer.
    std::optional<base::Data> pngData(PngCompression compression = PngCompression::Fast) const;
    // Quality 0...1. JPEG has no alpha: transparent parts come out black.
    std::optional<base::Data> jpegData(double quality = 0.9) const;
    base::Status writePng(const std::string& path,
                          PngCompression compression = PngCompression::Fast) const;

    // Cap insets in points: corners are drawn as they are, edges and middle stretched or tiled.
    const EdgeInsets& capInsets() const { return capInsets_; }
    ResizingMode resizingMode() const { return resizingMode_; }
    bool hasCapInsets() const { return !capInsets_.isZero(); }
    std::shared_ptr<Image> resizableImage(const EdgeInsets& capInsets,
                                          ResizingMode mode = ResizingMode::Tile) const;
    // Caps left and top; the right and bottom caps leave a one-point middle.
    std::shared_ptr<Image> stretchableImage(int leftCapWidth, int topCapHeight) const;
    int leftCapWidth() const { return leftCap_; }
    int topCapHeight() const { return topCap_; }

    std::shared_ptr<Image> withScale(double scale, Orientation orientation = Orientation::Up) const;
    // The part of the bitmap in a rectangle of pixels (clipped); none when nothing is left.
    std::shared_ptr<Image> cropped(const Rect& pixelRect) const;

    // For the drawing code. A package image is decoded here, on its first use.
    const detail::Bitmap& bitmap() const;
    static std::shared_ptr<Image> fromBitmap(std::shared_ptr<const detail::Bitmap> bitmap,
                                             double scale, std::string name = {});

    struct PrivateTag {};
    Image(PrivateTag, std::shared_ptr<const detail::Bitmap> bitmap, double scale);

  private:
    std::shared_ptr<Image> copy() const;
    static std::shared_ptr<Image> deferredFromFile(const std::string& path);
    static std::shared_ptr<Image> deferred(
        int pixelWidth, int pixelHeight, double scale,
        std::function<std::shared_ptr<const detail::Bitmap>()> make);

    // Made on first use (see DeferredBitmap); `bitmap_` is null while deferred.
    std::shared_ptr<const detail::Bitmap> bitmap_;
    std::shared_ptr<detail::DeferredBitmap> deferred_;
    int pixelWidth_ = 0;
    int pixelHeight_ = 0;
    double scale_ = 1;
    Orientation orientation_ = Orientation::Up;
    EdgeInsets capInsets_;
    ResizingMode resizingMode_ = ResizingMode::Tile;
    int leftCap_ = 0;
    int topCap_ = 0;
    std::string name_;
};

}  // namespace gfx
