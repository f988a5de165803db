/*
 * Makes items for the workout grid and fills each with an icon and a numbered title. create()
 * falls back to a bare item when the layout cannot be used, and configureWithLesson() copes with
 * the views such an item lacks.
 */
#include "app/workouts/DXWorkoutInfoCollectionCell.h"

#include <mutex>

#include "app/core/TableLesson.h"
#include "app/look/UIFontMyFont.h"
#include "platform/base/Log.h"
#include "platform/base/Once.h"
#include "platform/gfx/AttributedString.h"
#include "platform/gfx/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutLoader.h"
#include "platform/ui/ViewRegistry.h"

// The class is registered once, before the first load looks for it. The identifier set at the end
// equals the one the grid registers and dequeues with, so the two must change together.
std::shared_ptr<DXWorkoutInfoCollectionCell> DXWorkoutInfoCollectionCell::create() {
    static base::Once registered;
    registered([] { ui::ViewRegistry::registerClass<DXWorkoutInfoCollectionCell>(kClassName); });
    std::shared_ptr<DXWorkoutInfoCollectionCell> cell;
    if (auto loaded = ui::LayoutLoader::load(kClassName, nullptr)) {
        cell = std::dynamic_pointer_cast<DXWorkoutInfoCollectionCell>(*loaded);
        if (!cell) LOG_ERROR("grid item layout {} has another root class", kClassName);
    } else {
        LOG_ERROR("grid item layout: {}", loaded.error().description());
    }
    if (!cell) cell = std::make_shared<DXWorkoutInfoCollectionCell>();
    cell->setReuseIdentifier(cellIdentifier());
    return cell;
}

void DXWorkoutInfoCollectionCell::bindOutlets(ui::OutletBinder& b) {
    b.outlet("lessonIcon", lessonIcon_);
    b.outlet("lessonTitle", lessonTitle_);
}

void DXWorkoutInfoCollectionCell::configureWithLesson(const RealtimeTableLesson& lesson,
                                                      std::uint64_t index) {
    // An empty lesson clears the icon and the title text, but the number is still drawn.
    TableLesson table = lesson ? lesson.tableLesson() : TableLesson();
    if (lessonIcon_)
        lessonIcon_->setImage(table ? gfx::Image::fromFile(table.iconPath()) : nullptr);
    if (!lessonTitle_) return;
    gfx::TextAttributes number;
    number.font = UIFontMyFont::HelveticaNeue(15);
    number.foregroundColor = gfx::Color::lightGray();
    gfx::TextAttributes title;
    title.font = UIFontMyFont::HelveticaNeue(15);
    title.foregroundColor = gfx::Color::black();
    // The index counts from 0 and the label from 1, so index 0 with the title "Squats" reads "1
    // Squats". Number and title are separate runs of one string because they differ in colour, and
    // the two spaces belong to the grey run.
    gfx::AttributedString text(std::to_string(index + 1) + "  ", number);
    text.append(table ? table.lessonTitle() : std::string(), title);
    lessonTitle_->setAttributedText(text);
}
