#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/gfx/AttributedString.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Gradient.h"
#include "platform/gfx/ParagraphStyle.h"
#include "platform/gfx/Path.h"

namespace gfx {

class Image;
class TextLayout;

enum class LineCap { Butt, Round, Square };
enum class LineJoin { Miter, Round, Bevel };
enum class FillRule { Winding, EvenOdd };
enum class BlendMode { Normal, Multiply, Screen, Overlay, Clear, Copy, SourceIn, DestinationOut };
enum class InterpolationQuality { Default, None, Low, Medium, High };

// Drawing into a bitmap of a size in points at a scale (an image context). Coordinates are
// points with the origin at the top left. One context per thread; contexts on different threads
// draw independently.
class Context {
  public:
    Context(Size size, double scale = 1, bool opaque = false);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    Context(Context&&) noexcept;
    Context& operator=(Context&&) noexcept;

    Size size() const;
    double scale() const;
    bool isValid() const;  // false when the size could not be allocated (nothing is drawn)

    // Graphics state: transform, clip, colours, line settings, alpha, blend mode.
    void save();
    void restore();  // an unmatched restore is ignored

    void translate(double tx, double ty);
    void scaleBy(double sx, double sy);
    void rotate(double radians);
    void concat(const AffineTransform& t);  // t first, then the current transform
    AffineTransform transform() const;      // from user space to points of the context

    void setFillColor(Color c);
    void setStrokeColor(Color c);
    void setLineWidth(double width);
    void setLineCap(LineCap cap);
    void setLineJoin(LineJoin join);
    void setMiterLimit(double limit);
    void setLineDash(double phase, const std::vector<double>& lengths);  // empty: solid
    void setAlpha(double alpha);  // applies to everything drawn after
    void setBlendMode(BlendMode mode);
    void setInterpolationQuality(InterpolationQuality q);
    void setShouldAntialias(bool on);
    Color fillColor() const;
    Color strokeColor() const;
    double lineWidth() const;
    double alpha() const;

    // Shapes.
    void fillRect(const Rect& r);
    void strokeRect(const Rect& r);
    void clearRect(const Rect& r);  // to transparent
    void fillEllipse(const Rect& r);
    void strokeEllipse(const Rect& r);
    void fillRoundedRect(const Rect& r, double radius);
    void strokeRoundedRect(const Rect& r, double radius);
    void strokeLine(Point from, Point to);

    // The current path (not part of the saved state, as on the device).
    void beginPath();
    void moveTo(Point p);
    void lineTo(Point p);
    void curveTo(Point c1, Point c2, Point end);
    void quadCurveTo(Point c, Point end);
    void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
    void addRect(const Rect& r);
    void addRoundedRect(const Rect& r, double radius);
    void addEllipse(const Rect& r);
    void addPath(const Path& path);
    void closePath();
    // These use up the current path.
    void fillPath(FillRule rule = FillRule::Winding);
    void strokePath();
    void fillAndStrokePath(FillRule rule = FillRule::Winding);
    void clip(FillRule rule = FillRule::Winding);

    void fillPath(const Path& path, FillRule rule = FillRule::Winding);
    void strokePath(const Path& path);
    void clipToRect(const Rect& r);
    void clipToPath(const Path& path, FillRule rule = FillRule::Winding);
    Rect clipBoundingBox() const;

    // Gradients fill the current clip.
    void drawLinearGradient(const Gradient& g, Point start, Point end, bool extendBefore = false,
                            bool extendAfter = false);
    void drawRadialGradient(const Gradient& g, Point startCenter, double startRadius,
                            Point endCenter, double endRadius, bool extendBefore = false,
                            bool extendAfter = false);

    // The image scaled into the rect; an image with cap insets is drawn in nine slices.
    void drawImage(const Image& image, const Rect& rect);
    void drawImage(const Image& image, Point origin);  // at its own size

    // Text within a rect: lines wrap to its width and stop at its height (and at `maxLines` when
    // not 0). Returns the size the text took.
    Size drawText(std::string_view text, const Rect& rect, const Font& font, Color color,
                  TextAlignment alignment = TextAlignment::Left,
                  LineBreakMode lineBreak = LineBreakMode::WordWrap, int maxLines = 0);
    // One line with its top left at a point.
    Size drawText(std::string_view text, Point origin, const Font& font, Color color);
    Size drawAttributedText(const AttributedString& text, const Rect& rect, int maxLines = 0);
    void drawTextLayout(const TextLayout& layout, const Rect& rect);

    // What has been drawn in a rect (and the clip) blurred, spread by about `radius` points, as
    // frosted glass shows what lies behind it.
    void blurDrawn(const Rect& r, double radius);

    // A copy of what has been drawn so far; none for an invalid context.
    std::shared_ptr<Image> makeImage() const;
    // What has been drawn, without a copy: the image takes the context's pixels and the context
    // is invalid afterwards (it draws nothing more). For a context made to draw one image.
    std::shared_ptr<Image> takeImage();

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace gfx
