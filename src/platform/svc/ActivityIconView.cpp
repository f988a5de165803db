/*
 * Draws one activity's icon from code rather than from an image. The type string given at
 * construction picks both the background colour and the shape drawn on it, and each is looked up
 * anew on every draw. drawContent paints the rounded square and sets white fill, white stroke and
 * the line width; drawMark relies on those settings and changes them where a shape needs the
 * background colour.
 */
#include "platform/svc/ActivityIconView.h"

#include <map>

#include "platform/gfx/Context.h"
#include "platform/gfx/Font.h"
#include "platform/svc/ActivityViewController.h"

namespace svc {

namespace {

using Sheet = ActivityViewController;

gfx::Color activityColor(const std::string& type) {
    static const std::map<std::string, gfx::Color> colours = {
        {Sheet::kActivityTypeMessage, gfx::Color::from8Bit(76, 217, 100)},
        {Sheet::kActivityTypeMail, gfx::Color::from8Bit(26, 130, 251)},
        {Sheet::kActivityTypePostToFacebook, gfx::Color::from8Bit(59, 89, 152)},
        {Sheet::kActivityTypePostToTwitter, gfx::Color::from8Bit(29, 161, 242)},
        {Sheet::kActivityTypeCopyToPasteboard, gfx::Color::from8Bit(142, 142, 147)},
        {Sheet::kActivityTypeAddToReadingList, gfx::Color::from8Bit(88, 86, 214)},
        {Sheet::kActivityTypeAirDrop, gfx::Color::from8Bit(90, 200, 250)},
    };
    auto found = colours.find(type);
    // A type outside the table gets gray, and drawMark has no branch for it, so it shows as a
    // plain gray square.
    return found == colours.end() ? gfx::Color::gray() : found->second;
}

}  // namespace

ActivityIconView::ActivityIconView(std::string activityType, gfx::Rect frame)
    : ui::View(frame), type_(std::move(activityType)) {}

void ActivityIconView::drawContent(gfx::Context& ctx) const {
    const gfx::Rect b = bounds();
    ctx.setFillColor(activityColor(type_));
    ctx.fillRoundedRect(b, b.width() * 0.22);
    ctx.setFillColor(gfx::Color::white());
    ctx.setStrokeColor(gfx::Color::white());
    ctx.setLineWidth(b.width() * 0.05);
    drawMark(ctx, b);
}

void ActivityIconView::drawMark(gfx::Context& ctx, const gfx::Rect& b) const {
    const double s = b.width();
    // Marks are laid out in fractions of the width, for both axes, so the frame is expected to be
    // square. With a side of 60, at(0.5, 0.52) is the point 30 right and 31.2 down from the
    // corner.
    auto at = [&](double u, double v) { return gfx::Point{b.x() + u * s, b.y() + v * s}; };
    auto box = [&](double u, double v, double w, double h) {
        return gfx::Rect{b.x() + u * s, b.y() + v * s, w * s, h * s};
    };
    if (type_ == Sheet::kActivityTypeMessage) {
        ctx.fillEllipse(box(0.18, 0.22, 0.64, 0.48));
        // The bubble's tail: two corners lie inside the ellipse, so the shapes join without a gap,
        // and the third sticks out below it.
        ctx.beginPath();
        ctx.moveTo(at(0.28, 0.6));
        ctx.lineTo(at(0.24, 0.8));
        ctx.lineTo(at(0.44, 0.66));
        ctx.closePath();
        ctx.fillPath();
    } else if (type_ == Sheet::kActivityTypeMail) {
        ctx.fillRect(box(0.2, 0.3, 0.6, 0.4));
        // The envelope is already filled white, so the flap's lines have to be in the background
        // colour to show.
        ctx.setStrokeColor(activityColor(type_));
        ctx.strokeLine(at(0.2, 0.3), at(0.5, 0.52));
        ctx.strokeLine(at(0.5, 0.52), at(0.8, 0.3));
    } else if (type_ == Sheet::kActivityTypePostToFacebook ||
               type_ == Sheet::kActivityTypePostToTwitter) {
        const char* letter = type_ == Sheet::kActivityTypePostToFacebook ? "f" : "t";
        ctx.drawText(letter, box(0, 0.12, 1, 0.8), gfx::Font::boldSystemFont(s * 0.62),
                     gfx::Color::white(), gfx::TextAlignment::Center);
    } else if (type_ == Sheet::kActivityTypeCopyToPasteboard) {
        ctx.strokeRect(box(0.24, 0.2, 0.36, 0.44));
        // Hides the part of the back page that the front page covers. The patch starts 0.02
        // further left and up than the front outline, which leaves a thin gap between the two.
        ctx.setFillColor(activityColor(type_));
        ctx.fillRect(box(0.38, 0.34, 0.38, 0.46));
        ctx.strokeRect(box(0.4, 0.36, 0.36, 0.44));
    } else if (type_ == Sheet::kActivityTypeAddToReadingList) {
        ctx.strokeEllipse(box(0.16, 0.38, 0.28, 0.28));
        ctx.strokeEllipse(box(0.56, 0.38, 0.28, 0.28));
        ctx.strokeLine(at(0.44, 0.5), at(0.56, 0.5));
    } else if (type_ == Sheet::kActivityTypeAirDrop) {
        for (double r : {0.12, 0.22, 0.32}) ctx.strokeEllipse(box(0.5 - r, 0.5 - r, 2 * r, 2 * r));
    }
}

void ActivityIconView::describeState(std::vector<std::string>& parts) const {
    parts.push_back("activity=" + type_);
}

}  // namespace svc
