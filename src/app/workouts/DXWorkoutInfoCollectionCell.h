#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/core/RealtimeTableLesson.h"
#include "platform/ui/CollectionViewCell.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui

// An item of the workout info grid: the exercise set's icon and its number and title.
class DXWorkoutInfoCollectionCell : public ui::CollectionViewCell {
  public:
    static constexpr const char* kClassName = "DXWorkoutInfoCollectionCell";

    // A new item from the layout file of the same name.
    static std::shared_ptr<DXWorkoutInfoCollectionCell> create();
    static std::string cellIdentifier() { return kClassName; }
    std::string className() const override { return kClassName; }
    void bindOutlets(ui::OutletBinder& binder) override;

    // The title reads "<index + 1>  <title>", the number in light grey.
    void configureWithLesson(const RealtimeTableLesson& lesson, std::uint64_t index);

    const std::shared_ptr<ui::ImageView>& lessonIcon() const { return lessonIcon_; }
    const std::shared_ptr<ui::Label>& lessonTitle() const { return lessonTitle_; }

  private:
    std::shared_ptr<ui::ImageView> lessonIcon_;
    std::shared_ptr<ui::Label> lessonTitle_;
};
