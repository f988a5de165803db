#pragma once

#include <string>

namespace gfx {

// Points, sizes and rectangles in points, with the origin at the top left and y growing down.
struct Point {
    double x = 0;
    double y = 0;

    constexpr Point operator+(Point o) const { return {x + o.x, y + o.y}; }
    constexpr Point operator-(Point o) const { return {x - o.x, y - o.y}; }
    constexpr bool operator==(const Point&) const = default;
    std::string description() const;  // "{x, y}"
};

struct Size {
    double width = 0;
    double height = 0;

    constexpr bool isEmpty() const { return width <= 0 || height <= 0; }
    constexpr bool operator==(const Size&) const = default;
    std::string description() const;  // "{w, h}"
};

struct EdgeInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;

    constexpr bool isZero() const { return top == 0 && left == 0 && bottom == 0 && right == 0; }
    constexpr bool operator==(const EdgeInsets&) const = default;
};

// A rectangle; a negative width or height is read as the rectangle it spans (standardized).
struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(Point o, Size s) : origin(o), size(s) {}
    constexpr Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}

    // A rectangle that stands for "nothing": what the intersection of disjoint rectangles gives.
    static Rect null();
    bool isNull() const;
    bool isEmpty() const;  // null, or zero width or height

    double x() const { return origin.x; }
    double y() const { return origin.y; }
    double width() const { return size.width; }
    double height() const { return size.height; }
    double minX() const;
    double midX() const;
    double maxX() const;
    double minY() const;
    double midY() const;
    double maxY() const;
    Point center() const { return {midX(), midY()}; }

    Rect standardized() const;
    Rect insetBy(double dx, double dy) const;    // null when insetting past the middle
    Rect inset(const EdgeInsets& insets) const;  // UIEdgeInsetsInsetRect
    Rect offsetBy(double dx, double dy) const;
    Rect unionWith(const Rect& other) const;     // a null side is ignored
    Rect intersection(const Rect& other) const;  // null when they do not meet
    bool intersects(const Rect& other) const;    // they share some area
    bool contains(Point p) const;                // min edges in, max edges out
    bool contains(const Rect& other) const;
    Rect integral() const;  // edges rounded outwards to whole numbers

    bool operator==(const Rect& other) const = default;
    std::string description() const;  // "{{x, y}, {w, h}}"
};

// The affine transform [a b 0; c d 0; tx ty 1]: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static constexpr AffineTransform identity() { return {}; }
    static AffineTransform makeTranslation(double tx, double ty);
    static AffineTransform makeScale(double sx, double sy);
    static AffineTransform makeRotation(double radians);

    bool isIdentity() const { return *this == AffineTransform{}; }
    // These first apply the given step, then this transform (as the CG functions of the same name).
    AffineTransform translated(double tx, double ty) const;
    AffineTransform scaled(double sx, double sy) const;
    AffineTransform rotated(double radians) const;
    // This transform, then `next`.
    AffineTransform concat(const AffineTransform& next) const;
    // The inverse; a singular transform is returned unchanged.
    AffineTransform inverted() const;

    Point apply(Point p) const;
    Size apply(Size s) const;         // no translation
    Rect apply(const Rect& r) const;  // the bounding box of the transformed corners

    bool operator==(const AffineTransform&) const = default;
};

}  // namespace gfx
