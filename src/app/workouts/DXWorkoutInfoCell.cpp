/*
 * Makes rows for the workout list and fills each with a lesson's icon and title. create() has to
 * supply a row even when the layout fails, so configureWithLesson() tests each view before it
 * writes to it.
 */
#include "app/workouts/DXWorkoutInfoCell.h"

#include <mutex>

#include "app/core/TableLesson.h"
#include "platform/base/Log.h"
#include "platform/base/Once.h"
#include "platform/gfx/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutLoader.h"
#include "platform/ui/ViewRegistry.h"

// Both failures, a load error and a root of another class, are logged and leave the pointer null.
// They then meet at one fallback, so the reuse identifier is set on a row from either source.
std::shared_ptr<DXWorkoutInfoCell> DXWorkoutInfoCell::create(const std::string& reuseIdentifier) {
    static base::Once registered;
    registered([] { ui::ViewRegistry::registerClass<DXWorkoutInfoCell>(kClassName); });
    std::shared_ptr<DXWorkoutInfoCell> cell;
    if (auto loaded = ui::LayoutLoader::load(kClassName, nullptr)) {
        cell = std::dynamic_pointer_cast<DXWorkoutInfoCell>(*loaded);
        if (!cell) LOG_ERROR("row layout {} has another root class", kClassName);
    } else {
        LOG_ERROR("row layout: {}", loaded.error().description());
    }
    if (!cell) cell = std::make_shared<DXWorkoutInfoCell>();
    cell->setReuseIdentifier(reuseIdentifier);
    return cell;
}

void DXWorkoutInfoCell::bindOutlets(ui::OutletBinder& b) {
    b.outlet("lessonIcon", lessonIcon_);
    b.outlet("lessonTitle", lessonTitle_);
}

void DXWorkoutInfoCell::configureWithLesson(const RealtimeTableLesson& lesson) {
    // An empty lesson becomes an empty TableLesson, which blanks both views instead of leaving a
    // reused row's old content.
    TableLesson table = lesson ? lesson.tableLesson() : TableLesson();
    if (lessonIcon_)
        lessonIcon_->setImage(table ? gfx::Image::fromFile(table.iconPath()) : nullptr);
    if (lessonTitle_) lessonTitle_->setText(table ? table.lessonTitle() : std::string());
}
