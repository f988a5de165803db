/*
 * Shows one exercise in the builder table and reports taps on its add control. A cell is filled by
 * updateWithFitnessLesson each time it serves a row; didAdd switches title and mark to the added
 * look, starts a timer that calls cleanLabelCell, then tells the delegate. Both ways back to the
 * plain look set the same colour and image.
 */
#include "app/builder/builder/BaseExercisesCell.h"

#include <mutex>

#include "app/builder/BuilderFont.h"
#include "app/look/UIColorCustomColor.h"
#include "app/look/UIFontMyFont.h"
#include "platform/base/Once.h"
#include "platform/base/Text.h"
#include "platform/base/Timer.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewRegistry.h"

namespace {
const char* plusImage() {
    return ui::Device::current().isPad() ? "2_0_Exersises_individual_btn_plus_ipad.png"
                                         : "6_0_CreateProgram_2_add_exercises_inactive.png";
}
const char* checkImage() {
    return ui::Device::current().isPad() ? "2_0_Exersises_individual_btn_check_ipad.png"
                                         : "6_0_CreateProgram_2_add_exercises_active.png";
}
}  // namespace

BaseExercisesCell::BaseExercisesCell() {
    setReuseIdentifier(kReuseIdentifier);
}

void BaseExercisesCell::registerClass() {
    static base::Once registered;
    // The class is registered on the first call only, so loadBuilderCell may call this for each
    // row it loads.
    registered([] { ui::ViewRegistry::registerClass<BaseExercisesCell>(kClassName); });
}

void BaseExercisesCell::bindOutlets(ui::OutletBinder& b) {
    b.outlet("fitnessImage", fitnessImage_);
    b.outlet("fitnessTitle", fitnessTitle_);
    b.outlet("btnInfo", btnInfo_, false);
    b.outlet("imagePlus", imagePlus_);
    b.outlet("btnAdd", btnAdd_, false);
    b.action("didAdd", this, &BaseExercisesCell::didAdd);
}

void BaseExercisesCell::updateWithFitnessLesson(const TableLesson& lesson) {
    fitnessTitle_->setText(base::text::capitalized(lesson.lessonTitle()));
    fitnessTitle_->setFont(builderFont(UIFontMyFont::HelveticaNeue(16), 16));
    // Title colour and mark are written on each fill because a reused cell may still carry the
    // added look from its former row.
    fitnessTitle_->setTextColor(UIColorCustomColor::textLikeBlackColor());
    fitnessTitle_->setHighlightedTextColor(UIColorCustomColor::textLikeBlackColor());
    fitnessImage_->setTransform(gfx::AffineTransform::identity());
    fitnessImage_->setImage(gfx::Image::fromFile(lesson.iconPath()));
    imagePlus_->setImage(gfx::Image::named(plusImage()));
    // Known by its label, so that a screen reader and the terminal's `tap add <title>` reach the
    // row's own add control rather than the first of many alike.
    if (btnAdd_) {
        btnAdd_->setOutletName("");
        // Read from the title label, so it must follow setText above; it holds the capitalized
        // text, not the raw lesson title.
        btnAdd_->setAccessibilityLabel("add " + fitnessTitle_->text());
    }
}

void BaseExercisesCell::didAdd() {
    fitnessTitle_->setTextColor(UIColorCustomColor::colorWithHex(kAddedColor));
    imagePlus_->setImage(gfx::Image::named(checkImage()));
    // Each tap's flash ends on its own, also on a row reused meanwhile.
    base::Timer::scheduledOnLoop(
        kFlashSeconds, false,
        base::bindWeak(this, [](BaseExercisesCell& self, base::Timer&) { self.cleanLabelCell(); }));
    // With the delegate gone, the tap still flashes but adds nothing.
    if (auto d = delegate_.lock()) d->onAdd(*this);
}

void BaseExercisesCell::cleanLabelCell() {
    // Undoes exactly what didAdd changed; running it on a cell already plain changes nothing.
    imagePlus_->setImage(gfx::Image::named(plusImage()));
    fitnessTitle_->setTextColor(UIColorCustomColor::textLikeBlackColor());
}
