#pragma once

#include <memory>
#include <string>

#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"

class QVSRegisterViewCell;

// Told when a row's editing has ended; the row's tag names its field, its value holds the text.
class QVSRegisterViewCellDelegate {
  public:
    virtual ~QVSRegisterViewCellDelegate() = default;
    virtual void valueDidChange(QVSRegisterViewCell& cell) = 0;
};

// A row of the account form: a caption at the left and a right-aligned value field. Spaces show
// as no-break spaces while editing and come back as plain spaces in the value.
class QVSRegisterViewCell : public ui::TableViewCell, public ui::TextFieldDelegate {
  public:
    // Row styles: text, secure, e-mail, read-only, numbers.
    static constexpr int kStyleText = 0;
    static constexpr int kStyleSecure = 1;
    static constexpr int kStyleEmail = 2;
    static constexpr int kStyleReadOnly = 3;
    static constexpr int kStyleNumbers = 4;
    static constexpr const char* kNameLabelClass = "registercell-name-label";
    static constexpr const char* kValueFieldClass = "registercell-value-field";

    QVSRegisterViewCell(Style style, const std::string& reuseIdentifier);
    std::string className() const override { return "QVSRegisterViewCell"; }

    std::shared_ptr<QVSRegisterViewCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<QVSRegisterViewCellDelegate> d) { delegate_ = std::move(d); }
    const std::string& caption() const { return caption_; }
    void setCaption(const std::string& caption);
    const std::string& value() const { return value_; }
    void setValue(const std::string& value);
    int cellStyle() const { return cellStyle_; }
    // Enables the field, hides a password and picks the keyboard (the default one for styles
    // that name none, so a reused row does not keep an earlier one).
    void setCellStyle(int style);
    const std::shared_ptr<ui::TextField>& editField() const { return editField_; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }

    void layoutSubviews() override;
    void replaceNormalSpacesWithNonBreakingSpaces();

    void textFieldDidBeginEditing(ui::TextField& field) override;
    void textFieldDidEndEditing(ui::TextField& field) override;
    bool textFieldShouldReturn(ui::TextField& field) override;

  private:
    std::weak_ptr<QVSRegisterViewCellDelegate> delegate_;
    std::string caption_;
    std::string value_;
    int cellStyle_ = kStyleText;
    std::shared_ptr<ui::TextField> editField_;
    std::shared_ptr<ui::Label> nameLabel_;
    bool fieldWired_ = false;
};
