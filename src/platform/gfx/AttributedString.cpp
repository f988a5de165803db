/*
 * Holds styled text as one UTF-8 string and a list of spans that give byte ranges their
 * attributes. Callers count in UTF-16 units, so their ranges go through byteOffset first. A change
 * of attributes splits the spans at both ends of the range, alters those between and coalesces
 * again. Spans stay in order, non-empty and without gaps, which the reading methods rely on.
 */
#include "platform/gfx/AttributedString.h"

#include <algorithm>

#include "platform/base/Text.h"
#include "platform/gfx/TextLayout.h"

namespace gfx {

namespace {

constexpr double kDefaultFontSize = 12;

// Length in bytes of the UTF-8 sequence that starts with `lead` (valid text assumed).
std::size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
}

// A four-byte sequence is a surrogate pair in UTF-16 and counts two; shorter ones count one.
// Sequences of 1, 3 and 4 bytes give 1 + 1 + 2 = 4.
std::size_t utf16Length(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t len = sequenceLength(static_cast<unsigned char>(s[i]));
        n += len == 4 ? 2 : 1;
        i += len;
    }
    return n;
}

// What the text engine accepts: UTF-8 with invalid sequences and NUL bytes as U+FFFD.
std::string validUtf8(std::string_view text) {
    std::string out = base::text::sanitizeUtf8(text);
    // The search can resume at the same offset because the three bytes put there contain no NUL.
    for (std::size_t nul = out.find('\0'); nul != std::string::npos; nul = out.find('\0', nul))
        out.replace(nul, 1, "\xEF\xBF\xBD");
    return out;
}

}  // namespace

TextAttributes TextAttributes::mergedWith(const TextAttributes& o) const {
    TextAttributes r = *this;
    if (o.font) r.font = o.font;
    if (o.foregroundColor) r.foregroundColor = o.foregroundColor;
    if (o.backgroundColor) r.backgroundColor = o.backgroundColor;
    if (o.paragraphStyle) r.paragraphStyle = o.paragraphStyle;
    if (o.kern) r.kern = o.kern;
    // A merge can switch these two on but never off, unlike the fields above, where the other
    // side's value replaces this one.
    r.underline = underline || o.underline;
    r.strikethrough = strikethrough || o.strikethrough;
    if (!o.link.empty()) r.link = o.link;
    return r;
}

Font TextAttributes::effectiveFont() const {
    return font ? *font : *Font::named("Helvetica", kDefaultFontSize);
}

Color TextAttributes::effectiveForegroundColor() const {
    return foregroundColor ? *foregroundColor : Color::black();
}

AttributedString::AttributedString(std::string_view text, TextAttributes attributes) {
    append(text, attributes);
}

void AttributedString::append(std::string_view text, const TextAttributes& attributes) {
    std::string valid = validUtf8(text);
    // Empty text adds no span, so a string without text has no spans at all.
    if (valid.empty()) return;
    std::size_t begin = text_.size();
    text_ += valid;
    length16_ += utf16Length(valid);
    spans_.push_back(Span{begin, text_.size(), attributes});
    coalesce();
}

void AttributedString::append(const AttributedString& other) {
    // Taken before the text grows, as the other string's spans shift by the old length: after 4
    // bytes, its span 0-3 becomes 4-7.
    std::size_t base = text_.size();
    text_ += other.text_;
    length16_ += other.length16_;
    for (const Span& s : other.spans_)
        spans_.push_back(Span{s.begin + base, s.end + base, s.attributes});
    coalesce();
}

// Rounds down to a whole character, so an index inside a surrogate pair gives the start of that
// pair, and one past the end gives the text's size. For sequences of 1, 4 and 1 bytes, indexes 1
// and 2 both give byte 1, and index 3 gives byte 5.
std::size_t AttributedString::byteOffset(std::size_t index) const {
    std::size_t units = 0;
    std::size_t i = 0;
    while (i < text_.size()) {
        std::size_t len = sequenceLength(static_cast<unsigned char>(text_[i]));
        std::size_t w = len == 4 ? 2 : 1;
        if (units + w > index) break;
        units += w;
        i += len;
    }
    return i;
}

std::size_t AttributedString::utf16Index(std::size_t byte) const {
    return utf16Length(std::string_view(text_).substr(0, std::min(byte, text_.size())));
}

// Makes a span start at `byte` and returns its position, cutting a span in two if needed: 0-5
// split at 3 becomes 0-3 and 3-5. At the end of the text no span starts, so the span count is
// returned, which serves as an exclusive bound.
std::size_t AttributedString::splitAt(std::size_t byte) {
    for (std::size_t i = 0; i < spans_.size(); ++i) {
        Span& s = spans_[i];
        if (s.begin == byte) return i;
        if (s.begin < byte && byte < s.end) {
            Span tail{byte, s.end, s.attributes};
            s.end = byte;
            spans_.insert(spans_.begin() + std::ptrdiff_t(i + 1), tail);
            return i + 1;
        }
    }
    return spans_.size();
}

template <class F>
void AttributedString::forRange(TextRange range, F&& change) {
    std::size_t b = byteOffset(range.location);
    // Capping the length before adding keeps a huge "to the end" length from wrapping the sum when
    // the location lies in the text.
    std::size_t e = byteOffset(range.location + std::min(range.length, length16_));
    if (b >= e) return;
    // The start is split first: the later split at `e` inserts only behind `i`, so `i` stays
    // valid.
    std::size_t i = splitAt(b);
    std::size_t j = splitAt(e);
    for (std::size_t k = i; k < j; ++k) change(spans_[k].attributes);
    coalesce();
}

void AttributedString::setAttributes(const TextAttributes& attributes, TextRange range) {
    forRange(range, [&](TextAttributes& a) { a = attributes; });
}

void AttributedString::addAttributes(const TextAttributes& attributes, TextRange range) {
    forRange(range, [&](TextAttributes& a) { a = a.mergedWith(attributes); });
}

void AttributedString::coalesce() {
    std::vector<Span> out;
    for (Span& s : spans_) {
        if (s.begin >= s.end) continue;
        // Touching neighbours with equal attributes become one span, so text appended piecemeal in
        // one style comes back from runs() as a single run.
        if (!out.empty() && out.back().end == s.begin && out.back().attributes == s.attributes) {
            out.back().end = s.end;
        } else {
            out.push_back(std::move(s));
        }
    }
    spans_ = std::move(out);
}

AttributedString AttributedString::substring(TextRange range) const {
    std::size_t b = byteOffset(range.location);
    std::size_t e = byteOffset(range.location + std::min(range.length, length16_));
    AttributedString out;
    for (const Span& s : spans_) {
        std::size_t sb = std::max(s.begin, b), se = std::min(s.end, e);
        // Appending each overlap makes the new spans count from the start of the result and keeps
        // its UTF-16 length right.
        if (sb < se) out.append(std::string_view(text_).substr(sb, se - sb), s.attributes);
    }
    return out;
}

std::vector<AttributedString::Run> AttributedString::runs() const {
    std::vector<Run> out;
    std::size_t units = 0;
    for (const Span& s : spans_) {
        std::string_view piece = std::string_view(text_).substr(s.begin, s.end - s.begin);
        std::size_t n = utf16Length(piece);
        out.push_back(Run{TextRange{units, n}, std::string(piece), s.attributes});
        units += n;
    }
    return out;
}

TextAttributes AttributedString::attributesAt(std::size_t index) const {
    if (spans_.empty()) return {};
    // An index past the end reads the last character. The subtraction cannot wrap, since having a
    // span means having text.
    std::size_t byte = byteOffset(std::min(index, length16_ - 1));
    for (const Span& s : spans_) {
        if (byte < s.end) return s.attributes;
    }
    return spans_.back().attributes;
}

Size AttributedString::size() const {
    return measureText(*this);
}

Size AttributedString::boundingSize(double maxWidth, int maxLines) const {
    return measureText(*this, maxWidth, maxLines);
}

}  // namespace gfx
