/*
 * Declares a list row whose two views are supplied by a layout, not built in code.
 */
#pragma once

#include <memory>
#include <string>

#include "app/core/TableLesson.h"
#include "platform/ui/TableViewCell.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui

// A row of the ready-workout list: a table lesson's icon and title.
class WorkoutCell : public ui::TableViewCell {
  public:
    static constexpr const char* kClassName = "WorkoutCell";
    // The constructor sets this identifier and the list dequeues by it; if the two differed,
    // scrolled-off rows would not be found again.
    static constexpr const char* kReuseIdentifier = "WorkoutCell";

    WorkoutCell();
    std::string className() const override { return kClassName; }
    static void registerClass();
    void bindOutlets(ui::OutletBinder& binder) override;

    void updateWithFitnessLesson(const TableLesson& lesson);

    // Null until bindOutlets has run; the list styles a new row through these.
    const std::shared_ptr<ui::ImageView>& fitnessImage() const { return fitnessImage_; }
    const std::shared_ptr<ui::Label>& fitnessTitle() const { return fitnessTitle_; }

  private:
    std::shared_ptr<ui::ImageView> fitnessImage_;
    std::shared_ptr<ui::Label> fitnessTitle_;
};
