/*
 * Checks rectangle and affine-transform arithmetic against small results worked out by hand.
 * Rectangles are compared exactly, apart from the box of a rotated one, while transformed points
 * go through a helper with a tolerance, because sines and cosines do not come out exact. An empty
 * rectangle and a null one count as different results, and several cases pin where one becomes the
 * other.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/gfx/Geometry.h"

using gfx::AffineTransform;
using gfx::EdgeInsets;
using gfx::Point;
using gfx::Rect;
using gfx::Size;

namespace {

void expectNear(const Point& a, const Point& b) {
    EXPECT_NEAR(a.x, b.x, 1e-9);
    EXPECT_NEAR(a.y, b.y, 1e-9);
}

}  // namespace

TEST(Geometry, RectEdgesAndStandardizing) {
    Rect r(10, 20, -4, 6);  // negative width spans leftwards
    EXPECT_EQ(r.minX(), 6);
    EXPECT_EQ(r.maxX(), 10);
    EXPECT_EQ(r.midY(), 23);
    EXPECT_EQ(r.standardized(), Rect(6, 20, 4, 6));
}

TEST(Geometry, RectOperations) {
    const Rect a(0, 0, 10, 10);
    // Edge insets are given as top, left, bottom, right, so {1, 2, 3, 4} leaves a width of 10 - 2
    // - 4 = 4. For integral, x spans 0.4 to 2.6 and grows to 0 to 3, and y spans 1.6 to 3.6 and
    // grows to 1 to 4.
    struct Case {
        const char* what;
        Rect got;
        Rect want;
    } cases[] = {
        {"inset", a.insetBy(2, 3), Rect(2, 3, 6, 4)},
        {"inset past the middle", a.insetBy(6, 0), Rect::null()},
        {"edge insets", a.inset(EdgeInsets{1, 2, 3, 4}), Rect(2, 1, 4, 6)},
        {"offset", a.offsetBy(-5, 5), Rect(-5, 5, 10, 10)},
        {"union", a.unionWith(Rect(20, -5, 5, 5)), Rect(0, -5, 25, 15)},
        {"union with null", a.unionWith(Rect::null()), a},
        {"intersection", a.intersection(Rect(5, 5, 10, 10)), Rect(5, 5, 5, 5)},
        {"touching edges meet in an empty rect", a.intersection(Rect(10, 0, 5, 5)),
         Rect(10, 0, 0, 5)},
        {"disjoint", a.intersection(Rect(11, 0, 5, 5)), Rect::null()},
        {"integral", Rect(0.4, 1.6, 2.2, 2.0).integral(), Rect(0, 1, 3, 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.want.isNull()) {
            EXPECT_TRUE(c.got.isNull()) << c.what << ": " << c.got.description();
        } else {
            EXPECT_EQ(c.got, c.want) << c.what << ": " << c.got.description();
        }
    }
    // A shared edge does not count as intersecting, although intersection() returns an empty
    // rectangle for it and not null.
    EXPECT_FALSE(a.intersects(Rect(10, 0, 5, 5)));
    EXPECT_TRUE(a.intersects(Rect(9, 9, 5, 5)));
}

TEST(Geometry, ContainsTakesMinEdgesInAndMaxEdgesOut) {
    const Rect r(0, 0, 10, 10);
    EXPECT_TRUE(r.contains(Point{0, 0}));
    EXPECT_TRUE(r.contains(Point{9.99, 9.99}));
    EXPECT_FALSE(r.contains(Point{10, 5}));
    EXPECT_FALSE(r.contains(Point{5, -0.01}));
    EXPECT_FALSE(Rect::null().contains(Point{0, 0}));
    EXPECT_TRUE(r.contains(Rect(0, 0, 10, 10)));
    // This one spans x from 1 to 11, past the right edge at 10.
    EXPECT_FALSE(r.contains(Rect(1, 1, 10, 1)));
}

TEST(Geometry, TransformsComposeInTheDeviceOrder) {
    // translated() applies the translation first, then the scale.
    AffineTransform t = AffineTransform::makeScale(2, 3).translated(1, 1);
    expectNear(t.apply(Point{0, 0}), Point{2, 3});
    // concat(next) applies this first, then next.
    AffineTransform u =
        AffineTransform::makeScale(2, 3).concat(AffineTransform::makeTranslation(1, 1));
    expectNear(u.apply(Point{0, 0}), Point{1, 1});
    expectNear(AffineTransform::makeRotation(M_PI / 2).apply(Point{1, 0}), Point{0, 1});
}

TEST(Geometry, InverseUndoesATransformAndSingularStaysPut) {
    AffineTransform t = AffineTransform::makeRotation(0.7).scaled(2, 0.5).translated(3, -4);
    Point p{5, 7};
    expectNear(t.inverted().apply(t.apply(p)), p);
    // A zero scale flattens x, so no inverse exists and the transform itself comes back.
    AffineTransform singular = AffineTransform::makeScale(0, 1);
    EXPECT_EQ(singular.inverted(), singular);
}

TEST(Geometry, TransformedRectIsTheBoundingBox) {
    // A quarter turn maps (x, y) to (-y, x), so the box spans x from -5 to 0 and y from 0 to 10.
    Rect r = AffineTransform::makeRotation(M_PI / 2).apply(Rect(0, 0, 10, 5));
    EXPECT_NEAR(r.minX(), -5, 1e-9);
    EXPECT_NEAR(r.width(), 5, 1e-9);
    EXPECT_NEAR(r.height(), 10, 1e-9);
}
