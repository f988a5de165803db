#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/core/TableTimedLesson.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui

class ViewAddedCell;

class ViewAddedCellDelegate {
  public:
    virtual ~ViewAddedCellDelegate() = default;
    virtual void addedLessonCelliPhoneDidEndEditingWithSeconds(ViewAddedCell& cell,
                                                               std::uint64_t seconds) = 0;
    virtual void addedLessonCelliPhoneDidBeginEditing(ViewAddedCell& cell) = 0;
    virtual void addedLessonCelliPhoneDidDelete(ViewAddedCell& cell) = 0;
};

// A row of the chosen list: icon, title and the entry's time in whole minutes. In the list's
// editing mode it draws its own delete mark (a tap deletes at once) and reorder grip.
class ViewAddedCell : public ui::TableViewCell, public ui::TextFieldDelegate {
  public:
    static constexpr const char* kClassName = "ViewAddedCell";
    static constexpr const char* kReuseIdentifier = "ViewAddedCell";
    static constexpr const char* kUnitKey = "txt_sec";
    static constexpr const char* kDigits = "1234567890";
    static constexpr std::size_t kMaxDigits = 3;
    enum State : unsigned { kNormal = 0, kEditing = 1, kDeleteConfirmation = 2 };

    ViewAddedCell();
    std::string className() const override { return kClassName; }
    static void registerClass();
    void bindOutlets(ui::OutletBinder& binder) override;

    // Whole minutes of an entry, at least 1 for an entry of any seconds.
    static std::uint64_t minutesShown(std::uint64_t seconds);

    std::weak_ptr<ViewAddedCellDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<ViewAddedCellDelegate> d) { delegate_ = std::move(d); }

    void updateWithItem(const TableTimedLesson& item);
    void updateWithEditable(bool editable);
    void willTransitionToState(unsigned mask) override;
    void layoutSubviews() override;
    void removeLesson();
    // Ends the time editing of a row when a finger lands on it outside the field.
    bool handleTap(gfx::Point p) override;

    void textFieldDidBeginEditing(ui::TextField& field) override;
    void textFieldDidEndEditing(ui::TextField& field) override;
    bool textFieldShouldReturn(ui::TextField& field) override;
    bool shouldChangeCharactersInRange(ui::TextField& field, gfx::TextRange range,
                                       const std::string& replacement) override;
    bool textFieldShouldClear(ui::TextField& field) override;

    unsigned currentState() const { return currentState_; }
    unsigned previousState() const { return previousState_; }
    const std::shared_ptr<ui::ImageView>& fitnessImage() const { return fitnessImage_; }
    const std::shared_ptr<ui::Label>& fitnessTitle() const { return fitnessTitle_; }
    const std::shared_ptr<ui::TextField>& lessonTime() const { return lessonTime_; }
    const std::shared_ptr<ui::ImageView>& controlButton() const { return controlButton_; }
    const std::shared_ptr<ui::ImageView>& reoderButton() const { return reoderButton_; }

  private:
    std::string unit() const;

    std::weak_ptr<ViewAddedCellDelegate> delegate_;
    std::shared_ptr<ui::ImageView> fitnessImage_;
    std::shared_ptr<ui::Label> fitnessTitle_;
    std::shared_ptr<ui::TextField> lessonTime_;
    std::shared_ptr<ui::ImageView> controlButton_;
    std::shared_ptr<ui::ImageView> reoderButton_;
    unsigned currentState_ = kNormal;
    unsigned previousState_ = kNormal;
    std::uint64_t seconds_ = 0;
    // Whether the person changed the field since its editing began.
    bool typed_ = false;
};
