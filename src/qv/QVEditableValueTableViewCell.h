#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"

class QVEditableValueTableViewCell;

// The text field delegate of the editable value cells: editing start and end go to the cell,
// typed text keeps to the cell's valid characters, return ends editing. The cell detaches it
// when it goes.
template <class Cell>
class QVValueFieldDelegate : public ui::TextFieldDelegate {
  public:
    explicit QVValueFieldDelegate(Cell* cell) : cell_(cell) {}
    void detach() { cell_ = nullptr; }
    void textFieldDidBeginEditing(ui::TextField&) override {
        if (cell_) cell_->didBeginEditing();
    }
    void textFieldDidEndEditing(ui::TextField&) override {
        if (cell_) cell_->didEndEditing();
    }
    bool shouldChangeCharactersInRange(ui::TextField&, gfx::TextRange,
                                       const std::string& replacement) override;
    bool textFieldShouldReturn(ui::TextField& field) override {
        (void)field.resignFirstResponder();
        return true;
    }

  private:
    Cell* cell_;
};

// Hears when editing begins and ends in the cell.
class QVEditableValueTableViewCellDelegate {
  public:
    virtual ~QVEditableValueTableViewCellDelegate() = default;
    virtual void didBeginEditingInQVEditableValueTableViewCell(QVEditableValueTableViewCell&) {}
    virtual void didEndEditingInQVEditableValueTableViewCell(QVEditableValueTableViewCell&) {}
};

// A caption, an editable value and a unit. Typing keeps to `validCharacterSet`; when editing
// starts, zero decimals at the end of the value go ("12.00" → "12", "5'0" → "5"; "12.05" stays),
// and a zero value is emptied. In the automatic mode (until a width is set) caption and value
// share the row by their text widths.
class QVEditableValueTableViewCell : public ui::TableViewCell {
  public:
    static std::shared_ptr<QVEditableValueTableViewCell> create(
        std::weak_ptr<QVEditableValueTableViewCellDelegate> delegate,
        const std::string& reuseIdentifier);
    QVEditableValueTableViewCell();
    ~QVEditableValueTableViewCell() override;
    // Builds the field and the unit label; `create` does it, a subclass made otherwise calls it.
    void initWithDelegate(std::weak_ptr<QVEditableValueTableViewCellDelegate> delegate,
                          const std::string& reuseIdentifier);
    std::string className() const override { return "QVEditableValueTableViewCell"; }

    const std::shared_ptr<ui::TextField>& valueTextField() const { return field_; }
    const std::shared_ptr<ui::Label>& dimensionLabel() const { return dimension_; }
    // None: every character may be typed.
    const std::optional<std::u32string>& validCharacterSet() const { return valid_; }
    void setValidCharacterSet(std::optional<std::u32string> set) { valid_ = std::move(set); }

    double labelWidth() const { return labelWidth_; }
    void setLabelWidth(double w);
    double valueWidth() const { return valueWidth_; }
    void setValueWidth(double w);
    double dimensionWidth() const { return dimensionWidth_; }
    void setDimensionWidth(double w);
    bool autoSizes() const { return autoSizes_; }
    double labelOffset() const { return labelOffset_; }
    void setLabelOffset(double o) { labelOffset_ = o; }

    void layoutSubviews() override;
    // Shares the width between caption and value; `balance` lets the wide one take the room the
    // other does not need.
    void adjustSizes(bool balance);

    // The typed text may go in: no set, a deletion, or only characters of the set.
    static bool allowsReplacement(const std::optional<std::u32string>& set,
                                  const std::string& replacement);
    // The value as editing starts: zero values emptied, zero decimals at the end cut.
    static std::string valueForEditing(const std::string& value);

  private:
    using FieldDelegate = QVValueFieldDelegate<QVEditableValueTableViewCell>;
    friend FieldDelegate;
    void didBeginEditing();
    void didEndEditing();
    // The text widths, measured (a secure field as that many "w").
    virtual double textWidth(const std::string& text, const gfx::Font& font) const;

    std::shared_ptr<ui::TextField> field_;
    std::shared_ptr<ui::Label> dimension_;
    std::shared_ptr<FieldDelegate> fieldDelegate_;
    std::optional<std::u32string> valid_;
    std::weak_ptr<QVEditableValueTableViewCellDelegate> delegate_;
    double labelWidth_ = 100;
    double valueWidth_ = 300;
    double dimensionWidth_ = 0;
    bool autoSizes_ = true;
    double labelOffset_ = 10;
};

template <class Cell>
bool QVValueFieldDelegate<Cell>::shouldChangeCharactersInRange(ui::TextField&, gfx::TextRange,
                                                               const std::string& replacement) {
    return !cell_ ||
           QVEditableValueTableViewCell::allowsReplacement(cell_->validCharacterSet(), replacement);
}
