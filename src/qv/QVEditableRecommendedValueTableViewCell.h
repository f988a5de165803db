/*
 * Declares a table row with a caption, an editable value, a unit and a recommended value, and the
 * interface that hears its editing events. Typing and editing pass through the
 * `QVValueFieldDelegate` template, shared with the plain editable value cell, which asks the row
 * for its valid characters and calls its private handlers. The four widths are plain numbers that
 * the layout reads.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/TableViewCell.h"
#include "qv/QVEditableValueTableViewCell.h"

namespace ui {
class ImageView;
class Label;
class TextField;
}  // namespace ui
class QVEditableRecommendedValueTableViewCell;

// Hears when editing begins and ends in the cell.
class QVEditableRecommendedValueTableViewCellDelegate {
  public:
    virtual ~QVEditableRecommendedValueTableViewCellDelegate() = default;
    virtual void didBeginEditingInEditableRecommendedValueTableViewCell(
        QVEditableRecommendedValueTableViewCell&) {}
    virtual void didEndEditingInEditableRecommendedValueTableViewCell(
        QVEditableRecommendedValueTableViewCell&) {}
};

// A caption, an editable value on a framed background ("food_edit_background"), a unit and a
// recommended value, with fixed widths. When editing starts "0.00" and "0.0" are emptied and
// decimal zeros at the end cut (".00", ".0"; "5'00" stays).
class QVEditableRecommendedValueTableViewCell : public ui::TableViewCell {
  public:
    // Use this rather than the constructor: the accessors below return null until the subviews
    // have been built here.
    static std::shared_ptr<QVEditableRecommendedValueTableViewCell> create(
        std::weak_ptr<QVEditableRecommendedValueTableViewCellDelegate> delegate,
        const std::string& reuseIdentifier);
    QVEditableRecommendedValueTableViewCell();
    ~QVEditableRecommendedValueTableViewCell() override;
    std::string className() const override { return "QVEditableRecommendedValueTableViewCell"; }

    const std::shared_ptr<ui::TextField>& valueTextField() const { return field_; }
    const std::shared_ptr<ui::ImageView>& valueBackgroundImageView() const { return background_; }
    const std::shared_ptr<ui::Label>& dimensionLabel() const { return dimension_; }
    const std::shared_ptr<ui::Label>& recommendedLabel() const { return recommended_; }
    const std::optional<std::u32string>& validCharacterSet() const { return valid_; }
    // None lets any text in, while a set that is present but empty refuses everything except
    // deletions. Text already in the field is not checked again.
    void setValidCharacterSet(std::optional<std::u32string> set) { valid_ = std::move(set); }
    double labelWidth() const { return labelWidth_; }
    // Stores the number and no more, as the other width setters do; a row already on screen
    // changes at its next layout.
    void setLabelWidth(double w) { labelWidth_ = w; }
    double valueWidth() const { return valueWidth_; }
    void setValueWidth(double w) { valueWidth_ = w; }
    double dimensionWidth() const { return dimensionWidth_; }
    void setDimensionWidth(double w) { dimensionWidth_ = w; }
    double recommendedWidth() const { return recommendedWidth_; }
    void setRecommendedWidth(double w) { recommendedWidth_ = w; }

    void layoutSubviews() override;
    // The value as editing starts.
    static std::string valueForEditing(const std::string& value);

  private:
    using FieldDelegate = QVValueFieldDelegate<QVEditableRecommendedValueTableViewCell>;
    // The template calls `didBeginEditing` and `didEndEditing`, which are private.
    friend FieldDelegate;
    void didBeginEditing();
    void didEndEditing();

    std::shared_ptr<ui::TextField> field_;
    std::shared_ptr<ui::ImageView> background_;
    std::shared_ptr<ui::Label> dimension_;
    std::shared_ptr<ui::Label> recommended_;
    // Points back to the cell without owning it, so the destructor has to detach it.
    std::shared_ptr<FieldDelegate> fieldDelegate_;
    std::optional<std::u32string> valid_;
    // Weak, so the cell does not keep its listener alive; both handlers lock it and skip the call
    // when it has gone.
    std::weak_ptr<QVEditableRecommendedValueTableViewCellDelegate> delegate_;
    // Widths in points. With the zero defaults the recommended label has no width until one is
    // set, and the unit label gets just the one point that the layout adds.
    double labelWidth_ = 60;
    double valueWidth_ = 100;
    double dimensionWidth_ = 0;
    double recommendedWidth_ = 0;
};
