/*
 * Lets the user pick one of three tempos and hands the choice to a weakly held delegate.
 * makeChangeTempoView builds the class for the device, and its initWithFrame loads the layout,
 * fills the outlets and dresses them; marking and font calls use those outlets, so they need a
 * successful load first. The button tags double as tempo codes: a tap passes its tag out, and the
 * same code comes back through setCurrentMode to move the mark.
 */
#include "app/workouts/dialogs/ChangeTempoView.h"

#include "app/core/Localization.h"
#include "app/look/UIColorCustomColor.h"
#include "app/look/UIFontMyFont.h"
#include "platform/base/Log.h"
#include "platform/base/Text.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/Label.h"

namespace {
constexpr const char* kBackground = "#f0edea";
constexpr const char* kHighlightedText = "#169371";
// These values are both the button tags and the tempo codes of setCurrentMode and the delegate, so
// changing one here changes what a tap reports.
constexpr int kFastTag = 1;
constexpr int kNormTag = 2;
constexpr int kSlowTag = 3;

gfx::Color hex(const char* h) {
    return UIColorCustomColor::colorWithHex(h);
}
}  // namespace

// The strings have to match the names in the layout. The buttons share one action, and didBtn
// tells them apart by tag.
void ChangeTempoView::bindOutlets(ui::OutletBinder& b) {
    b.outlet("view", view_);
    b.outlet("btnSlow", btnSlow);
    b.outlet("btnNorm", btnNorm);
    b.outlet("btnFast", btnFast);
    b.outlet("lbSlow", lbSlow);
    b.outlet("lbNorm", lbNorm);
    b.outlet("lbFast", lbFast);
    b.outlet("lbSlowCorner", lbSlowCorner);
    b.outlet("lbNormCorner", lbNormCorner);
    b.outlet("lbFastCorner", lbFastCorner);
    b.action("didBtn", this, &ChangeTempoView::didBtn);
}

bool ChangeTempoView::initWithFrame(gfx::Rect frame, const std::shared_ptr<ChangeTempDelegate>& d) {
    setFrame(frame);
    // className() is virtual, so a subclass that calls this base method still loads its own
    // layout.
    auto loaded = ui::LayoutLoader::load(className(), this);
    if (!loaded) {
        LOG_ERROR("{}", loaded.error().localizedDescription());
        return false;
    }
    // view_ and the controls are filled by the load, so nothing before this point may touch them.
    addSubview(view_);
    view_->setBackgroundColor(hex(kBackground));
    setBackgroundColor(gfx::Color::clear());
    delegate_ = d;
    btnSlow->setTag(kSlowTag);
    btnNorm->setTag(kNormTag);
    btnFast->setTag(kFastTag);
    for (const auto& b : {btnSlow, btnNorm, btnFast}) b->setBackgroundColor(gfx::Color::clear());
    auto loc = Localization::instance();
    lbFast->setText(base::text::capitalized(loc->stringWithKey(kFastKey)));
    lbNorm->setText(base::text::capitalized(loc->stringWithKey(kNormKey)));
    lbSlow->setText(base::text::capitalized(loc->stringWithKey(kSlowKey)));
    for (const auto& l : {lbSlow, lbNorm, lbFast}) {
        l->setTextColor(UIColorCustomColor::textLikeBlackColor());
        l->setHighlightedTextColor(hex(kHighlightedText));
        l->setTextAlignment(gfx::TextAlignment::Center);
    }
    // The corner labels carry no text; they serve as colour patches which setCurrentMode fills or
    // clears.
    for (const auto& l : {lbSlowCorner, lbNormCorner, lbFastCorner}) l->setText("");
    return true;
}

void ChangeTempoView::setCurrentMode(std::int32_t tempo) {
    // Clearing every mark first means at most one choice is marked: going from 1 to 3 unmarks
    // fast, then marks slow, and 0 just leaves all three plain.
    for (const auto& l : {lbSlow, lbNorm, lbFast}) l->setHighlighted(false);
    for (const auto& l : {lbSlowCorner, lbNormCorner, lbFastCorner})
        l->setBackgroundColor(gfx::Color::clear());
    std::shared_ptr<ui::Label> label, corner;
    if (tempo == kFastTag) {
        label = lbFast;
        corner = lbFastCorner;
    } else if (tempo == kNormTag) {
        label = lbNorm;
        corner = lbNormCorner;
    } else if (tempo == kSlowTag) {
        label = lbSlow;
        corner = lbSlowCorner;
    } else {
        return;
    }
    label->setHighlighted(true);
    corner->setBackgroundColor(UIColorCustomColor::myGreenColor());
}

void ChangeTempoView::didBtn(const std::shared_ptr<ui::View>& sender) {
    if (!sender) return;
    // Only the report is made here: the mark does not move and the picker stays up until the owner
    // acts. With the delegate gone the tap is dropped.
    if (auto d = delegate()) d->changeTempViewDismissedWithIndex(sender->tag());
}

void ChangeTempoView::hideView(bool hide) {
    // The view stays in its parent; switching off interaction as well keeps the hidden picker from
    // taking taps.
    setAlpha(hide ? 0.0 : 1.0);
    setUserInteractionEnabled(!hide);
}

void ChangeTempoView::setChoiceFont(const std::optional<gfx::Font>& font) {
    // Without a font the labels keep the one they already have.
    if (!font) return;
    for (const auto& l : {lbSlow, lbNorm, lbFast}) l->setFont(*font);
}

bool ChangeTempoView_iPhone::initWithFrame(gfx::Rect frame,
                                           const std::shared_ptr<ChangeTempDelegate>& d) {
    if (!ChangeTempoView::initWithFrame(frame, d)) return false;
    setChoiceFont(UIFontMyFont::HelveticaNeue(16));
    return true;
}

bool ChangeTempoView_iPad::initWithFrame(gfx::Rect frame,
                                         const std::shared_ptr<ChangeTempDelegate>& d) {
    if (!ChangeTempoView::initWithFrame(frame, d)) return false;
    setChoiceFont(UIFontMyFont::Size(10));
    return true;
}

std::shared_ptr<ChangeTempoView> makeChangeTempoView(gfx::Rect frame,
                                                     const std::shared_ptr<ChangeTempDelegate>& d) {
    std::shared_ptr<ChangeTempoView> view;
    if (ui::Device::current().isPad())
        view = std::make_shared<ChangeTempoView_iPad>();
    else
        view = std::make_shared<ChangeTempoView_iPhone>();
    // Set-up runs after construction because layoutLifetime() needs an owning shared_ptr and
    // className() must resolve to the device class.
    if (!view->initWithFrame(frame, d)) return nullptr;
    return view;
}
