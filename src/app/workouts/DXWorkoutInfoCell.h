#pragma once

#include <memory>
#include <string>

#include "app/core/RealtimeTableLesson.h"
#include "platform/ui/TableViewCell.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui

// A row of the workout info list: the exercise set's icon and title.
class DXWorkoutInfoCell : public ui::TableViewCell {
  public:
    static constexpr const char* kClassName = "DXWorkoutInfoCell";

    // A new row from the layout file of the same name.
    static std::shared_ptr<DXWorkoutInfoCell> create(const std::string& reuseIdentifier);
    std::string className() const override { return kClassName; }
    void bindOutlets(ui::OutletBinder& binder) override;

    void configureWithLesson(const RealtimeTableLesson& lesson);

    const std::shared_ptr<ui::ImageView>& lessonIcon() const { return lessonIcon_; }
    const std::shared_ptr<ui::Label>& lessonTitle() const { return lessonTitle_; }

  private:
    std::shared_ptr<ui::ImageView> lessonIcon_;
    std::shared_ptr<ui::Label> lessonTitle_;
};
