/*
 * Draws shapes, text, gradients, images and blurs through cairo into a 32-bit pixel buffer, and
 * hands the result out as an Image. A Context owns an Impl that pairs a cairo context with a stack
 * of extra state (colours, global alpha, interpolation, a flag for unusable transforms); save and
 * restore move both together. Path calls build up cairo's current path, which a fill, stroke or
 * clip then uses up. Painting checks canDraw first, and coordinates are tested for finiteness
 * early because an error inside cairo sticks to its context and silences it. Buffers come from a
 * shared pool and return to it with their last owner. After takeImage the context paints nothing
 * more.
 */
#include "platform/gfx/Context.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <mutex>

#include "platform/base/Log.h"
#include "platform/base/SharedSlot.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/TextEngine.h"
#include "platform/gfx/TextLayout.h"

namespace gfx {

namespace {

// In pixels, so after scaling. A square of this side already takes 1 GiB at 4 bytes a pixel.
constexpr int kMaxSurfaceSide = 16384;

bool finite(double v) {
    return std::isfinite(v);
}
bool finite(Point p) {
    return finite(p.x) && finite(p.y);
}
bool finite(const Rect& r) {
    // A null rect fails as well, so callers drop it with the same test as one holding NaN or
    // infinity.
    return !r.isNull() && finite(r.origin) && finite(r.width()) && finite(r.height());
}

double clamp01(double v) {
    // std::clamp would pass NaN through. Infinity also becomes 0, not 1.
    return std::clamp(finite(v) ? v : 0.0, 0.0, 1.0);
}

// Modes without a case of their own draw as plain source-over.
cairo_operator_t toCairo(BlendMode m) {
    switch (m) {
        case BlendMode::Multiply:
            return CAIRO_OPERATOR_MULTIPLY;
        case BlendMode::Screen:
            return CAIRO_OPERATOR_SCREEN;
        case BlendMode::Overlay:
            return CAIRO_OPERATOR_OVERLAY;
        case BlendMode::Clear:
            return CAIRO_OPERATOR_CLEAR;
        case BlendMode::Copy:
            return CAIRO_OPERATOR_SOURCE;
        case BlendMode::SourceIn:
            return CAIRO_OPERATOR_IN;
        case BlendMode::DestinationOut:
            return CAIRO_OPERATOR_DEST_OUT;
        default:
            return CAIRO_OPERATOR_OVER;
    }
}

cairo_filter_t toCairo(InterpolationQuality q) {
    switch (q) {
        case InterpolationQuality::None:
            return CAIRO_FILTER_NEAREST;
        case InterpolationQuality::Low:
            return CAIRO_FILTER_FAST;
        case InterpolationQuality::High:
            return CAIRO_FILTER_BEST;
        default:
            return CAIRO_FILTER_GOOD;
    }
}

cairo_fill_rule_t toCairo(FillRule r) {
    return r == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING;
}

// Pixel buffers of images that have gone, kept for the next bitmap of the same size: a fresh
// buffer of a screen at scale 2 costs hundreds of page faults, a reused one a memset.
class PixelPool {
  public:
    // Matches by pixel count, not by shape: the buffer of a 100 x 50 bitmap also serves one of 50
    // x 100.
    std::vector<std::uint32_t> take(int width, int height) {
        const std::size_t count = std::size_t(width) * std::size_t(height);
        {
            std::lock_guard lock(mutex_);
            auto it = std::find_if(free_.begin(), free_.end(),
                                   [count](const auto& px) { return px.size() == count; });
            if (it != free_.end()) {
                std::vector<std::uint32_t> pixels = std::move(*it);
                free_.erase(it);
                // Counted from the vector moved out; the pool's entry no longer holds the pixels
                // to measure.
                keptBytes_ -= bytesOf(pixels);
                // A reused buffer still holds its last picture, while callers expect to start from
                // transparent pixels.
                std::memset(pixels.data(), 0, count * sizeof(std::uint32_t));
                return pixels;
            }
        }
        // Outside the lock, so that a large allocation does not hold up other threads that take or
        // give.
        return std::vector<std::uint32_t>(count, 0);
    }

    void give(std::vector<std::uint32_t> pixels) {
        if (pixels.empty()) return;
        std::lock_guard lock(mutex_);
        // Added first and trimmed from the front afterwards. With buffers of 12,000,000 bytes two
        // fit under the limit and a third pushes out the oldest. One larger than the limit empties
        // the pool and then goes itself, which brings the count back to 0 and ends the loop.
        keptBytes_ += bytesOf(pixels);
        free_.push_back(std::move(pixels));
        // The oldest size is least likely again.
        while (free_.size() > kKept || keptBytes_ > kKeptBytes) {
            keptBytes_ -= bytesOf(free_.front());
            free_.pop_front();
        }
    }

  private:
    // Measured by size in both directions, so that what give adds is exactly what take or trimming
    // subtracts.
    static std::size_t bytesOf(const std::vector<std::uint32_t>& pixels) {
        return pixels.size() * sizeof(std::uint32_t);
    }

    // Enough for the photos that load on several threads at once beside the screen's contexts.
    static constexpr std::size_t kKept = 8;
    static constexpr std::size_t kKeptBytes = 24 << 20;
    std::mutex mutex_;
    std::deque<std::vector<std::uint32_t>> free_;
    std::size_t keptBytes_ = 0;
};

// Never destroyed: an image held by a static may go after the statics of this file.
base::SharedSlot<PixelPool>& pixelPool() {
    static auto* slot = new base::SharedSlot<PixelPool>();
    return *slot;
}

struct SurfaceDeleter {
    // Drops one reference. Cairo counts them, so a pattern or context that still uses the surface
    // keeps it alive.
    void operator()(cairo_surface_t* s) const { engine::cairo().cairo_surface_destroy(s); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// A source surface over an image's pixels; cairo only reads a source.
SurfacePtr surfaceFor(const detail::Bitmap& b) {
    // The surface borrows the pixels and does not copy them, so the bitmap must outlive it. The
    // constructor uses this for the surface it draws into as well, and there the bitmap is not
    // const.
    auto* data = reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(b.pixels.data()));
    return SurfacePtr(engine::cairo().cairo_image_surface_create_for_data(
        data, CAIRO_FORMAT_ARGB32, b.width, b.height, b.width * 4));
}

// A copy of part of a bitmap, so that edge pixels of a slice do not bleed into its neighbours.
SurfacePtr sliceOf(const detail::Bitmap& b, int x, int y, int w, int h) {
    // The caller must keep x + w and y + h within the bitmap; nothing is checked here.
    SurfacePtr s(engine::cairo().cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    unsigned char* dst = engine::cairo().cairo_image_surface_get_data(s.get());
    const int stride = engine::cairo().cairo_image_surface_get_stride(s.get());
    // Cairo picks the stride of its own surface, so rows are copied one at a time.
    for (int row = 0; row < h; ++row) {
        std::memcpy(dst + std::size_t(row) * std::size_t(stride),
                    b.pixels.data() + std::size_t(y + row) * std::size_t(b.width) + std::size_t(x),
                    std::size_t(w) * 4);
    }
    // The pixels were written behind cairo's back; it has to be told before it uses the surface.
    engine::cairo().cairo_surface_mark_dirty(s.get());
    return s;
}

// Where raw point (u, v) of the unit square lands in the unit square of the display.
cairo_matrix_t orientationMatrix(Image::Orientation o) {
    // The arguments are xx, yx, xy, yy, x0, y0, giving x' = xx·u + xy·v + x0 and y' = yx·u + yy·v
    // + y0. For Right that is x' = 1 - v and y' = u, so the raw top left (0, 0) lands at the top
    // right (1, 0).
    cairo_matrix_t m;
    switch (o) {
        case Image::Orientation::Down:
            engine::cairo().cairo_matrix_init(&m, -1, 0, 0, -1, 1, 1);
            break;
        case Image::Orientation::Left:
            engine::cairo().cairo_matrix_init(&m, 0, -1, 1, 0, 0, 1);
            break;
        case Image::Orientation::Right:
            engine::cairo().cairo_matrix_init(&m, 0, 1, -1, 0, 1, 0);
            break;
        case Image::Orientation::UpMirrored:
            engine::cairo().cairo_matrix_init(&m, -1, 0, 0, 1, 1, 0);
            break;
        case Image::Orientation::DownMirrored:
            engine::cairo().cairo_matrix_init(&m, 1, 0, 0, -1, 0, 1);
            break;
        case Image::Orientation::LeftMirrored:  // transpose
            engine::cairo().cairo_matrix_init(&m, 0, 1, 1, 0, 0, 0);
            break;
        case Image::Orientation::RightMirrored:  // transverse
            engine::cairo().cairo_matrix_init(&m, 0, -1, -1, 0, 1, 1);
            break;
        default:
            engine::cairo().cairo_matrix_init_identity(&m);
            break;
    }
    return m;
}

}  // namespace

std::shared_ptr<detail::Bitmap> detail::pooledBitmap(int width, int height) {
    // Made empty, because the sizing constructor would allocate a buffer of its own beside the
    // pooled one.
    auto* bitmap = new Bitmap();
    bitmap->width = width;
    bitmap->height = height;
    bitmap->pixels = pixelPool().get()->take(width, height);
    // Runs on whichever thread drops the last reference. The pixels are moved out before the
    // delete, which would otherwise free them.
    return std::shared_ptr<Bitmap>(bitmap, [](Bitmap* b) {
        pixelPool().get()->give(std::move(b->pixels));
        delete b;
    });
}

// The order of members matters: they are destroyed from last to first, so the surface goes before
// the bitmap whose pixels it points into. The cairo context is a raw pointer that Context must
// destroy by hand before either.
struct Context::Impl {
    // The settings that cairo's own save does not carry here; Context::save pushes a copy.
    struct State {
        Color fill = Color::black();
        Color stroke = Color::black();
        double alpha = 1;
        InterpolationQuality interpolation = InterpolationQuality::Default;
        bool degenerate = false;  // a singular transform: nothing draws until restored
    };

    std::shared_ptr<detail::Bitmap> bitmap;  // what the surface draws into
    SurfacePtr surface;
    cairo_t* cr = nullptr;
    Size size;
    double scale = 1;
    bool valid = false;
    // Never empty: restore refuses to pop the last entry, so state() can use back() unchecked.
    std::vector<State> stack{State{}};

    State& state() { return stack.back(); }
    const State& state() const { return stack.back(); }
    bool canDraw() const { return valid && !state().degenerate; }

    void setSource(Color c) {
        // The colour's own alpha and the global one multiply: 0.5 under a global 0.5 paints at
        // 0.25.
        engine::cairo().cairo_set_source_rgba(cr, clamp01(c.r()), clamp01(c.g()), clamp01(c.b()),
                                              clamp01(c.a()) * state().alpha);
    }

    // Runs `draw` so that the global alpha applies to all of it at once.
    template <class F>
    void withAlpha(F&& draw) {
        // Painted one by one at alpha 0.5, two overlapping parts would reach 0.75 where they meet.
        // Drawn into a group at full strength and painted once, they stay at 0.5. At full alpha
        // the group is not needed.
        if (state().alpha >= 1) return draw();
        engine::cairo().cairo_push_group(cr);
        draw();
        engine::cairo().cairo_pop_group_to_source(cr);
        engine::cairo().cairo_paint_with_alpha(cr, state().alpha);
    }

    // Cairo refuses singular matrices for good; such a transform only stops drawing here.
    void applyTransform(const cairo_matrix_t& step) {
        cairo_matrix_t current;
        engine::cairo().cairo_get_matrix(cr, &current);
        cairo_matrix_t next;
        // The new step comes first and the existing transform after it, so each call works in the
        // space the earlier ones set up.
        engine::cairo().cairo_matrix_multiply(&next, &step, &current);
        // The determinant is the factor by which areas grow: scaling by 2 and 3 multiplies it by
        // 6, scaling by 0 makes it 0. In the refused case cairo keeps its last good matrix, and a
        // later valid transform does not lift the flag; only a restore does.
        const double det = next.xx * next.yy - next.xy * next.yx;
        if (!finite(det) || std::abs(det) < 1e-12 || !finite(next.x0) || !finite(next.y0)) {
            state().degenerate = true;
            return;
        }
        engine::cairo().cairo_set_matrix(cr, &next);
    }

    void replay(const Path& path) {
        // Appends to the current path without starting a new one; callers that want only this path
        // call cairo_new_path first. An element with a non-finite point is skipped alone, so the
        // next one continues from the last good point.
        for (const Path::Element& e : path.elements()) {
            const Point* p = e.points;
            switch (e.type) {
                case Path::ElementType::MoveTo:
                    if (finite(p[0])) engine::cairo().cairo_move_to(cr, p[0].x, p[0].y);
                    break;
                case Path::ElementType::LineTo:
                    if (finite(p[0])) engine::cairo().cairo_line_to(cr, p[0].x, p[0].y);
                    break;
                case Path::ElementType::CurveTo:
                    if (finite(p[0]) && finite(p[1]) && finite(p[2])) {
                        engine::cairo().cairo_curve_to(cr, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x,
                                                       p[2].y);
                    }
                    break;
                case Path::ElementType::Close:
                    engine::cairo().cairo_close_path(cr);
                    break;
            }
        }
    }

    // The global alpha goes into the colour: one fill or stroke covers each pixel once.
    void fill(FillRule rule) {
        engine::cairo().cairo_set_fill_rule(cr, toCairo(rule));
        // The fill rule is set before this because the callback fills the same path with the
        // pattern as its source.
        if (paintPattern(state().fill, [&] { engine::cairo().cairo_fill(cr); })) return;
        setSource(state().fill);
        engine::cairo().cairo_fill(cr);
    }

    void stroke() {
        if (paintPattern(state().stroke, [&] { engine::cairo().cairo_stroke(cr); })) return;
        setSource(state().stroke);
        engine::cairo().cairo_stroke(cr);
    }

    // A pattern colour's image tiled at its scale from the current origin; false (nothing
    // drawn) for a plain colour.
    template <class F>
    bool paintPattern(const Color& c, F&& draw) {
        auto image = c.patternImage();
        if (!image) return false;
        const detail::Bitmap& b = image->bitmap();
        // An empty image falls back to the plain fill, which uses the colour's own channels.
        if (b.width <= 0 || b.height <= 0) return false;
        SurfacePtr surface = surfaceFor(b);
        cairo_pattern_t* pattern = engine::cairo().cairo_pattern_create_for_surface(surface.get());
        cairo_matrix_t m;
        // A pattern matrix leads from user space to image pixels, the reverse of drawing. At scale
        // 2 one point covers two pixels, so a 100-pixel image repeats every 50 points.
        engine::cairo().cairo_matrix_init_scale(&m, image->scale(), image->scale());
        engine::cairo().cairo_pattern_set_matrix(pattern, &m);
        engine::cairo().cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
        engine::cairo().cairo_pattern_set_filter(pattern, toCairo(state().interpolation));
        const double alpha = clamp01(c.a()) * state().alpha;
        // A pattern source has no alpha setting, so a translucent one goes through a group. The
        // current path survives the push, and the callback can still fill or stroke it.
        if (alpha < 1) engine::cairo().cairo_push_group(cr);
        engine::cairo().cairo_set_source(cr, pattern);
        draw();
        if (alpha < 1) {
            engine::cairo().cairo_pop_group_to_source(cr);
            engine::cairo().cairo_paint_with_alpha(cr, alpha);
        }
        // Gives up only this function's reference; the cairo context holds its own for as long as
        // the pattern is its source.
        engine::cairo().cairo_pattern_destroy(pattern);
        return true;
    }

    // Draws pixels (sx, sy, sw, sh) of `b` into `dst`, stretched, or tiled at the image's scale.
    void drawSlice(const detail::Bitmap& b, int sx, int sy, int sw, int sh, const Rect& dst,
                   bool tile, double imageScale) {
        // An inset of 0, or caps that fill the whole rect, leave slices with no area. Stopping
        // here also avoids dividing by a zero width or height below.
        if (sw <= 0 || sh <= 0 || dst.width() <= 0 || dst.height() <= 0) return;
        SurfacePtr slice = sliceOf(b, sx, sy, sw, sh);
        cairo_pattern_t* pattern = engine::cairo().cairo_pattern_create_for_surface(slice.get());
        cairo_matrix_t m;
        if (tile)
            engine::cairo().cairo_matrix_init_scale(&m, imageScale, imageScale);
        else
            engine::cairo().cairo_matrix_init_scale(&m, sw / dst.width(), sh / dst.height());
        // The shift applies before the scale, so pixel = (x - dst.x) · scale. For 10 pixels
        // stretched over 50 points the scale is 0.2, and a place 25 points in reads pixel 5.
        engine::cairo().cairo_matrix_translate(&m, -dst.x(), -dst.y());
        engine::cairo().cairo_pattern_set_matrix(pattern, &m);
        // Padding repeats the border pixels, so that filtering at the rim of a stretched slice
        // does not mix in transparency.
        engine::cairo().cairo_pattern_set_extend(pattern,
                                                 tile ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
        engine::cairo().cairo_pattern_set_filter(pattern, toCairo(state().interpolation));
        engine::cairo().cairo_set_source(cr, pattern);
        engine::cairo().cairo_rectangle(cr, dst.x(), dst.y(), dst.width(), dst.height());
        engine::cairo().cairo_fill(cr);
        engine::cairo().cairo_pattern_destroy(pattern);
    }

    void drawNineSlice(const Image& image, const Rect& rect) {
        const detail::Bitmap& b = image.bitmap();
        const double s = image.scale();
        EdgeInsets c = image.capInsets();
        // Caps wider than the rect shrink in proportion.
        if (c.left + c.right > rect.width()) {
            // Caps of 10 and 10 in a rect 10 wide give 0.5, so each becomes 5 and the middle
            // column vanishes.
            const double f = rect.width() / (c.left + c.right);
            c.left *= f;
            c.right *= f;
        }
        if (c.top + c.bottom > rect.height()) {
            const double f = rect.height() / (c.top + c.bottom);
            c.top *= f;
            c.bottom *= f;
        }
        // The insets are read again unshrunk: the source slices keep their full size in pixels,
        // and only their places in the rect shrink, so a squeezed cap still shows its whole
        // picture.
        const EdgeInsets ic = image.capInsets();
        auto px = [&](double v, int limit) {
            return std::clamp(int(std::lround(v * s)), 0, limit);
        };
        // The right cap may take only what the left one leaves, so the middle is never negative.
        // For 30 pixels at scale 2 with insets of 10, the left takes 20, the right is cut from 20
        // to 10 and the middle is 0. Top and bottom work the same way.
        const int l = px(ic.left, b.width), r = px(ic.right, b.width - l);
        const int t = px(ic.top, b.height), bo = px(ic.bottom, b.height - t);
        const int sxs[3] = {0, l, b.width - r}, sws[3] = {l, b.width - l - r, r};
        const int sys[3] = {0, t, b.height - bo}, shs[3] = {t, b.height - t - bo, bo};
        const double dxs[3] = {rect.x(), rect.x() + c.left, rect.maxX() - c.right};
        const double dws[3] = {c.left, rect.width() - c.left - c.right, c.right};
        const double dys[3] = {rect.y(), rect.y() + c.top, rect.maxY() - c.bottom};
        const double dhs[3] = {c.top, rect.height() - c.top - c.bottom, c.bottom};
        const bool tileMode = image.resizingMode() == Image::ResizingMode::Tile;
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 3; ++col) {
                // Corners are stretched even in tile mode; only the edges and the centre repeat.
                const bool corner = row != 1 && col != 1;
                drawSlice(b, sxs[col], sys[row], sws[col], shs[row],
                          Rect(dxs[col], dys[row], dws[col], dhs[row]), tileMode && !corner, s);
            }
        }
    }

    void drawWhole(const Image& image, const Rect& rect) {
        const detail::Bitmap& b = image.bitmap();
        SurfacePtr surface = surfaceFor(b);
        cairo_pattern_t* pattern = engine::cairo().cairo_pattern_create_for_surface(surface.get());
        // raw pixels -> unit square -> oriented unit square -> rect
        cairo_matrix_t toUnit, toRect, m;
        // For an upright image of 200 x 100 pixels in a 50 x 50 rect at (10, 10), pixel (100, 50)
        // becomes (0.5, 0.5) in the unit square and then (35, 35).
        engine::cairo().cairo_matrix_init_scale(&toUnit, 1.0 / b.width, 1.0 / b.height);
        const cairo_matrix_t oriented = orientationMatrix(image.orientation());
        engine::cairo().cairo_matrix_init(&toRect, rect.width(), 0, 0, rect.height(), rect.x(),
                                          rect.y());
        engine::cairo().cairo_matrix_multiply(&m, &toUnit, &oriented);
        // cairo_matrix_multiply allows its result to be one of its inputs.
        engine::cairo().cairo_matrix_multiply(&m, &m, &toRect);
        // The product leads from pixels to the rect, but cairo wants the way from the rect back to
        // the pixels. With no inverse there is nothing to draw, and the pattern still has to be
        // released.
        if (engine::cairo().cairo_matrix_invert(&m) != CAIRO_STATUS_SUCCESS) {
            engine::cairo().cairo_pattern_destroy(pattern);
            return;
        }
        engine::cairo().cairo_pattern_set_matrix(pattern, &m);
        engine::cairo().cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
        engine::cairo().cairo_pattern_set_filter(pattern, toCairo(state().interpolation));
        engine::cairo().cairo_set_source(cr, pattern);
        engine::cairo().cairo_rectangle(cr, rect.x(), rect.y(), rect.width(), rect.height());
        engine::cairo().cairo_fill(cr);
        engine::cairo().cairo_pattern_destroy(pattern);
    }

    // Takes over the pattern and destroys it, so callers pass a fresh one and do not keep it.
    void gradient(cairo_pattern_t* pattern, const Gradient& g, bool extend) {
        for (std::size_t i = 0; i < g.colors.size(); ++i) {
            const Color& c = g.colors[i];
            engine::cairo().cairo_pattern_add_color_stop_rgba(pattern, clamp01(g.locationAt(i)),
                                                              clamp01(c.r()), clamp01(c.g()),
                                                              clamp01(c.b()), clamp01(c.a()));
        }
        engine::cairo().cairo_pattern_set_extend(pattern,
                                                 extend ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
        // The save and restore put the earlier source back. Painting covers the whole clip and
        // leaves the current path alone, so a gradient is shaped by clipping first.
        engine::cairo().cairo_save(cr);
        engine::cairo().cairo_set_source(cr, pattern);
        // A single paint touches each pixel once, so the global alpha needs no group.
        engine::cairo().cairo_paint_with_alpha(cr, state().alpha);
        engine::cairo().cairo_restore(cr);
        engine::cairo().cairo_pattern_destroy(pattern);
    }
};

Context::Context(Size size, double scale, bool opaque) : impl_(std::make_unique<Impl>()) {
    Impl& m = *impl_;
    // A scale that is zero, negative or not finite becomes 1.
    m.scale = finite(scale) && scale > 0 ? scale : 1;
    m.size = size;
    // Rounded up so that a part of a pixel still gets a whole one: 10.5 points at scale 1 take 11
    // pixels, while size() goes on reporting 10.5.
    const double w = std::ceil(size.width * m.scale), h = std::ceil(size.height * m.scale);
    // These tests must come before the casts to int below, which are undefined for values out of
    // range.
    m.valid =
        finite(w) && finite(h) && w > 0 && h > 0 && w <= kMaxSurfaceSide && h <= kMaxSurfaceSide;
    if (!m.valid) {
        LOG_WARNING("image context of {} at scale {} refused", size.description(), scale);
        m.size = Size{};
    }
    if (m.valid) {
        m.bitmap = detail::pooledBitmap(int(w), int(h));
        m.surface = surfaceFor(*m.bitmap);
    } else {
        // An empty surface gives the refused context a real cairo context, so setters and path
        // calls need no null check.
        m.surface.reset(engine::cairo().cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 0, 0));
    }
    m.cr = engine::cairo().cairo_create(m.surface.get());
    // Callers work in points from here on; transform() divides this factor out again.
    engine::cairo().cairo_scale(m.cr, m.scale, m.scale);
    if (opaque && m.valid) {
        // The pixels start transparent, so an opaque context is first painted solid black.
        engine::cairo().cairo_set_source_rgb(m.cr, 0, 0, 0);
        engine::cairo().cairo_paint(m.cr);
    }
}

Context::~Context() {
    // impl_ is null after a move. The cairo context goes here, before the members of Impl release
    // the surface and the pixels.
    if (impl_ && impl_->cr) engine::cairo().cairo_destroy(impl_->cr);
}

// Leaves the source without an Impl. The other methods use impl_ unchecked, so a moved-from
// context may only be destroyed or assigned to.
Context::Context(Context&&) noexcept = default;

Context& Context::operator=(Context&& other) noexcept {
    if (this != &other) {
        // Impl does not destroy its cairo context, so replacing it without this would leak the
        // context.
        if (impl_ && impl_->cr) engine::cairo().cairo_destroy(impl_->cr);
        impl_ = std::move(other.impl_);
    }
    return *this;
}

Size Context::size() const {
    return impl_->size;
}
double Context::scale() const {
    return impl_->scale;
}
bool Context::isValid() const {
    return impl_->valid;
}

void Context::save() {
    // Cairo's stack and ours must keep the same depth; never call cairo_save for a caller without
    // pushing here too.
    engine::cairo().cairo_save(impl_->cr);
    impl_->stack.push_back(impl_->state());
}

void Context::restore() {
    // A restore without a save is ignored. Passed on, it would put the cairo context into an error
    // state that ends drawing.
    if (impl_->stack.size() <= 1) return;
    engine::cairo().cairo_restore(impl_->cr);
    impl_->stack.pop_back();
}

void Context::translate(double tx, double ty) {
    // Goes through concat, as do scaleBy and rotate, so they share its check for singular results:
    // scaleBy(0, 1) stops drawing until the next restore.
    concat(AffineTransform::makeTranslation(tx, ty));
}
void Context::scaleBy(double sx, double sy) {
    concat(AffineTransform::makeScale(sx, sy));
}
void Context::rotate(double radians) {
    concat(AffineTransform::makeRotation(radians));
}

void Context::concat(const AffineTransform& t) {
    cairo_matrix_t m;
    engine::cairo().cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    impl_->applyTransform(m);
}

AffineTransform Context::transform() const {
    cairo_matrix_t m;
    engine::cairo().cairo_get_matrix(impl_->cr, &m);
    // Cairo's matrix includes the factor from the constructor. At scale 2, a translate by 10
    // stands there as x0 = 20, and dividing by the scale brings it back to points.
    AffineTransform device{m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
    return device.concat(AffineTransform::makeScale(1 / impl_->scale, 1 / impl_->scale));
}

void Context::setFillColor(Color c) {
    impl_->state().fill = c;
}
void Context::setStrokeColor(Color c) {
    impl_->state().stroke = c;
}
Color Context::fillColor() const {
    return impl_->state().fill;
}
Color Context::strokeColor() const {
    return impl_->state().stroke;
}

void Context::setLineWidth(double width) {
    // A width that is negative or not finite is ignored and the former one stays.
    if (finite(width) && width >= 0) engine::cairo().cairo_set_line_width(impl_->cr, width);
}
double Context::lineWidth() const {
    return engine::cairo().cairo_get_line_width(impl_->cr);
}

void Context::setLineCap(LineCap cap) {
    engine::cairo().cairo_set_line_cap(impl_->cr, cap == LineCap::Round    ? CAIRO_LINE_CAP_ROUND
                                                  : cap == LineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                                           : CAIRO_LINE_CAP_BUTT);
}

void Context::setLineJoin(LineJoin join) {
    engine::cairo().cairo_set_line_join(impl_->cr, join == LineJoin::Round ? CAIRO_LINE_JOIN_ROUND
                                                   : join == LineJoin::Bevel
                                                       ? CAIRO_LINE_JOIN_BEVEL
                                                       : CAIRO_LINE_JOIN_MITER);
}

void Context::setMiterLimit(double limit) {
    if (finite(limit) && limit > 0) engine::cairo().cairo_set_miter_limit(impl_->cr, limit);
}

void Context::setLineDash(double phase, const std::vector<double>& lengths) {
    // Cairo refuses negative lengths and all-zero patterns for good; both mean a solid line here.
    const bool usable =
        std::all_of(lengths.begin(), lengths.end(), [](double v) { return finite(v) && v >= 0; }) &&
        std::any_of(lengths.begin(), lengths.end(), [](double v) { return v > 0; });
    // Turns dashing off rather than keeping the former pattern. An empty list ends here too, since
    // any_of is false for it.
    if (!usable || !finite(phase)) {
        engine::cairo().cairo_set_dash(impl_->cr, nullptr, 0, 0);
        return;
    }
    engine::cairo().cairo_set_dash(impl_->cr, lengths.data(), int(lengths.size()), phase);
}

void Context::setAlpha(double alpha) {
    // Held beside cairo and applied when something is drawn, so a change does not touch what is
    // already there.
    impl_->state().alpha = clamp01(alpha);
}
double Context::alpha() const {
    return impl_->state().alpha;
}
void Context::setBlendMode(BlendMode mode) {
    // Kept in cairo's own state, so cairo's save and restore carry it without an entry in the
    // stack.
    engine::cairo().cairo_set_operator(impl_->cr, toCairo(mode));
}
void Context::setInterpolationQuality(InterpolationQuality q) {
    impl_->state().interpolation = q;
}
void Context::setShouldAntialias(bool on) {
    engine::cairo().cairo_set_antialias(impl_->cr,
                                        on ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

// ---- shapes ----

void Context::fillRect(const Rect& r) {
    // Shape helpers replace the current path: anything the caller had begun with moveTo or lineTo
    // is lost.
    fillPath(Path::rect(r));
}
void Context::strokeRect(const Rect& r) {
    strokePath(Path::rect(r));
}
void Context::fillEllipse(const Rect& r) {
    fillPath(Path::ellipse(r));
}
void Context::strokeEllipse(const Rect& r) {
    strokePath(Path::ellipse(r));
}
void Context::fillRoundedRect(const Rect& r, double radius) {
    fillPath(Path::roundedRect(r, radius));
}
void Context::strokeRoundedRect(const Rect& r, double radius) {
    strokePath(Path::roundedRect(r, radius));
}

void Context::strokeLine(Point from, Point to) {
    Path p;
    p.moveTo(from);
    p.lineTo(to);
    strokePath(p);
}

void Context::clearRect(const Rect& r) {
    if (!impl_->canDraw() || !finite(r)) return;
    cairo_t* cr = impl_->cr;
    // The save is for the operator, so the blend mode in force returns afterwards. The path is not
    // part of what cairo saves, and it stays empty after this.
    engine::cairo().cairo_save(cr);
    engine::cairo().cairo_new_path(cr);
    engine::cairo().cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    engine::cairo().cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height());
    engine::cairo().cairo_fill(cr);
    engine::cairo().cairo_restore(cr);
}

// ---- current path ----

void Context::beginPath() {
    engine::cairo().cairo_new_path(impl_->cr);
}

void Context::moveTo(Point p) {
    // Cairo places points by the transform in force when they are added; a later transform does
    // not move them.
    if (finite(p)) engine::cairo().cairo_move_to(impl_->cr, p.x, p.y);
}

void Context::lineTo(Point p) {
    if (finite(p)) engine::cairo().cairo_line_to(impl_->cr, p.x, p.y);
}

void Context::curveTo(Point c1, Point c2, Point end) {
    if (finite(c1) && finite(c2) && finite(end))
        engine::cairo().cairo_curve_to(impl_->cr, c1.x, c1.y, c2.x, c2.y, end.x, end.y);
}

void Context::quadCurveTo(Point c, Point end) {
    // Without a current point the control point stands in for the start.
    double x = c.x, y = c.y;
    if (engine::cairo().cairo_has_current_point(impl_->cr))
        engine::cairo().cairo_get_current_point(impl_->cr, &x, &y);
    // Raises the quadratic curve to a cubic by moving both ends two thirds of the way to the
    // control point. From (0, 0) by (3, 3) to (6, 0), the cubic's control points are (2, 2) and
    // (4, 2).
    curveTo({x + 2.0 / 3 * (c.x - x), y + 2.0 / 3 * (c.y - y)},
            {end.x + 2.0 / 3 * (c.x - end.x), end.y + 2.0 / 3 * (c.y - end.y)}, end);
}

void Context::addArc(Point center, double radius, double start, double end, bool clockwise) {
    if (!finite(center) || !finite(radius) || radius < 0 || !finite(start) || !finite(end)) return;
    // cairo_arc runs towards growing angles, which is clockwise with y pointing down. Either call
    // first draws a line from the current point, if there is one, to the start of the arc.
    if (clockwise)
        engine::cairo().cairo_arc(impl_->cr, center.x, center.y, radius, start, end);
    else
        engine::cairo().cairo_arc_negative(impl_->cr, center.x, center.y, radius, start, end);
}

void Context::addRect(const Rect& r) {
    addPath(Path::rect(r));
}
void Context::addRoundedRect(const Rect& r, double radius) {
    addPath(Path::roundedRect(r, radius));
}
void Context::addEllipse(const Rect& r) {
    addPath(Path::ellipse(r));
}
void Context::addPath(const Path& path) {
    impl_->replay(path);
}
void Context::closePath() {
    engine::cairo().cairo_close_path(impl_->cr);
}

void Context::fillPath(FillRule rule) {
    // The path is emptied even when nothing is painted, as a real fill would do, so the next shape
    // does not inherit it.
    if (!impl_->canDraw()) return engine::cairo().cairo_new_path(impl_->cr);
    impl_->fill(rule);
}

void Context::strokePath() {
    if (!impl_->canDraw()) return engine::cairo().cairo_new_path(impl_->cr);
    impl_->stroke();
}

void Context::fillAndStrokePath(FillRule rule) {
    if (!impl_->canDraw()) return engine::cairo().cairo_new_path(impl_->cr);
    // Filling uses up the path, so a copy is kept for the stroke. The stroke comes second to lie
    // on top, where the inner half of the line covers the fill.
    cairo_path_t* path = engine::cairo().cairo_copy_path(impl_->cr);
    impl_->fill(rule);
    engine::cairo().cairo_append_path(impl_->cr, path);
    engine::cairo().cairo_path_destroy(path);
    impl_->stroke();
}

void Context::clip(FillRule rule) {
    engine::cairo().cairo_set_fill_rule(impl_->cr, toCairo(rule));
    // Narrows the clip already in force and empties the path. Only a restore widens it again.
    engine::cairo().cairo_clip(impl_->cr);
}

void Context::fillPath(const Path& path, FillRule rule) {
    engine::cairo().cairo_new_path(impl_->cr);
    impl_->replay(path);
    fillPath(rule);
}

void Context::strokePath(const Path& path) {
    engine::cairo().cairo_new_path(impl_->cr);
    impl_->replay(path);
    strokePath();
}

void Context::clipToRect(const Rect& r) {
    engine::cairo().cairo_new_path(impl_->cr);
    // A rect that is not finite leaves the path empty, and clipping to that shuts out all drawing
    // until a restore.
    if (finite(r)) engine::cairo().cairo_rectangle(impl_->cr, r.x(), r.y(), r.width(), r.height());
    engine::cairo().cairo_clip(impl_->cr);
}

void Context::clipToPath(const Path& path, FillRule rule) {
    engine::cairo().cairo_new_path(impl_->cr);
    impl_->replay(path);
    clip(rule);
}

Rect Context::clipBoundingBox() const {
    double x0, y0, x1, y1;
    // The extents come back in the current user space, so they change with the transform as well
    // as with the clip.
    engine::cairo().cairo_clip_extents(impl_->cr, &x0, &y0, &x1, &y1);
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

// ---- gradients ----

void Context::drawLinearGradient(const Gradient& g, Point start, Point end, bool extendBefore,
                                 bool extendAfter) {
    if (!impl_->canDraw() || g.colors.empty() || !finite(start) || !finite(end)) return;
    // Cairo has one extend mode for a pattern, so either flag extends the gradient at both ends.
    impl_->gradient(engine::cairo().cairo_pattern_create_linear(start.x, start.y, end.x, end.y), g,
                    extendBefore || extendAfter);
}

void Context::drawRadialGradient(const Gradient& g, Point c0, double r0, Point c1, double r1,
                                 bool extendBefore, bool extendAfter) {
    if (!impl_->canDraw() || g.colors.empty() || !finite(c0) || !finite(c1) || !finite(r0) ||
        !finite(r1) || r0 < 0 || r1 < 0) {
        return;
    }
    impl_->gradient(engine::cairo().cairo_pattern_create_radial(c0.x, c0.y, r0, c1.x, c1.y, r1), g,
                    extendBefore || extendAfter);
}

// ---- images ----

void Context::drawImage(const Image& image, const Rect& rect) {
    if (!impl_->canDraw() || !finite(rect) || rect.isEmpty()) return;
    const Rect r = rect.standardized();
    // The slices add their rectangles to the current path, and anything left there would be filled
    // with the image too.
    engine::cairo().cairo_new_path(impl_->cr);
    // Image sources carry no alpha of their own, so the global one is applied to the finished
    // picture.
    impl_->withAlpha([&] {
        if (image.hasCapInsets())
            impl_->drawNineSlice(image, r);
        else
            impl_->drawWhole(image, r);
    });
}

void Context::drawImage(const Image& image, Point origin) {
    drawImage(image, Rect(origin, image.size()));
}

// ---- text ----

Size Context::drawText(std::string_view text, const Rect& rect, const Font& font, Color color,
                       TextAlignment alignment, LineBreakMode lineBreak, int maxLines) {
    TextAttributes a;
    a.font = font;
    a.foregroundColor = color;
    ParagraphStyle style;
    style.alignment = alignment;
    style.lineBreakMode = lineBreak;
    a.paragraphStyle = style;
    return drawAttributedText(AttributedString(text, a), rect, maxLines);
}

Size Context::drawText(std::string_view text, Point origin, const Font& font, Color color) {
    TextAttributes a;
    a.font = font;
    a.foregroundColor = color;
    std::string line(text);
    // Drawing at a point gives a single line, so breaks become spaces; "\r\n" becomes two.
    std::replace(line.begin(), line.end(), '\n', ' ');
    std::replace(line.begin(), line.end(), '\r', ' ');
    TextLayout layout(AttributedString(line, a));
    drawTextLayout(layout, Rect(origin, layout.size()));
    return layout.size();
}

Size Context::drawAttributedText(const AttributedString& text, const Rect& rect, int maxLines) {
    // Without a usable rect there is no width to wrap to, so no layout is made and the size is
    // empty.
    if (!finite(rect)) return {};
    const Rect r = rect.standardized();
    TextLayout layout(text, r.width(), maxLines, r.height());
    drawTextLayout(layout, r);
    // The measured size is returned even when the context cannot draw.
    return layout.size();
}

void Context::drawTextLayout(const TextLayout& layout, const Rect& rect) {
    if (!impl_->canDraw() || !finite(rect)) return;
    cairo_t* cr = impl_->cr;
    const Point origin = layout.originIn(rect);
    const auto& m = layout.impl();
    // The clip rectangles below are added to the current path, so leftovers would widen them.
    engine::cairo().cairo_new_path(cr);
    impl_->withAlpha([&] {
        for (const auto& p : m.paragraphs) {
            engine::cairo().cairo_save(cr);
            // Lines past the limits are cut off; a line too long for its width is clipped to the
            // rect. Only below and beside: the ink of the first line may rise above its line box
            // (the accent of a capital), and nothing of this paragraph lies there.
            const bool partial =
                p.visibleLines < engine::pango().pango_layout_get_line_count(p.layout.get());
            if (partial || layout.isTruncated()) {
                // A truncated layout is clipped to the rect's sides. Otherwise the bounds lie so
                // far out that only the bottom edge cuts.
                const double x0 = layout.isTruncated() ? rect.x() : -1e6;
                const double w = layout.isTruncated() ? rect.width() : 2e6;
                // With no visible line the clip has no height and hides the paragraph; otherwise
                // it reaches far up. The bottom stays at p.top + p.visibleHeight either way,
                // because the height grows by what the top is raised.
                const double above = p.visibleHeight > 0 ? 1e6 : 0;
                engine::cairo().cairo_rectangle(cr, x0, origin.y + p.top - above, w,
                                                p.visibleHeight + above);
                engine::cairo().cairo_clip(cr);
            }
            engine::cairo().cairo_move_to(cr, origin.x + p.left, origin.y + p.top);
            engine::pango().pango_cairo_show_layout(cr, p.layout.get());
            engine::cairo().cairo_restore(cr);
        }
    });
}

// ---- blur ----

namespace {

// One pass of a box blur along rows (`step` 1) or columns (`step` the row length) of a region of
// premultiplied pixels: each pixel becomes the mean of the 2r + 1 around it, edges repeated.
void boxBlurPass(std::vector<std::uint32_t>& px, int width, int height, int r, bool rows) {
    const int lines = rows ? height : width;
    const int length = rows ? width : height;
    const std::size_t step = rows ? 1 : std::size_t(width);
    // A copy of the line, because results overwrite px while the window still needs the original
    // values.
    std::vector<std::uint32_t> line(static_cast<std::size_t>(length));
    const std::uint32_t span = std::uint32_t(2 * r + 1);
    for (int l = 0; l < lines; ++l) {
        const std::size_t start = rows ? std::size_t(l) * std::size_t(width) : std::size_t(l);
        for (int i = 0; i < length; ++i) line[std::size_t(i)] = px[start + std::size_t(i) * step];
        auto at = [&](int i) { return line[std::size_t(std::clamp(i, 0, length - 1))]; };
        // A running sum for each channel, so the cost for a pixel does not grow with r. For values
        // 10, 40, 70 and r = 1 it starts at 10 + 10 + 40 = 60, mean 20; adding 70 and dropping the
        // repeated 10 gives 120, mean 40.
        std::uint32_t sum[4] = {0, 0, 0, 0};
        for (int i = -r; i <= r; ++i)
            for (int c = 0; c < 4; ++c) sum[c] += (at(i) >> (8 * c)) & 0xFF;
        for (int i = 0; i < length; ++i) {
            std::uint32_t out = 0;
            // Adding half the span rounds to the nearest. A mean cannot pass 255, so no channel
            // spills into the next.
            for (int c = 0; c < 4; ++c) out |= ((sum[c] + span / 2) / span) << (8 * c);
            px[start + std::size_t(i) * step] = out;
            const std::uint32_t in = at(i + r + 1), gone = at(i - r);
            // The difference may wrap below zero in unsigned arithmetic; adding it to the sum
            // wraps back to the right value.
            for (int c = 0; c < 4; ++c)
                sum[c] += ((in >> (8 * c)) & 0xFF) - ((gone >> (8 * c)) & 0xFF);
        }
    }
}

}  // namespace

void Context::blurDrawn(const Rect& r, double radius) {
    // Written as a negation so that a NaN radius is refused as well.
    if (!impl_->canDraw() || !finite(r) || !(radius > 0)) return;
    Impl& m = *impl_;
    const detail::Bitmap& b = *m.bitmap;
    cairo_t* cr = m.cr;
    // The rect's box in pixels, and around it what the blur reaches.
    cairo_matrix_t cm;
    engine::cairo().cairo_get_matrix(cr, &cm);
    // All four corners are needed, since under a rotation any of them can be the outermost. A
    // turned rect is blurred over its upright bounding box.
    double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
    for (Point p : {Point{r.x(), r.y()}, Point{r.maxX(), r.y()}, Point{r.x(), r.maxY()},
                    Point{r.maxX(), r.maxY()}}) {
        const double dx = cm.xx * p.x + cm.xy * p.y + cm.x0, dy = cm.yx * p.x + cm.yy * p.y + cm.y0;
        minX = std::min(minX, dx), maxX = std::max(maxX, dx);
        minY = std::min(minY, dy), maxY = std::max(maxY, dy);
    }
    // From points to pixels by the length of the transformed x axis: radius 5 at scale 2 reaches
    // 10 pixels. At least 1, so that a tiny radius still blurs.
    const int reach = std::max(1, int(std::lround(radius * std::hypot(cm.xx, cm.yx))));
    // Each of the three passes draws in pixels from `reach` further away, so this margin lets the
    // rect's own edge blend with what really lies around it. At the border of the bitmap the
    // passes repeat the last pixel.
    const int x0 = std::clamp(int(std::floor(minX)) - 3 * reach, 0, b.width);
    const int y0 = std::clamp(int(std::floor(minY)) - 3 * reach, 0, b.height);
    const int x1 = std::clamp(int(std::ceil(maxX)) + 3 * reach, 0, b.width);
    const int y1 = std::clamp(int(std::ceil(maxY)) + 3 * reach, 0, b.height);
    const int w = x1 - x0, h = y1 - y0;
    if (w <= 0 || h <= 0) return;

    // Cairo may still hold drawing back; the pixels are read directly below and must be up to
    // date.
    engine::cairo().cairo_surface_flush(m.surface.get());
    // Blurred in a copy, so that the margin around the rect stays sharp in the picture.
    std::vector<std::uint32_t> px(std::size_t(w) * std::size_t(h));
    for (int row = 0; row < h; ++row)
        std::memcpy(
            px.data() + std::size_t(row) * std::size_t(w),
            b.pixels.data() + std::size_t(y0 + row) * std::size_t(b.width) + std::size_t(x0),
            std::size_t(w) * 4);
    // Three box passes each way come close to a Gaussian whose deviation is the radius.
    for (int pass = 0; pass < 3; ++pass) {
        boxBlurPass(px, w, h, reach, true);
        boxBlurPass(px, w, h, reach, false);
    }
    // Borrows px, which therefore has to stay alive and keep its size until the fill is done.
    SurfacePtr blurred(engine::cairo().cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(px.data()), CAIRO_FORMAT_ARGB32, w, h, w * 4));
    cairo_pattern_t* pattern = engine::cairo().cairo_pattern_create_for_surface(blurred.get());
    cairo_matrix_t shift;
    engine::cairo().cairo_matrix_init_identity(&shift);
    // Device pixel (x0, y0) reads pixel (0, 0) of the copy.
    engine::cairo().cairo_matrix_translate(&shift, -x0, -y0);
    engine::cairo().cairo_pattern_set_matrix(pattern, &shift);
    // In place of what was there, within the rect and the clip.
    engine::cairo().cairo_save(cr);
    cairo_matrix_t identity;
    engine::cairo().cairo_matrix_init_identity(&identity);
    // The box and the pattern are in pixels by now, so the caller's transform must not apply
    // again. The clip is unaffected by the change.
    engine::cairo().cairo_set_matrix(cr, &identity);
    engine::cairo().cairo_new_path(cr);
    engine::cairo().cairo_rectangle(cr, minX, minY, maxX - minX, maxY - minY);
    // Replaces the pixels. Drawn over them, a translucent area would keep its sharp picture under
    // the blur.
    engine::cairo().cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    engine::cairo().cairo_set_source(cr, pattern);
    engine::cairo().cairo_fill(cr);
    engine::cairo().cairo_restore(cr);
    engine::cairo().cairo_pattern_destroy(pattern);
}

// ---- result ----

std::shared_ptr<Image> Context::makeImage() const {
    if (!impl_->valid) return nullptr;
    engine::cairo().cairo_surface_flush(impl_->surface.get());
    // Copies the pixels, so later drawing does not change the image handed out.
    return Image::fromBitmap(std::make_shared<detail::Bitmap>(*impl_->bitmap), impl_->scale);
}

std::shared_ptr<Image> Context::takeImage() {
    if (!impl_->valid) return nullptr;
    Impl& m = *impl_;
    // Pending drawing has to reach the pixels while the surface still points at them.
    engine::cairo().cairo_surface_flush(m.surface.get());
    // The surface goes before its pixels leave; an empty one keeps the drawing calls harmless.
    engine::cairo().cairo_destroy(m.cr);
    m.surface.reset(engine::cairo().cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 0, 0));
    m.cr = engine::cairo().cairo_create(m.surface.get());
    // Stops the painting calls, among them blurDrawn, which would otherwise follow the bitmap
    // pointer that is null after the move below. A second takeImage returns null.
    m.valid = false;
    m.size = Size{};
    // Moves the buffer out without a copy, which is what sets this apart from makeImage.
    return Image::fromBitmap(std::move(m.bitmap), m.scale);
}

}  // namespace gfx
