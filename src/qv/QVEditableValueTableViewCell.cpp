/*
 * Builds a table row of caption, editable value and unit, filters what is typed and sizes the
 * parts in one of two modes. Until a width is set, `adjustSizes` divides the row by measured text
 * widths, at each layout and again when editing starts and ends. Once any width setter has run,
 * `layoutSubviews` uses the stored widths instead. Field events reach the cell through a delegate
 * object holding a raw pointer, which the destructor clears.
 */
#include "qv/QVEditableValueTableViewCell.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/TextLayout.h"
#include "platform/ui/Label.h"
#include "qv/UIViewAdditions.h"

namespace {

// The code points of UTF-8 text; none when it is not valid UTF-8.
std::optional<std::u32string> codePoints(const std::string& text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // The high bits of the first byte tell how many bytes follow: 0xC3 gives 1, 0xE2 gives 2,
        // 0xF0 gives 3. A stray continuation byte such as 0x80 gives -1, and the whole text is
        // refused.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0) return std::nullopt;
        // The shifted mask keeps only the payload bits: 0x1F, 0x0F or 0x07 for one, two or three
        // following bytes. For C3 A9 that is 3, and the loop makes (3 << 6) | 0x29 = 0xE9.
        char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            // Text that stops inside a character is refused here, before the read beyond its end.
            if (i + std::size_t(k) >= text.size()) return std::nullopt;
            unsigned char next = static_cast<unsigned char>(text[i + std::size_t(k)]);
            if ((next >> 6) != 2) return std::nullopt;
            cp = (cp << 6) | (next & 0x3F);
        }
        out.push_back(cp);
        i += std::size_t(extra) + 1;
    }
    return out;
}

}  // namespace

std::shared_ptr<QVEditableValueTableViewCell> QVEditableValueTableViewCell::create(
    std::weak_ptr<QVEditableValueTableViewCellDelegate> delegate,
    const std::string& reuseIdentifier) {
    auto cell = std::make_shared<QVEditableValueTableViewCell>();
    cell->initWithDelegate(std::move(delegate), reuseIdentifier);
    return cell;
}

// Call it once for each cell, since every call adds another field and unit label to the content
// view.
void QVEditableValueTableViewCell::initWithDelegate(
    std::weak_ptr<QVEditableValueTableViewCellDelegate> delegate,
    const std::string& reuseIdentifier) {
    setReuseIdentifier(reuseIdentifier);
    delegate_ = std::move(delegate);
    setBackgroundColor(gfx::Color::white());
    setSelectionStyle(SelectionStyle::None);
    field_ = std::make_shared<ui::TextField>(contentView()->bounds());
    field_->setTextAlignment(gfx::TextAlignment::Right);
    field_->setBorderStyle(ui::TextField::BorderStyle::None);
    field_->setFont(gfx::Font::systemFont(16));
    field_->setOutletName("valueTextField");
    fieldDelegate_ = std::make_shared<FieldDelegate>(this);
    field_->setDelegate(fieldDelegate_);
    contentView()->addSubview(field_);
    dimension_ = std::make_shared<ui::Label>();
    dimension_->setBackgroundColor(gfx::Color::clear());
    dimension_->setAutoresizingMask(ui::Autoresizing::FlexibleHeight);
    contentView()->addSubview(dimension_);
}

QVEditableValueTableViewCell::QVEditableValueTableViewCell() : ui::TableViewCell(Style::Value1) {}

QVEditableValueTableViewCell::~QVEditableValueTableViewCell() {
    // Detach before resigning: giving up the focus ends editing, and that event must not reach a
    // cell that is being destroyed.
    if (fieldDelegate_) fieldDelegate_->detach();
    if (field_ && field_->isFirstResponder()) (void)field_->resignFirstResponder();
}

void QVEditableValueTableViewCell::setLabelWidth(double w) {
    labelWidth_ = w;
    // Setting any one of the three widths ends the automatic mode, and nothing turns it on again.
    // The widths not set then count with their defaults, so set all that matter.
    autoSizes_ = false;
}

void QVEditableValueTableViewCell::setValueWidth(double w) {
    valueWidth_ = w;
    autoSizes_ = false;
}

void QVEditableValueTableViewCell::setDimensionWidth(double w) {
    dimensionWidth_ = w;
    autoSizes_ = false;
}

bool QVEditableValueTableViewCell::allowsReplacement(const std::optional<std::u32string>& set,
                                                     const std::string& replacement) {
    if (!set || replacement.empty()) return true;
    auto typed = codePoints(replacement);
    // Text that cannot be decoded cannot be compared with the set, so it is refused.
    if (!typed) return false;
    // One character outside the set refuses the whole replacement: with a set of digits, pasting
    // "12a" inserts nothing.
    return std::all_of(typed->begin(), typed->end(),
                       [&](char32_t c) { return set->find(c) != std::u32string::npos; });
}

std::string QVEditableValueTableViewCell::valueForEditing(const std::string& value) {
    // These go first, because the loop would turn "0.00" into "0" rather than empty it.
    if (value == "0" || value == "0.00" || value == "0.0") return {};
    // Only zero decimals at the end go: "12.05" keeps its decimals.
    for (const char* zeros : {".00", ".0", "'00", "'0"}) {
        // The mark is part of each ending, so "12.00" becomes "12" and "5'00" becomes "5", but
        // "100" keeps its zeros.
        std::string_view z(zeros);
        if (value.size() >= z.size() && value.compare(value.size() - z.size(), z.size(), z) == 0)
            return value.substr(0, value.size() - z.size());
    }
    return value;
}

void QVEditableValueTableViewCell::didBeginEditing() {
    // While typing, the caption gets at most half of the room. The value's width plays no part in
    // this mode, so it does not matter that the text is cut only afterwards.
    if (autoSizes_) adjustSizes(false);
    field_->setText(valueForEditing(field_->text()));
    if (auto d = delegate_.lock()) d->didBeginEditingInQVEditableValueTableViewCell(*this);
}

void QVEditableValueTableViewCell::didEndEditing() {
    if (autoSizes_) adjustSizes(true);
    if (auto d = delegate_.lock()) d->didEndEditingInQVEditableValueTableViewCell(*this);
}

double QVEditableValueTableViewCell::textWidth(const std::string& text,
                                               const gfx::Font& font) const {
    // Whole points, rounded up: the layout cuts its widths to whole points, and a label cut
    // below its text's width shows an ellipsis.
    return std::ceil(gfx::measure(text, font).width);
}

void QVEditableValueTableViewCell::adjustSizes(bool balance) {
    double o = labelOffset_;
    gfx::Rect content = contentView()->bounds();
    double w = content.width(), h = content.height();
    // `textWidth` already returns whole points here; the cut counts for an override that returns
    // fractions.
    double d = std::trunc(textWidth(dimension_->text(), dimension_->font()));
    dimension_->setFrame({std::trunc(w - o - d), 0, d, h});
    // The three offsets are the gaps before the caption, before the field and after it. With a
    // width of 320, an offset of 10 and a unit 20 wide, `right` is 290, `space` 260 and `half`
    // 130; without a unit they are 320, 290 and 145.
    double right = dimension_->text().empty() ? w : w - o - d;
    double space = std::trunc(right - 3 * o);
    double half = std::trunc(space / 2);
    auto& caption = *textLabel();
    double l = std::trunc(textWidth(caption.text(), caption.font()));
    // A secure field does not show its text, so one "w" stands for each code point, not each byte.
    // Text that is not valid UTF-8 counts as empty.
    std::string shown = field_->isSecureTextEntry()
                            ? std::string(codePoints(field_->text()).value_or(U"").size(), 'w')
                            : field_->text();
    double v = std::trunc(textWidth(shown, field_->font()));
    double c;
    // With `space` 260 and `half` 130: caption 200 and value 180 get 130 each; caption 80 keeps 80
    // and leaves 180 to the field.
    if (!balance) {
        c = std::min(half, l);
    } else if (l > half && v > half) {
        c = half;
    } else if (l <= half) {
        c = l;
    } else {
        // The value needs no more than half here, so the caption may take the rest: caption 240
        // and value 40 give min(240, 220) = 220, and the field keeps its 40.
        c = std::min(l, space - v);
    }
    caption.setFrame({o, 0, c, h});
    field_->setFrame({o + caption.frame().maxX(), 0, space - c, h});
}

void QVEditableValueTableViewCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    if (autoSizes_) {
        adjustSizes(true);
        return;
    }
    auto& caption = *textLabel();
    gfx::Rect f = caption.frame();
    // The width is set before measuring, because the height that wrapped text needs depends on it.
    caption.setFrame({labelOffset_, f.y(), labelWidth_, f.height()});
    double needed = UIViewAdditions::contentHeight(caption);
    double contentHeight = contentView()->bounds().height();
    if (needed <= f.height()) {
        caption.setFrame({labelOffset_, f.y(), labelWidth_, needed});
    } else {
        // A caption too tall for its frame is centred in the row and capped at the row's height:
        // 40 needed of 60 starts at 10, while 80 needed is cut to 60 and starts at 0.
        double height = std::min(needed, contentHeight);
        caption.setFrame(
            {labelOffset_, std::floor((contentHeight - height) / 2), labelWidth_, height});
    }
    // The field is 31 high and centred, so a content height of 44 puts it at 6. It is 20 points
    // narrower than the set value width: 300 gives 280.
    field_->setFrame(
        {caption.frame().maxX() + 15, std::floor((contentHeight - 31) / 2), valueWidth_ - 20, 31});
    gfx::Rect u = dimension_->frame();
    dimension_->setFrame({field_->frame().maxX() + 15, u.y(), dimensionWidth_, u.height()});
}
