/*
 * Builds a list of move, line, curve and close elements and answers geometric questions about it.
 * Shapes are broken down into the basic drawing calls, which also keep the current point and the
 * start of the subpath up to date; later calls depend on both. Bounds and transforms work on the
 * stored points alone, while the inside test replays the elements into Cairo and so may be what
 * first loads it.
 */
#include "platform/gfx/Path.h"

#include "platform/gfx/LibCairo.h"

#include <algorithm>
#include <cmath>

namespace gfx {

namespace {

// Bezier handle length for a quarter circle of radius 1.
constexpr double kKappa = 0.5522847498307936;

}  // namespace

Path Path::rect(const Rect& r) {
    Path p;
    p.addRect(r);
    return p;
}

Path Path::roundedRect(const Rect& r, double radius) {
    Path p;
    p.addRoundedRect(r, radius);
    return p;
}

Path Path::ellipse(const Rect& r) {
    Path p;
    p.addEllipse(r);
    return p;
}

void Path::moveTo(Point p) {
    elements_.push_back({ElementType::MoveTo, {p, {}, {}}});
    current_ = p;
    subpathStart_ = p;
}

void Path::lineTo(Point p) {
    if (!current_) return moveTo(p);
    elements_.push_back({ElementType::LineTo, {p, {}, {}}});
    current_ = p;
}

void Path::curveTo(Point c1, Point c2, Point end) {
    // With no current point the curve starts at its first control point, as Cairo's does.
    if (!current_) moveTo(c1);
    elements_.push_back({ElementType::CurveTo, {c1, c2, end}});
    current_ = end;
}

void Path::quadCurveTo(Point c, Point end) {
    Point start = current_.value_or(c);
    // Raises the quadratic to an identical cubic: each handle lies two thirds of the way to the
    // control point. From (0,0) by (3,3) to (6,0) the handles are (2,2) and (4,2).
    Point c1{start.x + 2.0 / 3 * (c.x - start.x), start.y + 2.0 / 3 * (c.y - start.y)};
    Point c2{end.x + 2.0 / 3 * (c.x - end.x), end.y + 2.0 / 3 * (c.y - end.y)};
    curveTo(c1, c2, end);
}

void Path::addArc(Point center, double radius, double start, double end, bool clockwise) {
    if (!std::isfinite(start) || !std::isfinite(end) || !(radius >= 0)) return;
    double sweep = end - start;
    const double full = 2 * M_PI;
    if (clockwise) {
        // A backward sweep wraps to the matching forward one: from 1.5π to 0 it is -1.5π + 2π =
        // 0.5π. Exactly one turn back becomes a full circle.
        if (sweep < 0) sweep = std::fmod(sweep, full) + full;
        sweep = std::min(sweep, full);
    } else {
        if (sweep > 0) sweep = std::fmod(sweep, full) - full;
        sweep = std::max(sweep, -full);
    }
    auto at = [&](double a) {
        return Point{center.x + radius * std::cos(a), center.y + radius * std::sin(a)};
    };
    Point first = at(start);
    if (current_)
        lineTo(first);
    else
        moveTo(first);
    // One curve per quarter turn. The small subtraction keeps rounding noise from splitting an
    // exact quarter in two, and a zero sweep still yields one curve.
    const int segments = std::max(1, int(std::ceil(std::abs(sweep) / (M_PI / 2) - 1e-9)));
    const double step = sweep / segments;
    // Handle length along the tangent: about 0.5523 for a quarter turn at radius 1, which matches
    // kKappa. A negative step makes it negative, pointing the handles the other way.
    const double k = 4.0 / 3.0 * std::tan(step / 4) * radius;
    double a = start;
    for (int i = 0; i < segments; ++i) {
        const double b = a + step;
        Point p0 = at(a), p3 = at(b);
        Point c1{p0.x - k * std::sin(a), p0.y + k * std::cos(a)};
        Point c2{p3.x + k * std::sin(b), p3.y - k * std::cos(b)};
        curveTo(c1, c2, p3);
        a = b;
    }
}

void Path::addRect(const Rect& rect) {
    if (rect.isNull()) return;
    const Rect r = rect.standardized();
    moveTo({r.minX(), r.minY()});
    lineTo({r.maxX(), r.minY()});
    lineTo({r.maxX(), r.maxY()});
    lineTo({r.minX(), r.maxY()});
    close();
}

void Path::addRoundedRect(const Rect& rect, double radius) {
    if (rect.isNull()) return;
    const Rect r = rect.standardized();
    const double rad =
        std::clamp(std::isfinite(radius) ? radius : 0.0, 0.0, std::min(r.width(), r.height()) / 2);
    if (rad <= 0) return addRect(r);
    const double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
    // Without a current point the first arc starts with a move, not a line from earlier drawing.
    // The later arcs join on with lines, which form the straight edges, and close() adds the left
    // one.
    current_.reset();
    addArc({x0 + rad, y0 + rad}, rad, M_PI, 1.5 * M_PI, true);
    addArc({x1 - rad, y0 + rad}, rad, 1.5 * M_PI, 2 * M_PI, true);
    addArc({x1 - rad, y1 - rad}, rad, 0, 0.5 * M_PI, true);
    addArc({x0 + rad, y1 - rad}, rad, 0.5 * M_PI, M_PI, true);
    close();
}

void Path::addEllipse(const Rect& rect) {
    if (rect.isNull()) return;
    const Rect r = rect.standardized();
    const double cx = r.midX(), cy = r.midY(), rx = r.width() / 2, ry = r.height() / 2;
    const double kx = kKappa * rx, ky = kKappa * ry;
    // Runs the same way round as addRect and addRoundedRect, so overlapping shapes reinforce each
    // other under the winding rule.
    moveTo({cx + rx, cy});
    curveTo({cx + rx, cy + ky}, {cx + kx, cy + ry}, {cx, cy + ry});
    curveTo({cx - kx, cy + ry}, {cx - rx, cy + ky}, {cx - rx, cy});
    curveTo({cx - rx, cy - ky}, {cx - kx, cy - ry}, {cx, cy - ry});
    curveTo({cx + kx, cy - ry}, {cx + rx, cy - ky}, {cx + rx, cy});
    close();
}

void Path::addPath(const Path& other) {
    elements_.insert(elements_.end(), other.elements_.begin(), other.elements_.end());
    if (other.current_) {
        current_ = other.current_;
        subpathStart_ = other.subpathStart_;
    }
}

void Path::close() {
    if (!current_) return;
    elements_.push_back({ElementType::Close, {}});
    current_ = subpathStart_;
}

Rect Path::boundingBox() const {
    Rect box = Rect::null();
    for (const Element& e : elements_) {
        // Close uses no points; counting its default ones could stretch the box.
        const int n = e.type == ElementType::CurveTo ? 3 : e.type == ElementType::Close ? 0 : 1;
        for (int i = 0; i < n; ++i) box = box.unionWith(Rect(e.points[i], Size{}));
    }
    return box;
}

Path Path::transformed(const AffineTransform& t) const {
    Path out = *this;
    for (Element& e : out.elements_) {
        // Exact for curves too: an affine map takes control points to those of the mapped curve.
        for (Point& p : e.points) p = t.apply(p);
    }
    if (out.current_) out.current_ = t.apply(*out.current_);
    if (out.subpathStart_) out.subpathStart_ = t.apply(*out.subpathStart_);
    return out;
}

bool Path::contains(Point p, bool evenOdd) const {
    if (elements_.empty()) return false;
    // One pixel is enough, as cairo_in_fill ignores the surface size and the clip.
    cairo_surface_t* surface = engine::cairo().cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = engine::cairo().cairo_create(surface);
    for (const Element& e : elements_) {
        switch (e.type) {
            case ElementType::MoveTo:
                engine::cairo().cairo_move_to(cr, e.points[0].x, e.points[0].y);
                break;
            case ElementType::LineTo:
                engine::cairo().cairo_line_to(cr, e.points[0].x, e.points[0].y);
                break;
            case ElementType::CurveTo:
                engine::cairo().cairo_curve_to(cr, e.points[0].x, e.points[0].y, e.points[1].x,
                                               e.points[1].y, e.points[2].x, e.points[2].y);
                break;
            case ElementType::Close:
                engine::cairo().cairo_close_path(cr);
                break;
        }
    }
    engine::cairo().cairo_set_fill_rule(
        cr, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    const bool inside = engine::cairo().cairo_in_fill(cr, p.x, p.y);
    engine::cairo().cairo_destroy(cr);
    engine::cairo().cairo_surface_destroy(surface);
    return inside;
}

}  // namespace gfx
