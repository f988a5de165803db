#pragma once

#include <memory>
#include <string>

#include "app/core/RealtimeLessonsGroup.h"
#include "platform/ui/CollectionViewCell.h"

namespace gfx {
class Image;
}
namespace ui {
class ImageView;
class Label;
}  // namespace ui

// A workout tile for a grid: the picture, and a white band with the title and the time.
class WorkoutCollectionCell : public ui::CollectionViewCell {
  public:
    static constexpr const char* kClassName = "WorkoutCollectionCell";
    static constexpr const char* kReuseIdentifier = "PhotoCell";
    static constexpr const char* kOwnPlaceholder = "Default_iPad.jpg";

    // A tile with its four views.
    static std::shared_ptr<WorkoutCollectionCell> create(gfx::Rect frame);
    using ui::CollectionViewCell::CollectionViewCell;
    std::string className() const override { return kClassName; }

    void prepareForReuse() override;
    // The picture from the workout's file.
    void updateWithLessonGroup(const RealtimeLessonsGroup& group);
    void updateWithLessonGroup(const RealtimeLessonsGroup& group,
                               std::shared_ptr<gfx::Image> image);

    const std::shared_ptr<ui::ImageView>& lessonImageView() const { return lessonImageView_; }
    const std::shared_ptr<ui::Label>& lessonTitle() const { return lessonTitle_; }
    const std::shared_ptr<ui::Label>& lessonTime() const { return lessonTime_; }
    const std::shared_ptr<ui::Label>& backFon() const { return backFon_; }

  private:
    void buildSubviews();

    std::shared_ptr<ui::ImageView> lessonImageView_;
    std::shared_ptr<ui::Label> lessonTitle_;
    std::shared_ptr<ui::Label> lessonTime_;
    std::shared_ptr<ui::Label> backFon_;
};
