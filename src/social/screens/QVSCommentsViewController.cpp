/*
 * Shows a photo's comments in a table above an entry bar and carries out sending and deleting.
 * comments_ is a sorted copy of what photo_ holds, and the table's rows, heights and edit styles
 * are all looked up in it through commentAt or its size, so it is refreshed just before the table
 * reloads. Server answers arrive later through weakly bound callbacks, which do nothing once the
 * screen is gone; sending and deleting also keep their own copy of the photo, as setPhoto may have
 * switched the screen meanwhile. Keyboard notes move the bar, and the table's height follows it.
 */
#include "social/screens/QVSCommentsViewController.h"

#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSTracker.h"
#include "social/core/QVSUser.h"
#include "social/frame/QVSLoaderView.h"
#include "social/screens/QVSAddCommentView.h"
#include "social/screens/QVSCommentCell.h"
#include "social/screens/QVSUserViewController.h"

namespace {

// One measuring row for every comments screen; its avatar is never loaded.
QVSCommentCell& measuringCell() {
    static base::SharedSlot<QVSCommentCell> slot([] {
        auto cell = QVSCommentCell::create(QVSCommentsViewController::kCellIdentifier);
        // Has to be set before the first setComment, which would otherwise start loading the
        // avatar.
        cell->setHideAvatar(true);
        return cell;
    });
    return *slot.get();
}

}  // namespace

QVSCommentsViewController::QVSCommentsViewController() = default;

void QVSCommentsViewController::setPhoto(const QVSPhoto& photo) {
    photo_ = photo;
    reload();
}

void QVSCommentsViewController::viewDidLoad() {
    QVSViewController::viewDidLoad();
    auto self = std::static_pointer_cast<QVSCommentsViewController>(shared_from_this());
    setTitle(localizedStringWithKey(kTitleKey));

    commentsView_ = std::make_shared<ui::TableView>(view()->bounds(), ui::TableView::Style::Plain);
    commentsView_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth |
                                       ui::Autoresizing::FlexibleHeight);
    commentsView_->setRowHeight(kRowHeight);
    commentsView_->setSectionHeaderHeight(0);
    commentsView_->setBackgroundColor(gfx::Color::clear());
    commentsView_->setSeparatorColor(gfx::Color::clear());
    commentsView_->setAllowsSelection(false);
    commentsView_->setDataSource(self);
    commentsView_->setDelegate(self);
    contentView()->addSubview(commentsView_);

    gfx::Rect content = contentView()->bounds();
    addCommentView_ = QVSAddCommentView::create(
        gfx::Rect{0, content.height() - kBarHeight, content.width(), kBarHeight});
    // The flexible top margin keeps the bar at the bottom edge when the content view changes
    // height.
    addCommentView_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth |
                                         ui::Autoresizing::FlexibleTopMargin);
    // The entry starts out empty; textViewDidChange enables the button once there is a comment to
    // send.
    addCommentView_->sendButton()->setEnabled(false);
    addCommentView_->sendButton()->addTarget(
        self,
        base::bindWeak(this, [](QVSCommentsViewController& screen,
                                const std::shared_ptr<ui::Control>&) { screen.sendComment(); }),
        ui::ControlEvent::TouchUpInside);
    addCommentView_->textView()->setDelegate(self);
    contentView()->addSubview(addCommentView_);
    // This resets the section, so a subclass that keeps the comments in another one has to set it
    // after calling this method.
    commentsSection_ = 0;
}

void QVSCommentsViewController::viewWillAppear(bool animated) {
    QVSViewController::viewWillAppear(animated);
    // viewDidLoad gave the table the whole view's height, so it is cut back to the bar's top
    // before the rows load.
    updateTableFrame();
    reload();
    auto& center = base::NotificationCenter::defaultCenter();
    keyboardShowObserver_ =
        center.addObserver(ui::Keyboard::kWillShowNotification,
                           base::bindWeak(this, &QVSCommentsViewController::keyboardWillShow));
    keyboardHideObserver_ =
        center.addObserver(ui::Keyboard::kWillHideNotification,
                           base::bindWeak(this, &QVSCommentsViewController::keyboardWillHide));
}

void QVSCommentsViewController::viewWillDisappear(bool animated) {
    QVSViewController::viewWillDisappear(animated);
    // Dropping the subscriptions keeps the bar from following a keyboard raised by another screen;
    // viewWillAppear subscribes again.
    keyboardShowObserver_ = {};
    keyboardHideObserver_ = {};
}

void QVSCommentsViewController::updateTableFrame() {
    // Either view may still be missing when this runs before viewDidLoad has finished.
    if (!commentsView_ || !addCommentView_) return;
    gfx::Rect frame = commentsView_->frame();
    // With the table's top at 0 and the bar's top at 430, the table becomes 430 high.
    frame.size.height = addCommentView_->frame().minY() - frame.minY();
    commentsView_->setFrame(frame);
}

void QVSCommentsViewController::reload() {
    comments_ = photo_.sortedComments();
    // With 12 comments counted and 10 stored the rest is fetched first; with 12 stored the table
    // reloads at once. The views are checked throughout because setPhoto may call this before they
    // exist.
    if (std::int64_t(comments_.size()) >= photo_.commentCount()) {
        if (commentsView_) commentsView_->reloadData();
        return;
    }
    if (commentsView_) commentsView_->setHidden(true);
    if (loader()) loader()->startAnimating();
    photo_.getPhotoCommentsWithCompletion(base::bindWeak(this, [](QVSCommentsViewController& s) {
        // Reads the store directly instead of calling reload again, which would fetch without end
        // if the store still held fewer comments than the count.
        s.comments_ = s.photo_.sortedComments();
        if (s.loader()) s.loader()->stopAnimating();
        if (!s.commentsView_) return;
        s.commentsView_->reloadData();
        s.commentsView_->setHidden(false);
    }));
}

const QVSComment* QVSCommentsViewController::commentAt(const ui::IndexPath& ip) const {
    // The section check lets a subclass have other sections without their rows being taken for
    // comments. The pointer returned points into comments_ and is valid only until that list is
    // replaced, so later work needs a copy.
    if (ip.section != commentsSection_ || ip.row < 0 || ip.row >= int(comments_.size()))
        return nullptr;
    return &comments_[std::size_t(ip.row)];
}

int QVSCommentsViewController::numberOfRowsInSection(ui::TableView&, int) {
    // The section is ignored, so a subclass with further sections has to give their row counts
    // itself.
    return int(comments_.size());
}

std::shared_ptr<ui::TableViewCell> QVSCommentsViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<QVSCommentCell>(
        table.dequeueReusableCellWithIdentifier(kCellIdentifier));
    // Reached when the table has no row to reuse, or has one of another class.
    if (!cell) cell = QVSCommentCell::create(kCellIdentifier);
    cell->setDelegate(std::static_pointer_cast<QVSCommentsViewController>(shared_from_this()));
    if (const QVSComment* comment = commentAt(ip))
        cell->setComment(*comment);
    else
        LOG_ERROR("QVSCommentCell reload table error: tableView has more rows than comments.");
    return cell;
}

double QVSCommentsViewController::heightForComment(const QVSComment& comment, double width) {
    QVSCommentCell& cell = measuringCell();
    // The width must be set before measuring, since it decides where the text wraps, and the tall
    // frame gives long texts room. One row is shared by all calls, so each call sets both frame
    // and comment. A measured 52 is returned as 65, while 91 stays 91.
    cell.setFrame({0, 0, width, kMeasuringHeight});
    cell.setComment(comment);
    return std::max(cell.optimalHeight(), kRowHeight);
}

std::optional<double> QVSCommentsViewController::heightForRowAtIndexPath(ui::TableView& table,
                                                                         const ui::IndexPath& ip) {
    const QVSComment* comment = commentAt(ip);
    // Rows that hold no comment, such as those of another section, get the table's standard
    // height.
    if (!comment) return table.rowHeight();
    return std::max(heightForComment(*comment, table.bounds().width()), table.rowHeight());
}

std::shared_ptr<ui::View> QVSCommentsViewController::viewForFooterInSection(ui::TableView&, int) {
    return std::make_shared<ui::View>();
}

bool QVSCommentsViewController::canDelete(const QVSComment& comment) const {
    return comment.user().isCurrentUser() || photo_.user().isCurrentUser();
}

ui::TableViewEditingStyle QVSCommentsViewController::editingStyleForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& ip) {
    const QVSComment* comment = commentAt(ip);
    return comment && canDelete(*comment) ? ui::TableViewEditingStyle::Delete
                                          : ui::TableViewEditingStyle::None;
}

void QVSCommentsViewController::commitEditingStyle(ui::TableView&, ui::TableViewEditingStyle,
                                                   const ui::IndexPath& ip) {
    const QVSComment* found = commentAt(ip);
    // Checked again on commit, because the list may have changed since the Delete style was
    // offered.
    if (!found || !canDelete(*found)) return;
    // The row stays until the server has deleted the comment; a refusal leaves it.
    QVSComment comment = *found;
    // Keeps the photo the comment belonged to, so the refetch and the notification stay with it
    // even if the screen shows another one by then.
    QVSPhoto photo = photo_;
    comment.deleteCommentWithHandler(base::bindWeak(this, [photo](QVSCommentsViewController& s) {
        // A captured copy is const inside the lambda, so the fetch is called on a fresh copy.
        // reload then shows whatever photo the screen has at that time.
        QVSPhoto(photo).getPhotoCommentsWithCompletion(
            base::bindWeak(&s, [](QVSCommentsViewController& screen) { screen.reload(); }));
        // Posted without waiting for the refetch, so an observer may hear of the change before the
        // new comments are in.
        s.postCommentNotification(photo.photoId());
    }));
}

void QVSCommentsViewController::postCommentNotification(std::int64_t photoId) {
    base::Dictionary info{{kQVSUpdatedObjectTypeKey, kPhotoCommentType}, {"photoId", photoId}};
    base::NotificationCenter::defaultCenter().post(kQVSUpdatedObjectNotification, this,
                                                   base::Value(std::move(info)));
}

void QVSCommentsViewController::moveBar(double y, double duration) {
    // Bar and table change in one step, so an animation moves them together and no gap opens
    // between them.
    auto change = [this, y] {
        gfx::Rect bar = addCommentView_->frame();
        bar.origin.y = y;
        addCommentView_->setFrame(bar);
        updateTableFrame();
    };
    if (duration > 0)
        ui::View::animate(duration, change);
    else
        change();
}

void QVSCommentsViewController::keyboardWillShow(const base::Notification& note) {
    if (!addCommentView_) return;
    // Either entry may be absent: without a frame the keyboard counts as 0 high and the bar stays
    // at the bottom, without a duration the bar jumps there unanimated.
    const base::Value* frame = note.userInfo.find(ui::Keyboard::kFrameBeginUserInfoKey);
    const base::Value* duration = note.userInfo.find(ui::Keyboard::kAnimationDurationUserInfoKey);
    double keyboard = frame ? ui::Keyboard::rectFromUserInfo(*frame).size.height : 0;
    // In a view 568 high, a bar of 50 and a keyboard of 216 put the bar's top at 568 - 50 - 216 =
    // 302.
    moveBar(view()->bounds().height() - addCommentView_->frame().height() - keyboard,
            duration ? duration->doubleValue() : 0);
}

void QVSCommentsViewController::keyboardWillHide(const base::Notification& note) {
    if (!addCommentView_) return;
    const base::Value* duration = note.userInfo.find(ui::Keyboard::kAnimationDurationUserInfoKey);
    moveBar(view()->bounds().height() - addCommentView_->frame().height(),
            duration ? duration->doubleValue() : 0);
}

void QVSCommentsViewController::textViewDidChange(ui::TextView& textView) {
    addCommentView_->sendButton()->setEnabled(!addCommentView_->comment().empty());
    const std::string& text = textView.text();
    // A newline at the end moves the caret to a line that has only just begun, so the scroll is
    // posted to run after this change has been handled.
    if (!text.empty() && text.back() == '\n') {
        auto scroll = base::bindWeak(this, [](QVSCommentsViewController& s, ui::TextView& v) {
            s.scrollToCaretInTextView(v, false);
        });
        // Both the text view and the screen are bound weakly, as either may be gone when the
        // posted call runs.
        base::postToMain(base::bindWeak(base::weakFrom(&textView), scroll));
        return;
    }
    scrollToCaretInTextView(textView, false);
}

void QVSCommentsViewController::scrollToCaretInTextView(ui::TextView& textView, bool animated) {
    gfx::Rect caret = textView.caretRect();
    // Adding the bottom inset shows the padding under the last line too: a caret at 80, 20 high,
    // with an inset of 8 scrolls until 108 is visible.
    caret.size.height += textView.textContainerInset().bottom;
    textView.scrollRectToVisible(caret, animated);
}

bool QVSCommentsViewController::shouldChangeTextInRange(ui::TextView& textView,
                                                        gfx::TextRange range,
                                                        const std::string& text) {
    const std::string& current = textView.text();
    // The range counts UTF-16 units, not the bytes of the string, so every length here is taken in
    // those units.
    std::size_t length = base::text::utf16Length(current);
    // Both ends are clamped to the text, since a range reaching past it would make the unsigned
    // subtraction below wrap round.
    std::size_t from = std::min(range.location, length);
    std::size_t to = std::min(range.end(), length);
    std::size_t result = length - (to - from) + base::text::utf16Length(text);
    // With 250 units, replacing 3 by 8 gives 255 and is accepted; replacing 3 by 10 gives 257 and
    // is refused as a whole, not shortened.
    return result <= kMaxCommentLength;
}

void QVSCommentsViewController::sendComment() {
    std::string text = addCommentView_->comment();
    if (text.empty()) return;
    // The bar keeps the text until the server has taken it; a refusal leaves it to send again.
    addCommentView_->sendButton()->setEnabled(false);
    endEditing();
    // The comment belongs to the photo shown at the moment of sending, whatever setPhoto does
    // before the answer.
    QVSPhoto photo = photo_;
    photo.postComment(
        text, base::bindWeak(this, [photo, text](QVSCommentsViewController& s,
                                                 const std::optional<base::Error>& error) {
            if (error) {
                s.addCommentView_->sendButton()->setEnabled(!s.addCommentView_->comment().empty());
                return;
            }
            // Cleared only if it still holds what was sent, so text typed while waiting is not
            // lost.
            if (s.addCommentView_->comment() == text) s.addCommentView_->textView()->setText("");
            s.addCommentView_->sendButton()->setEnabled(!s.addCommentView_->comment().empty());
            if (s.photo_.photoId() == photo.photoId()) {
                s.photo_.getPhotoCommentsWithCompletion(
                    base::bindWeak(&s, [photo](QVSCommentsViewController& screen) {
                        // Checked a second time, because the photo may also change while the
                        // comments are being fetched.
                        if (screen.photo_.photoId() != photo.photoId()) return;
                        base::postToMain(base::bindWeak(
                            &screen, &QVSCommentsViewController::showRefetchedComments));
                    }));
            }
            // The post counts even when the screen has moved on to another photo.
            if (auto tracker = QVSAppManager::manager()->tracker()) tracker->trackComment();
            // Carries the id of the photo commented on, which need not be the one now on screen.
            s.postCommentNotification(photo.photoId());
        }));
}

void QVSCommentsViewController::showRefetchedComments() {
    comments_ = photo_.sortedComments();
    if (!commentsView_) return;
    commentsView_->reloadData();
    // Scrolling needs an existing section and at least one row. The list runs oldest first, so the
    // newest comment is last: with 12 comments that is row 11.
    if (commentsView_->numberOfSections() > commentsSection_ && !comments_.empty()) {
        commentsView_->scrollToRowAtIndexPath(
            ui::IndexPath::forRow(int(comments_.size()) - 1, commentsSection_),
            ui::TableViewScrollPosition::Bottom, true);
    }
}

void QVSCommentsViewController::didSelectUser(const QVSUser& user) {
    auto profile = std::make_shared<QVSUserViewController>();
    // The user is set before the push, so the profile already knows whom to show when it appears.
    profile->setUser(user);
    pushControllerModalOnPad(profile);
}
