/*
 * Fills a list row's picture and title from a lesson. Both views come from the layout through
 * bindOutlets, which must have run before updateWithFitnessLesson, since that uses the two
 * pointers unchecked.
 */
#include "app/builder/readyworkout/WorkoutCell.h"

#include <mutex>

#include "platform/base/Once.h"
#include "platform/base/Text.h"
#include "platform/gfx/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewRegistry.h"

WorkoutCell::WorkoutCell() {
    setReuseIdentifier(kReuseIdentifier);
}

void WorkoutCell::registerClass() {
    // The static is shared by all calls, so repeated calls still register the class once.
    static base::Once registered;
    registered([] { ui::ViewRegistry::registerClass<WorkoutCell>(kClassName); });
}

void WorkoutCell::bindOutlets(ui::OutletBinder& b) {
    b.outlet("fitnessImage", fitnessImage_);
    b.outlet("fitnessTitle", fitnessTitle_);
}

void WorkoutCell::updateWithFitnessLesson(const TableLesson& lesson) {
    fitnessTitle_->setText(base::text::capitalized(lesson.lessonTitle()));
    fitnessImage_->setImage(gfx::Image::fromFile(lesson.iconPath()));
}
