/*
 * Shows a title, a message and a row of stars, and turns touches on the row into a rating. `build`
 * makes the subviews with the stars hidden; `setupAlert` reveals them if a callback is set,
 * measures the content and hands the view to the alert. Touches go through `onTouch`, which keeps
 * `selected_` and the highlights in step, and the end of a touch reports the result. The texts and
 * the callback have to be set before `setupAlert`, which passes the measured height to the alert.
 */
#include "qv/QVRateContentView.h"

#include <cmath>

#include "platform/gfx/Image.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/Button.h"
#include "platform/ui/CustomAlertView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "qv/UIViewAdditions.h"

namespace {

gfx::Font font(const char* name, double size) {
    return gfx::Font::named(name, size).value_or(gfx::Font::systemFont(size));
}

std::shared_ptr<ui::Label> makeLabel(const gfx::Font& f) {
    auto label = std::make_shared<ui::Label>();
    label->setBackgroundColor(gfx::Color::clear());
    label->setFont(f);
    label->setTextAlignment(gfx::TextAlignment::Center);
    label->setNumberOfLines(0);
    return label;
}

}  // namespace

std::shared_ptr<QVRateContentView> QVRateContentView::create(
    const std::shared_ptr<ui::CustomAlertView>& alert) {
    auto view = std::make_shared<QVRateContentView>(alert);
    view->build();
    return view;
}

QVRateContentView::QVRateContentView(const std::shared_ptr<ui::CustomAlertView>& alert)
    : alert_(alert) {}

void QVRateContentView::build() {
    titleLabel_ = makeLabel(font("HelveticaNeue-Medium", 20));
    addSubview(titleLabel_);
    messageLabel_ = makeLabel(font("HelveticaNeue-Light", 17));
    addSubview(messageLabel_);
    auto normal = gfx::Image::named(kStarImage);
    auto selected = gfx::Image::named(kSelectedStarImage);
    double starHeight = normal ? normal->size().height : 0;
    // The width of 100 is replaced at layout, but the height lasts: `layoutSubviews` reads it back
    // from the frame. Without the image it is 0.
    starsView_ = std::make_shared<ui::View>(gfx::Rect{0, 0, 100, starHeight});
    starsView_->setHidden(true);
    addSubview(starsView_);
    for (int tag = 1; tag <= kStarCount; ++tag) {
        auto star = std::make_shared<ui::ImageView>(normal);
        star->setHighlightedImage(selected);
        if (normal) star->setFrame({0, 0, normal->size().width, normal->size().height});
        star->setTag(tag);
        star->setAccessibilityLabel("star " + std::to_string(tag));
        starsView_->addSubview(star);
        stars_.push_back(star);
    }
    setBackgroundColor(gfx::Color::white().withAlpha(0.3));
}

void QVRateContentView::setTitleString(const std::string& title) {
    title_ = title;
    titleLabel_->setText(title);
    setNeedsLayout();
}

void QVRateContentView::setMessageString(const std::string& message) {
    message_ = message;
    messageLabel_->setText(message);
    setNeedsLayout();
}

int QVRateContentView::selectedStar() const {
    return selected_ ? selected_->tag() : 0;
}

void QVRateContentView::setupAlert() {
    auto alert = alert_.lock();
    if (!alert) return;
    for (const auto& button : alert->buttons()) {
        button->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    }
    if (rated_) starsView_->setHidden(false);
    alert->setBlurredBackgroundEnabled(true);
    alert->setTitleAreaMinimumHeight(0);
    alert->setVerticalSpacing(0);
    alert->setScrollAreaMargin(0);
    // The width comes first because the texts are measured against it; the height of 200 only
    // stands until `updateFrame` puts the measured one in its place.
    setFrame({0, 0, alert->containerWidth(), 200});
    updateFrame();
    alert->setMaximumContentHeight(frame().height());
    alert->setContentView(std::static_pointer_cast<ui::View>(shared_from_this()));
    alert->setNeedsLayout();
}

void QVRateContentView::layoutSubviews() {
    double w = bounds().width();
    // Each label starts 200 high and is then resized, and what follows is placed from its `maxY`,
    // so the steps have to run from top to bottom.
    titleLabel_->setFrame({15, 15, w - 30, 200});
    UIViewAdditions::adjustFrameSize(*titleLabel_);
    messageLabel_->setFrame({25, titleLabel_->frame().maxY() + 3, w - 50, 200});
    UIViewAdditions::adjustFrameSize(*messageLabel_);
    starsView_->setFrame({0, messageLabel_->frame().maxY() + 20, w, starsView_->frame().height()});
    if (stars_.empty()) return;
    double n = double(stars_.size());
    double starWidth = stars_.front()->frame().width();
    // Equal gaps before, between and after the stars: with w = 270 and five stars 30 wide the gap
    // is (270 - 150) / 6 = 20, and the stars start at 20, 70, 120, 170 and 220.
    double gap = (w - starWidth * n) / (n + 1);
    double x = gap;
    for (auto& star : stars_) {
        gfx::Size size = star->frame().size;
        star->setFrame({x, 0, size.width, size.height});
        x = star->frame().maxX() + gap;
    }
}

void QVRateContentView::updateFrame() {
    // Called directly, since the frames are read on the next line and a layout merely requested
    // could come too late.
    layoutSubviews();
    double h = starsView_->isHidden() ? messageLabel_->frame().maxY() + 20
                                      : starsView_->frame().maxY() + 25;
    gfx::Rect frame = this->frame();
    setFrame({frame.x(), frame.y(), frame.width(), evenHeightAtLeast(h)});
}

double QVRateContentView::evenHeightAtLeast(double h) {
    // For h = 141.2 the half is 70.6, rounded up to 71, which gives 142.
    float half = std::ceil(float(h) / 2.0f);
    return 2.0 * double(half);
}

// A point in the row but between two stars keeps the earlier choice: sliding from star 3 towards
// star 4 leaves three lit until star 4 is reached. A point outside the row clears the choice.
void QVRateContentView::onTouch(gfx::Point p) {
    gfx::Point local = starsView_->convertPointFromView(p, this);
    if (starsView_->bounds().contains(local)) {
        for (auto& star : stars_) {
            if (star->frame().contains(local)) {
                selected_ = star;
                break;
            }
        }
        if (selected_) {
            for (auto& star : stars_) star->setHighlighted(star->tag() <= selected_->tag());
        }
    } else {
        selected_.reset();
        for (auto& star : stars_) star->setHighlighted(false);
    }
}

void QVRateContentView::touchesBegan(gfx::Point p) {
    onTouch(p);
}

void QVRateContentView::touchesMoved(gfx::Point p) {
    onTouch(p);
}

void QVRateContentView::touchesEnded(gfx::Point p) {
    auto keep = shared_from_this();  // the callback may close the alert that holds this view
    // The release point is applied before the rating is read, so letting go outside the row
    // reports nothing.
    onTouch(p);
    if (selected_ && rated_) rated_(selected_->tag());
}

bool QVRateContentView::handleTap(gfx::Point p) {
    if (starsView_->isHidden()) return false;
    touchesBegan(p);
    touchesEnded(p);
    return true;
}
