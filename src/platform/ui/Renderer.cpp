/*
 * Walks a view tree in two ways: one paints it into a graphics context, the other writes it as
 * indented text. Both entry points run a layout pass first, and the PNG writer goes through the
 * image renderer. The painting walk hands the accumulated alpha down and nests its context state
 * by save and restore; the text walk hands down only the depth. Painting uses the alpha of a
 * running animation, the text the alpha set on the view, so the two can differ while one runs.
 */
#include "platform/ui/Renderer.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/base/Log.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Device.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"

namespace ui {

namespace {

// Paints back to front: background, back content, the first subviewsBelowContent() subviews,
// content, the other subviews, front content, border. The clip is set before all of these, so it
// also cuts the subviews. The root is not moved by its frame origin and so starts at the image's
// top left corner.
void drawView(gfx::Context& ctx, const View& v, double parentAlpha, bool isRoot) {
    // Drawn as it is now: on the way of a running animation.
    const double ownAlpha = v.presentationAlpha();
    if (v.isHidden() || ownAlpha <= 0.001) return;
    // Alpha multiplies down the tree: a view at 0.5 inside a parent at 0.5 is drawn at 0.25.
    double alpha = parentAlpha * ownAlpha;
    ctx.save();
    if (!isRoot) ctx.translate(v.frame().x(), v.frame().y());
    gfx::Rect local{0, 0, v.frame().width(), v.frame().height()};
    if (const gfx::AffineTransform transform = v.presentationTransform(); !transform.isIdentity()) {
        // Moves the origin to the centre and back around the transform, so the view turns and
        // scales about its middle. For a 100 by 40 view the shifts are (50, 20) and (-50, -20).
        ctx.translate(local.width() / 2, local.height() / 2);
        ctx.concat(transform);
        ctx.translate(-local.width() / 2, -local.height() / 2);
    }
    ctx.setAlpha(alpha);
    double radius = std::max(0.0, v.cornerRadius());
    if (v.clipsToBounds()) {
        if (radius > 0) {
            gfx::Path p;
            p.addRoundedRect(local, radius);
            ctx.clipToPath(p);
        } else {
            ctx.clipToRect(local);
        }
    }
    if (auto bg = v.backgroundColor(); bg && !bg->isClear()) {
        ctx.setFillColor(*bg);
        if (radius > 0)
            ctx.fillRoundedRect(local, radius);
        else
            ctx.fillRect(local);
    }
    // Content and subviews are drawn in bounds coordinates.
    ctx.save();
    // With a bounds origin of (0, 120), content at y 120 appears at the top edge of the view.
    // Background and border are drawn outside this inner save and do not move with it.
    ctx.translate(-v.bounds().x(), -v.bounds().y());
    // A part that throws a std::exception is logged and skipped, so the view's other parts and the
    // rest of the tree are still drawn.
    auto draw = [&](void (View::*part)(gfx::Context&) const) {
        try {
            (v.*part)(ctx);
        } catch (const std::exception& e) {
            LOG_ERROR("ui: drawing a {} threw: {}", v.className(), e.what());
        }
    };
    draw(&View::drawBackContent);
    const auto& subviews = v.subviews();
    // The view's count may exceed its subviews; the limit keeps both loops within the list.
    const std::size_t below = std::min(v.subviewsBelowContent(), subviews.size());
    for (std::size_t i = 0; i < below; ++i) drawView(ctx, *subviews[i], alpha, false);
    draw(&View::drawContent);
    for (std::size_t i = below; i < subviews.size(); ++i) drawView(ctx, *subviews[i], alpha, false);
    draw(&View::drawFrontContent);
    ctx.restore();
    if (v.borderWidth() > 0) {
        ctx.setAlpha(alpha);
        ctx.setStrokeColor(v.borderColor());
        ctx.setLineWidth(v.borderWidth());
        // Insetting by half the width keeps the whole stroke inside the view: a border of 4 runs
        // along a path 2 points in and covers 0 to 4. The corner radius shrinks by the same half,
        // so 10 becomes 8.
        gfx::Rect r = local.insetBy(v.borderWidth() / 2, v.borderWidth() / 2);
        if (!r.isNull()) {
            if (radius > 0)
                ctx.strokeRoundedRect(r, std::max(0.0, radius - v.borderWidth() / 2));
            else
                ctx.strokeRect(r);
        }
    }
    ctx.restore();
}

// Whole numbers as they are, others to one decimal.
void appendNumber(std::string& out, double d) {
    char text[64];
    std::to_chars_result r;
    // The tolerance hides rounding noise: 19.9999999 prints as 20, while 12.34 prints as 12.3.
    if (std::fabs(d - std::round(d)) < 1e-6)
        r = std::to_chars(text, text + sizeof text, static_cast<long long>(std::round(d)));
    else
        r = std::to_chars(text, text + sizeof text, d, std::chars_format::fixed, 1);
    // If the number does not fit the buffer, the range is empty and nothing is added.
    out.append(text, r.ec == std::errc() ? r.ptr : text);
}

void describeView(std::string& out, const View& v, int depth) {
    if (v.isHidden() || v.alpha() <= 0.001) return;
    out.append(std::size_t(depth) * 2, ' ');
    out += v.className();
    if (!v.outletName().empty())
        out.append(" '").append(v.outletName()).append("'");
    else if (!v.accessibilityLabel().empty())
        out.append(" [").append(v.accessibilityLabel()).append("]");
    gfx::Rect f = v.frame();
    out += " (";
    appendNumber(out, f.x());
    out += ',';
    appendNumber(out, f.y());
    out += ' ';
    appendNumber(out, f.width());
    out += 'x';
    appendNumber(out, f.height());
    out += ')';
    std::vector<std::string> parts;
    v.describeState(parts);
    for (const auto& p : parts) out.append(" ").append(p);
    if (v.alpha() < 1) {
        out += " alpha=";
        appendNumber(out, v.alpha() * 100);
        out += '%';
    }
    out += '\n';
    // A list keeps its cells in the order it made them; a person reads them top to bottom.
    if (dynamic_cast<const TableView*>(&v) || dynamic_cast<const CollectionView*>(&v)) {
        // Sorts a copy, so the view keeps its own order. The stable sort leaves cells with the
        // same origin as they were.
        auto subviews = v.subviews();
        std::stable_sort(subviews.begin(), subviews.end(), [](const auto& a, const auto& b) {
            gfx::Point pa = a->frame().origin, pb = b->frame().origin;
            return pa.y != pb.y ? pa.y < pb.y : pa.x < pb.x;
        });
        for (const auto& sub : subviews) describeView(out, *sub, depth + 1);
        return;
    }
    for (const auto& sub : v.subviews()) describeView(out, *sub, depth + 1);
}

}  // namespace

std::shared_ptr<gfx::Image> Renderer::render(const std::shared_ptr<View>& view, double scale) {
    if (!view) return nullptr;
    if (scale <= 0) scale = Device::current().scale();
    // Must come before the size is read and the tree drawn, as layout can change frames.
    view->layoutIfNeeded();
    gfx::Size size = view->frame().size;
    if (size.isEmpty()) {
        LOG_ERROR("ui: cannot render a {} of empty size", view->className());
        return nullptr;
    }
    gfx::Context ctx(size, scale, false);
    if (!ctx.isValid()) return nullptr;
    drawView(ctx, *view, 1, true);
    return ctx.takeImage();
}

base::Status Renderer::writePng(const std::shared_ptr<View>& view, const std::string& path,
                                double scale) {
    auto image = render(view, scale);
    if (!image) {
        // Every reason for a null image ends in this one error; the log line for an empty size
        // tells more.
        return base::Error::withDescription("ui.render", 1, "nothing to render");
    }
    return image->writePng(path);
}

std::string Renderer::describe(const std::shared_ptr<View>& view) {
    if (!view) return {};
    view->layoutIfNeeded();
    std::string out;
    out.reserve(4096);
    describeView(out, *view, 0);
    return out;
}

}  // namespace ui
