/*
 * Declares the catalogue row and the interface through which it reports an add tap. The owner sets
 * itself as delegate once when it makes a cell, and calls updateWithFitnessLesson for each row the
 * cell then serves.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/core/TableLesson.h"
#include "platform/ui/TableViewCell.h"

namespace ui {
class Button;
class ImageView;
class Label;
}  // namespace ui

class BaseExercisesCell;

class BaseExercisesCellDelegate {
  public:
    virtual ~BaseExercisesCellDelegate() = default;
    // Gets the cell and not an index: a cell keeps no row number, so the receiver must ask its
    // table where the cell stands now.
    virtual void onAdd(BaseExercisesCell& cell) = 0;
};

// A row of the builder catalogue: icon, title and the add mark, which flashes green for 0.2 s
// after each tap.
class BaseExercisesCell : public ui::TableViewCell {
  public:
    static constexpr const char* kClassName = "BaseExercisesCell";
    static constexpr const char* kReuseIdentifier = "BaseExercisesCell";
    static constexpr double kFlashSeconds = 0.2;
    static constexpr const char* kAddedColor = "#169371";

    BaseExercisesCell();
    std::string className() const override { return kClassName; }
    static void registerClass();
    void bindOutlets(ui::OutletBinder& binder) override;

    std::weak_ptr<BaseExercisesCellDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<BaseExercisesCellDelegate> d) { delegate_ = std::move(d); }

    void updateWithFitnessLesson(const TableLesson& lesson);
    void didAdd();
    void cleanLabelCell();

    const std::shared_ptr<ui::ImageView>& fitnessImage() const { return fitnessImage_; }
    const std::shared_ptr<ui::Label>& fitnessTitle() const { return fitnessTitle_; }
    const std::shared_ptr<ui::ImageView>& imagePlus() const { return imagePlus_; }

  private:
    // Weak, because the delegate is the screen that owns the table and, through it, the cells; a
    // strong pointer would close a ring.
    std::weak_ptr<BaseExercisesCellDelegate> delegate_;
    std::shared_ptr<ui::ImageView> fitnessImage_;
    std::shared_ptr<ui::Label> fitnessTitle_;
    std::shared_ptr<ui::ImageView> btnInfo_;
    std::shared_ptr<ui::ImageView> imagePlus_;
    std::shared_ptr<ui::Button> btnAdd_;
};
