/*
 * Builds and lays out one comment row, fills it from a comment and measures its height. setComment
 * writes the texts at once, while the avatar may come later: loadAvatar finds or downloads the
 * picture file and showAvatar turns it into an image. A row can be reused in the meantime, so both
 * late steps ask showsAuthorOf before they go on. layoutSubviews and optimalHeight share
 * layoutComment, and the measured height fits the drawn row only while both pass it the same x and
 * top.
 */
#include "social/screens/QVSCommentCell.h"

#include "platform/base/WeakCallback.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "qv/UIViewAdditions.h"
#include "social/core/QVSSocialImage.h"
#include "social/core/QVSSocialString.h"
#include "social/core/QVSUser.h"
#include "social/frame/QVSStyleRenderer.h"
#include "social/screens/QVSUserView.h"

namespace {

struct Metrics {
    double margin, avatarTop, gap, lineTop, nameToComment;
};

// Phone (also a device without idioms) and tablet.
Metrics metrics() {
    if (ui::Device::current().isPad()) return {10, 15, 8, 15, 0};
    return {8, 8, 10, 10, 5};
}

}  // namespace

std::shared_ptr<QVSCommentCell> QVSCommentCell::create(const std::string& reuseIdentifier) {
    auto cell = std::make_shared<QVSCommentCell>(reuseIdentifier);
    cell->build();
    return cell;
}

QVSCommentCell::QVSCommentCell(const std::string& reuseIdentifier)
    : ui::TableViewCell(Style::Default, reuseIdentifier) {}

void QVSCommentCell::build() {
    avatarView_ = QVSStyleRenderer::buildImageViewWithClass(kAvatarClass);
    nameLabel_ = QVSStyleRenderer::buildLabelWithClass(kNameClass);
    durationLabel_ = QVSStyleRenderer::buildLabelWithClass(kDurationClass);
    durationLabel_->setTextAlignment(gfx::TextAlignment::Right);
    commentLabel_ = QVSStyleRenderer::buildLabelWithClass(kCommentClass);
    commentLabel_->setNumberOfLines(0);
    for (const auto& view :
         {std::shared_ptr<ui::View>(avatarView_), std::shared_ptr<ui::View>(nameLabel_),
          std::shared_ptr<ui::View>(durationLabel_), std::shared_ptr<ui::View>(commentLabel_)})
        contentView()->addSubview(view);
    bottomSeparator_ = std::make_shared<ui::View>();
    bottomSeparator_->setBackgroundColor(gfx::Color::whiteLevel(kSeparatorWhite));
    addSubview(bottomSeparator_);
    addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([](ui::GestureRecognizer& g) {
        // The row is reached through the recognizer instead of being captured, since a row that
        // owns a recognizer that owns the row would stay alive for good.
        if (auto cell = std::dynamic_pointer_cast<QVSCommentCell>(g.view())) cell->onUserSelected();
    }));
}

bool QVSCommentCell::showsAuthorOf(const QVSComment& comment) const {
    // A row without an author matches nobody, so two comments that both lack an author do not
    // count as the same one.
    auto author = comment_.user().object();
    return author && author == comment.user().object();
}

void QVSCommentCell::setComment(const QVSComment& comment) {
    if (comment.object() == comment_.object()) return;
    // Has to be asked before comment_ is overwritten, because showsAuthorOf compares with the
    // comment still stored.
    bool sameAuthor = showsAuthorOf(comment);
    comment_ = comment;
    QVSUser author = comment.user();
    nameLabel_->setText(author.name());
    durationLabel_->setText(QVSSocialString::timeElapsedString(base::Value(comment.createdAt())));
    commentLabel_->setText(comment.text());
    // A row reused for another author must not keep the earlier author's picture.
    if (!sameAuthor || !avatarView_->image()) avatarView_->setImage(QVSUserView::missingPicture());
    if (!hideAvatar_) loadAvatar();
    setNeedsLayout();
}

void QVSCommentCell::loadAvatar() {
    QVSUser author = comment_.user();
    if (author.pictureUrl().empty()) return;
    if (auto path = author.localPicturePath()) {
        showAvatar(*path);
        return;
    }
    // The download may end after the row has been given another comment; this copy lets the answer
    // be checked against the author it was asked for.
    QVSComment asked = comment_;
    author.loadPictureWithCompletion(base::bindWeak(
        this, [asked](QVSCommentCell& cell, const std::optional<base::Error>& error) {
            if (error || !cell.showsAuthorOf(asked)) return;
            if (auto path = cell.comment_.user().localPicturePath()) cell.showAvatar(*path);
        }));
}

void QVSCommentCell::showAvatar(const std::string& path) {
    // The image is loaded for the avatar view's current size, so pending layout has to run first.
    layoutIfNeeded();
    QVSComment shown = comment_;
    avatarLoad_ = QVSSocialImage::backgroundLoad(
        path, avatarView_->frame().size, true,
        base::bindWeak(this, [shown](QVSCommentCell& cell, std::shared_ptr<gfx::Image> image) {
            if (cell.showsAuthorOf(shown)) cell.avatarView_->setImage(std::move(image));
        }));
}

void QVSCommentCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    const Metrics m = metrics();
    gfx::Rect content = contentView()->bounds();
    gfx::Size avatar = avatarView_->frame().size;
    avatarView_->setFrame({m.margin, m.avatarTop, avatar.width, avatar.height});
    double x = avatarView_->frame().maxX() + m.gap;

    // The age is placed and fitted before the name, because the name's width is what remains up to
    // 2 short of the age's left edge.
    durationLabel_->setFrame({x, m.lineTop, content.width() - x - m.margin, 20});
    UIViewAdditions::adjustFrameSize(*durationLabel_);
    nameLabel_->setFrame({x, m.lineTop, durationLabel_->frame().minX() - x - 2, 20});
    UIViewAdditions::adjustFrameSize(*nameLabel_);

    layoutComment(x, nameLabel_->frame().maxY() + m.nameToComment);

    // One device pixel in layout units: at a scale of 2 the line is 0.5 high.
    double pixel = 1 / ui::Device::current().scale();
    bottomSeparator_->setFrame({0, bounds().height() - pixel, bounds().width(), pixel});
}

void QVSCommentCell::layoutComment(double x, double top) {
    gfx::Rect content = contentView()->bounds();
    // The clamp keeps the height from going negative in a row too low for its text.
    commentLabel_->setFrame({x, top, content.width() - x - metrics().margin,
                             std::max(0.0, content.height() - top - 10)});
    UIViewAdditions::adjustFrameSize(*commentLabel_);
}

double QVSCommentCell::optimalHeight() {
    // Only the comment's bottom matters: the name line's height depends on its font alone (one
    // line, at most 20), so the age and the name need no measuring here.
    ui::TableViewCell::layoutSubviews();
    const Metrics m = metrics();
    // Must equal the x that layoutSubviews takes from the avatar's right edge, or the text would
    // wrap at another width than the one measured.
    double x = m.margin + avatarView_->frame().width() + m.gap;
    double nameHeight = 0;
    if (!nameLabel_->text().empty()) {
        const gfx::Font& font = nameLabel_->font();
        auto key = std::make_pair(font.fontName(), font.pointSize());
        auto found = lineHeights_.find(key);
        if (found == lineHeights_.end()) {
            // The huge width and the limit of one line rule out wrapping, so this is the plain
            // line height; it is measured once per font and then taken from the map.
            double line = gfx::boundingSize("Xg", font, 1e6, nameLabel_->lineBreakMode(), 1).height;
            found = lineHeights_.emplace(key, line).first;
        }
        // Capped at 20 like the name's frame in layoutSubviews.
        nameHeight = std::min(found->second, 20.0);
    }
    // On a phone, a name line of 17 puts the text at 10 + 17 + 5 = 32; a text 30 high then ends at
    // 62 and the row needs 72.
    layoutComment(x, m.lineTop + nameHeight + m.nameToComment);
    return commentLabel_->frame().maxY() + 10;
}

void QVSCommentCell::onUserSelected() {
    // The delegate is held weakly, so a tap after it has gone does nothing.
    if (auto d = delegate()) d->didSelectUser(comment_.user());
}
