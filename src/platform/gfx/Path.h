#pragma once

#include <optional>
#include <vector>

#include "platform/gfx/Geometry.h"

namespace gfx {

// A path of lines and cubic curves in points. Arcs, ellipses and rounded corners are stored as
// curves. Angles are in radians; "clockwise" means increasing angles, which turn clockwise on a
// screen whose y axis points down.
class Path {
  public:
    enum class ElementType { MoveTo, LineTo, CurveTo, Close };
    struct Element {
        ElementType type = ElementType::MoveTo;
        Point points[3];  // MoveTo/LineTo: [0]; CurveTo: control 1, control 2, end
    };

    static Path rect(const Rect& r);
    static Path roundedRect(const Rect& r, double radius);
    static Path ellipse(const Rect& r);

    void moveTo(Point p);
    void lineTo(Point p);  // a move when the path has no current point
    void curveTo(Point control1, Point control2, Point end);
    void quadCurveTo(Point control, Point end);
    // Joins the arc to the current point with a line (or starts at the arc).
    void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
    void addRect(const Rect& r);
    void addRoundedRect(const Rect& r, double radius);  // radius clamped to half the shorter side
    void addEllipse(const Rect& r);
    void addPath(const Path& other);
    void close();

    bool isEmpty() const { return elements_.empty(); }
    const std::vector<Element>& elements() const { return elements_; }
    std::optional<Point> currentPoint() const { return current_; }
    // Bounds of all points, control points included; null for an empty path.
    Rect boundingBox() const;
    Path transformed(const AffineTransform& t) const;
    // Whether a point is inside the filled path (non-zero winding, or even-odd).
    bool contains(Point p, bool evenOdd = false) const;

  private:
    std::vector<Element> elements_;
    std::optional<Point> current_;
    std::optional<Point> subpathStart_;
};

}  // namespace gfx
