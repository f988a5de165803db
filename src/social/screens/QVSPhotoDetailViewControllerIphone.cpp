/*
 * Builds the photo detail around one table whose header callbacks also drive the strip: the
 * current photo is measured in a shared cell, and the strip is resized to the result. One method,
 * updateCommentFieldAnimated, decides whether the entry bar is visible; appearing, reloading,
 * scrolling the table and a hiding keyboard lead to it. It does nothing until viewDidLoad has set
 * hideCommentsField_, and reload waits for isLoaded_ in the same way.
 */
#include "social/screens/QVSPhotoDetailViewControllerIphone.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextView.h"
#include "social/screens/QVSAddCommentView.h"
#include "social/screens/QVSPhotosCollectionCell.h"
#include "social/screens/QVSPhotosViewController.h"

namespace {

// A notification without a duration gives 0, so the bar then moves without animation time.
double durationOf(const base::Notification& note) {
    const base::Value* duration = note.userInfo.find(ui::Keyboard::kAnimationDurationUserInfoKey);
    return duration ? duration->doubleValue() : 0;
}

// The strip and its pages take one size together.
void sizeStrip(ui::CollectionView& strip, gfx::Size size) {
    // The frame is set on every call, the layout invalidated only for a new page size: the header
    // callbacks come through here repeatedly and would otherwise discard a layout that still fits.
    strip.setFrame({{0, 0}, size});
    auto& layout = strip.collectionViewLayout();
    if (layout.itemSize == size) return;
    layout.itemSize = size;
    strip.invalidateLayout();
}

}  // namespace

void QVSPhotoDetailViewControllerIphone::viewDidLoad() {
    // The base goes first because the code below uses its views. isLoaded_ turns true after it, so
    // a reload made during the base's own loading leaves the bar alone.
    QVSPhotoDetailViewController::viewDidLoad();
    isLoaded_ = true;
    hideCommentsField_ = true;
    auto table = commentsView();
    table->setShowsVerticalScrollIndicator(false);
    table->setFrame(contentView()->bounds());
    table->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
    contentView()->bringSubviewToFront(addCommentView());

    auto& layout = photosView()->collectionViewLayout();
    layout.scrollDirection = ui::CollectionViewFlowLayout::ScrollDirection::Horizontal;
    // kStripHeight is a starting value; sizeStrip replaces it with the measured height.
    layout.itemSize = {table->frame().width(), kStripHeight};
    layout.minimumLineSpacing = 0;
    layout.sectionInset = {};
    photosView()->invalidateLayout();
    photosView()->setAutoresizingMask(ui::Autoresizing::FlexibleWidth |
                                      ui::Autoresizing::FlexibleHeight);
    setCommentsSection(kCommentsSection);
}

void QVSPhotoDetailViewControllerIphone::viewWillAppear(bool animated) {
    QVSPhotoDetailViewController::viewWillAppear(animated);
    // The bar starts transparent, so the check in viewDidAppear can fade it in if the comments end
    // high enough.
    if (hideCommentsField_) addCommentView()->setAlpha(0);
}

void QVSPhotoDetailViewControllerIphone::viewDidAppear(bool animated) {
    QVSPhotoDetailViewController::viewDidAppear(animated);
    keepCurrentPage();
    updateCommentFieldAnimated(true);
}

void QVSPhotoDetailViewControllerIphone::layoutPortrait() {
    auto table = commentsView();
    if (!table) return;
    // Width from the table, height from a fresh measurement. The layout is invalidated afterwards
    // even if sizeStrip found the page size unchanged.
    sizeStrip(*photosView(), {table->frame().width(), stripHeight()});
    photosView()->invalidateLayout();
    keepCurrentPage();
}

void QVSPhotoDetailViewControllerIphone::reload() {
    QVSPhotoDetailViewController::reload();
    if (isLoaded_) updateCommentFieldAnimated(true);
}

void QVSPhotoDetailViewControllerIphone::updateCommentFieldAnimated(bool animated) {
    auto table = commentsView();
    auto bar = addCommentView();
    if (!hideCommentsField_ || !table || !bar) return;
    // Where the end of the comments is on screen.
    double end = table->rectForHeaderInSection(kBarSection).minY() - table->contentOffset().y +
                 table->frame().minY();
    bool typing = bar->textView()->isFirstResponder();
    double alpha = bar->alpha();
    double target = alpha;
    // With the bar's header at 900 in the content, an offset of 300 and the table at 0, the end
    // lies at 600; a bar top of 520 is above that, so the bar fades out. At offset 400 the end is
    // 500 and the bar returns. If it is already in the right state, target equals alpha and no
    // animation starts.
    if (!typing && end > bar->frame().minY()) {
        if (alpha == 1) target = 0;
    } else if (alpha == 0) {
        target = 1;
    }
    if (target == alpha) return;
    ui::View::animate(animated ? kFadeDuration : 0,
                      base::bindWeak(bar, [target](QVSAddCommentView& b) { b.setAlpha(target); }));
}

void QVSPhotoDetailViewControllerIphone::moveBar(double y, double duration,
                                                 std::function<void(bool)> completion) {
    // Bound weakly, so an animation does not keep the controller alive. The layout pass inside the
    // change lets dependent views move in the same animation.
    auto change = base::bindWeak(this, [y](QVSPhotoDetailViewControllerIphone& s) {
        auto bar = s.addCommentView();
        bar->setFrame({{bar->frame().x(), y}, bar->frame().size});
        s.view()->layoutIfNeeded();
    });
    ui::View::animate(duration, change, std::move(completion));
}

void QVSPhotoDetailViewControllerIphone::keyboardWillShow(const base::Notification& note) {
    if (!addCommentView()) return;
    const base::Value* frame = note.userInfo.find(ui::Keyboard::kFrameBeginUserInfoKey);
    double keyboard = frame ? ui::Keyboard::rectFromUserInfo(*frame).size.height : 0;
    // For a view 568 high, a bar of 44 and a keyboard of 216, the bar's top goes to 308. Without a
    // frame in the notification the keyboard counts as 0 and the bar rests at the bottom.
    double y = view()->bounds().height() - addCommentView()->frame().height() - keyboard;
    moveBar(y, durationOf(note), {});
    auto table = commentsView();
    double overflow = table->contentSize().height - table->frame().height();
    // Content taller than the table is scrolled to its end, so the newest rows show; shorter
    // content stays put.
    if (overflow > 0) table->setContentOffset({0, overflow}, false);
}

void QVSPhotoDetailViewControllerIphone::keyboardWillHide(const base::Notification& note) {
    if (!addCommentView()) return;
    double y = view()->bounds().height() - addCommentView()->frame().height();
    // Visibility is checked in the completion, when the bar is down again, because the check
    // compares against the bar's top.
    moveBar(y, durationOf(note), base::bindWeak(this, [](QVSPhotoDetailViewControllerIphone& s) {
                s.updateCommentFieldAnimated(true);
            }));
}

void QVSPhotoDetailViewControllerIphone::scrollViewDidScroll(ui::ScrollView& scrollView) {
    // Only the table's scrolling affects the bar; other scroll views, such as the strip, are left
    // to the base.
    if (&scrollView == commentsView().get()) return updateCommentFieldAnimated(true);
    QVSPhotoDetailViewController::scrollViewDidScroll(scrollView);
}

int QVSPhotoDetailViewControllerIphone::numberOfRowsInSection(ui::TableView&, int section) {
    return section == kCommentsSection ? int(comments().size()) : 0;
}

std::shared_ptr<ui::View> QVSPhotoDetailViewControllerIphone::viewForHeaderInSection(
    ui::TableView& table, int section) {
    if (section != kStripSection) return std::make_shared<ui::View>();
    // The table asks for its headers on every layout: the strip keeps one home.
    if (!stripHeader_) stripHeader_ = std::make_shared<ui::View>();
    double width = table.bounds().width();
    double height = stripHeight();
    stripHeader_->setFrame({0, 0, width, height});
    if (photosView()->superview() != stripHeader_) stripHeader_->addSubview(photosView());
    // As wide as the table.
    sizeStrip(*photosView(), {width, height});
    return stripHeader_;
}

// The cell is shared, so style, width and photo are set anew for each measurement. The 1000 is no
// limit: the long layout reads just the width. updatePhotoInfo is called explicitly because
// setPhoto returns early for the photo it already holds, which would keep an old likers line.
double QVSPhotoDetailViewControllerIphone::stripHeight() {
    if (!currentPhoto() || !commentsView()) return 0;
    auto cell = QVSPhotosViewController::measuringCell();
    cell->setCellStyle(4);
    cell->setFrame({0, 0, commentsView()->bounds().width(), 1000});
    cell->setPhoto(currentPhoto());
    cell->updatePhotoInfo();
    double height = cell->optimalHeight();
    const auto& layout = photosView()->collectionViewLayout();
    return height + layout.sectionInset.top + layout.sectionInset.bottom;
}

std::optional<double> QVSPhotoDetailViewControllerIphone::heightForHeaderInSection(ui::TableView&,
                                                                                   int section) {
    // An empty header as high as the bar lets the last comment scroll clear of it.
    if (section == kBarSection) return addCommentView()->frame().height();
    if (section != kStripSection) return 0;
    double height = stripHeight();
    // Only the height changes here; the page width stays as viewForHeaderInSection or
    // layoutPortrait set it.
    sizeStrip(*photosView(), {photosView()->collectionViewLayout().itemSize.width, height});
    return height;
}

std::optional<double> QVSPhotoDetailViewControllerIphone::heightForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& ip) {
    if (ip.section != kCommentsSection) return 0;
    return QVSPhotoDetailViewController::heightForRowAtIndexPath(table, ip);
}

void QVSPhotoDetailViewControllerIphone::didLikedPhoto(const QVSPhoto&) {
    // Reloading makes the table ask for header heights again, which measures the page anew.
    if (commentsView()) commentsView()->reloadData();
}

void QVSPhotoDetailViewControllerIphone::didUnlikedPhoto(const QVSPhoto&) {
    if (commentsView()) commentsView()->reloadData();
}
