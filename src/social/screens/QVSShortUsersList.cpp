#include "social/screens/QVSShortUsersList.h"

#include <charconv>

#include "platform/base/Text.h"
#include "platform/ui/Stylesheet.h"

namespace {

constexpr std::string_view kScheme = "action://";

bool isLike(const store::ObjectPtr& item) {
    return item && item->isKindOf("QVSLike");
}
bool isComment(const store::ObjectPtr& item) {
    return item && item->isKindOf("QVSComment");
}
QVSUser userOf(const store::ObjectPtr& item) {
    return QVSUser(item ? item->related("user") : nullptr);
}

}  // namespace

std::shared_ptr<QVSShortUsersList> QVSShortUsersList::create(const std::string& style,
                                                             const std::string& linkStyle) {
    auto list = std::make_shared<QVSShortUsersList>();
    // The label takes a shared pointer to its delegate, which a constructor cannot supply, so the
    // list is made first and connected here.
    list->label_->setDelegate(list);
    list->normalStyle_ = style;
    list->linkStyle_ = linkStyle;
    list->setStyle();
    return list;
}

QVSShortUsersList::QVSShortUsersList() : label_(std::make_shared<ui::AttributedLabel>()) {}

void QVSShortUsersList::setNormalStyle(const std::string& style) {
    if (style == normalStyle_) return;
    normalStyle_ = style;
    setStyle();
}

void QVSShortUsersList::setLinkStyle(const std::string& style) {
    if (style == linkStyle_) return;
    linkStyle_ = style;
    setStyle();
}

void QVSShortUsersList::setStyle() {
    auto& sheet = ui::Stylesheet::shared();
    // The link style is applied only to read the font it yields. The normal style must come
    // second, so that the label ends up with it; the saved font then goes into the link
    // attributes.
    sheet.apply(*label_, linkStyle_);
    gfx::Font linkFont = label_->font();
    sheet.apply(*label_, normalStyle_);
    label_->setLineBreakMode(gfx::LineBreakMode::WordWrap);
    label_->setNumberOfLines(0);
    gfx::TextAttributes link;
    link.font = linkFont;
    link.underline = false;
    label_->setLinkAttributes(link);
    label_->setVerticalAlignment(ui::AttributedLabel::VerticalAlignment::Top);
}

gfx::TextAttributes QVSShortUsersList::labelAttributes() const {
    gfx::TextAttributes attributes;
    attributes.font = label_->font();
    attributes.foregroundColor = label_->textColor();
    return attributes;
}

void QVSShortUsersList::setLabelText(gfx::AttributedString text) {
    label_->setAttributedText(std::move(text));
}

void QVSShortUsersList::reloadWithUserActions(std::vector<store::ObjectPtr> actions) {
    userActions_ = std::move(actions);
    reload();
}

void QVSShortUsersList::reload() {
    std::string text;
    for (const auto& item : userActions_) {
        if (isLike(item)) {
            // The item being added picks the separator: likes by Ann and Bob give "Ann, Bob",
            // while each comment starts a new line. Null items and other kinds add no text.
            if (!text.empty()) text += ", ";
            text += userOf(item).name();
        } else if (isComment(item)) {
            if (!text.empty()) text += "\n";
            text += userOf(item).name() + " " + item->stringValue("text");
        }
    }
    setLabelText(gfx::AttributedString(text, labelAttributes()));
    linkNames(false);
}

void QVSShortUsersList::linkNames(bool allAsComments) {
    for (std::size_t i = 0; i < userActions_.size(); ++i) {
        const auto& item = userActions_[i];
        // The number counts items that gave no text too, so a tap can index the vector directly.
        // With allAsComments a like is linked as comment/i; the tap handler treats both hosts
        // alike.
        bool like = !allAsComments && isLike(item);
        injectActionUrl((like ? "like/" : "comment/") + std::to_string(i), userOf(item).name());
    }
}

void QVSShortUsersList::reloadWithString(const std::string& text) {
    // Only the label is restyled; normalStyle_ stays as it was. userActions_ stays too, so a later
    // appendString links the names of those items.
    ui::Stylesheet::shared().apply(*label_, kShortInfoStyle);
    setLabelText(gfx::AttributedString(text, labelAttributes()));
}

void QVSShortUsersList::appendString(const std::string& text) {
    gfx::AttributedString all = label_->attributedText().value_or(gfx::AttributedString());
    all.append("\n" + text);
    setLabelText(std::move(all));
    linkNames(true);
}

void QVSShortUsersList::injectActionUrl(const std::string& path, const std::string& substring) {
    // An empty substring must stop here: find would match it at once, and the loop below, moving
    // on by a length of zero, would never end.
    if (substring.empty() || !label_->attributedText()) return;
    const std::u16string text = base::text::toUtf16(label_->attributedText()->string());
    const std::u16string needle = base::text::toUtf16(substring);
    const std::string url = std::string(kScheme) + path;
    // Positions and lengths are in UTF-16 units, so a character of four UTF-8 bytes counts as two.
    // Each search starts past the last match: "aa" in "aaaa" links at 0 and 2, not at 1.
    for (auto at = text.find(needle); at != std::u16string::npos;
         at = text.find(needle, at + needle.size()))
        label_->addLinkToURL(url, {at, needle.size()});
}

double QVSShortUsersList::optimalHeight() const {
    if (!label_->attributedText()) return 0;
    // Measured as drawn: the names take the link font, which may wrap a line more.
    return ui::AttributedLabel::sizeThatFitsAttributedString(label_->shownText(),
                                                             {label_->frame().width(), 0}, 0)
        .height;
}

void QVSShortUsersList::adjustFrame() {
    gfx::Rect f = label_->frame();
    f.size.height = optimalHeight();
    label_->setFrame(f);
}

void QVSShortUsersList::attributedLabelDidSelectLinkWithURL(ui::AttributedLabel&,
                                                            const std::string& url) {
    if (!base::text::startsWith(url, kScheme)) return;
    std::string rest = url.substr(kScheme.size());
    std::string host = rest.substr(0, rest.find('/'));
    auto d = delegate();
    if (!d) return;
    if (host == "like" || host == "comment") {
        std::string last = rest.substr(rest.rfind('/') + 1);
        std::size_t index = 0;
        auto [end, ec] = std::from_chars(last.data(), last.data() + last.size(), index);
        // Text that does not start with a number fails to parse, and a number from an earlier,
        // longer list can be out of range; neither reaches the delegate.
        if (ec != std::errc() || index >= userActions_.size()) return;
        // The owner may drop its last reference to the list during the call, so keep holds it
        // until the call returns.
        auto keep = shared_from_this();
        d->shortUserListDidSelectUser(*this, userOf(userActions_[index]));
        return;
    }
    // Only the two actions the owner offers; any other host does nothing.
    if (host == kShowLikers || host == kShowComments) d->actionWithSelector(host);
}
