/*
 * Builds a picture tile in code and fills it from a workout group. create makes the four views
 * before it returns the tile, and both update methods rely on that because they use the labels
 * unchecked. The one-argument update only finds the picture, then passes it to the other, which
 * sets the texts and chooses a fallback.
 */
#include "app/builder/readyworkout/WorkoutCollectionCell.h"

#include "app/builder/BuilderFont.h"
#include "app/core/Localization.h"
#include "app/look/UIColorCustomColor.h"
#include "app/look/UIFontMyFont.h"
#include "platform/base/Files.h"
#include "platform/gfx/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

std::shared_ptr<WorkoutCollectionCell> WorkoutCollectionCell::create(gfx::Rect frame) {
    auto cell = std::make_shared<WorkoutCollectionCell>();
    cell->setFrame(frame);
    cell->setReuseIdentifier(kReuseIdentifier);
    cell->buildSubviews();
    return cell;
}

void WorkoutCollectionCell::buildSubviews() {
    lessonImageView_ = std::make_shared<ui::ImageView>(gfx::Rect{0, 0, 251, 196});
    lessonImageView_->setContentMode(ui::ContentMode::ScaleAspectFill);
    lessonImageView_->setClipsToBounds(true);
    // The band covers the picture's bottom edge: 149 + 47 = 196, the picture's full height. The
    // title spans 15 to 180 across and the time 190 to 251, so they do not overlap.
    backFon_ = std::make_shared<ui::Label>(gfx::Rect{0, 149, 251, 47});
    backFon_->setBackgroundColor(gfx::Color::white().withAlpha(0.9));
    lessonTitle_ = std::make_shared<ui::Label>(gfx::Rect{15, 149, 165, 47});
    lessonTitle_->setTextColor(UIColorCustomColor::textLikeBlackColor());
    lessonTitle_->setTextAlignment(gfx::TextAlignment::Left);
    lessonTitle_->setBackgroundColor(gfx::Color::clear());
    lessonTime_ = std::make_shared<ui::Label>(gfx::Rect{190, 149, 61, 47});
    lessonTime_->setTextColor(UIColorCustomColor::textLessonTimeColor());
    lessonTime_->setTextAlignment(gfx::TextAlignment::Left);
    lessonTime_->setFont(builderFont(UIFontMyFont::HelveticaNeue(13), 13));
    lessonTime_->setBackgroundColor(gfx::Color::clear());
    // Later subviews are drawn on top, so the order must stay picture, band, then texts.
    for (const auto& v : {std::static_pointer_cast<ui::View>(lessonImageView_),
                          std::static_pointer_cast<ui::View>(backFon_),
                          std::static_pointer_cast<ui::View>(lessonTitle_),
                          std::static_pointer_cast<ui::View>(lessonTime_)})
        contentView()->addSubview(v);
}

void WorkoutCollectionCell::prepareForReuse() {
    ui::CollectionViewCell::prepareForReuse();
    // Drops the old picture so a recycled tile does not show it for another workout. The check
    // covers a tile whose views were not built.
    if (lessonImageView_) lessonImageView_->setImage(nullptr);
}

void WorkoutCollectionCell::updateWithLessonGroup(const RealtimeLessonsGroup& group) {
    const std::string path = group.iconPreviewPath();
    updateWithLessonGroup(group,
                          base::files::exists(path) ? gfx::Image::fromFileDecoded(path) : nullptr);
}

void WorkoutCollectionCell::updateWithLessonGroup(const RealtimeLessonsGroup& group,
                                                  std::shared_ptr<gfx::Image> image) {
    lessonTitle_->setText(group.title());
    lessonTime_->setText(group.time() + " " + Localization::instance()->stringWithKey("minuts"));
    // Only the user's own workout gets the placeholder; another group without a picture shows an
    // empty image view.
    if (!image && group.bIsOwn()) image = gfx::Image::named(kOwnPlaceholder);
    lessonImageView_->setContentMode(ui::ContentMode::ScaleAspectFit);
    lessonImageView_->setImage(std::move(image));
}
