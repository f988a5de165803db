/*
 * Fills a table with the notifications the signed-in user has when `setUp` runs, measures the rows
 * and builds the title header for tablets. `create` is the way in, because `setUp` calls
 * `shared_from_this`, which works only once a shared pointer owns the view. A row filled for the
 * table is also noted in `showed_`, and `checkOldNotifications` later marks what is noted there.
 * Taps on a person or a photo come from the cells and go on to the delegate, if one is still
 * alive.
 */
#include "social/screens/QVSNotificationsTableView.h"

#include <cmath>

#include "platform/ui/Device.h"
#include "platform/ui/Label.h"
#include "platform/ui/Stylesheet.h"
#include "social/core/QVSLocalizer.h"
#include "social/core/QVSUser.h"
#include "social/frame/QVSStyleRenderer.h"

namespace {

constexpr double kNotificationsSeparatorWhite = 229.0 / 255.0;

}  // namespace

std::shared_ptr<QVSNotificationsTableView> QVSNotificationsTableView::create(gfx::Rect frame) {
    auto view = std::make_shared<QVSNotificationsTableView>(frame);
    view->setUp();
    return view;
}

// The row style is read once here and kept, so measuring a row does not go back to the stylesheet.
QVSNotificationsTableView::QVSNotificationsTableView(gfx::Rect frame)
    : ui::View(frame), look_(QVSNotificationCell::Look::fromStylesheet()) {}

void QVSNotificationsTableView::setUp() {
    auto self = std::static_pointer_cast<QVSNotificationsTableView>(shared_from_this());
    table_ = std::make_shared<ui::TableView>(frame(), ui::TableView::Style::Plain);
    table_->setStyleClass(kTableClass);
    ui::Stylesheet::shared().apply(*table_, kTableClass);
    table_->setDelegate(self);
    table_->setDataSource(self);
    table_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
    table_->setOutletName("notificationsTable");
    addSubview(table_);
    // With nobody signed in the list stays empty and the table has zero rows.
    if (QVSUser me = QVSUser::currentUser()) notifications_ = me.sortedNotifications();
}

void QVSNotificationsTableView::checkOldNotifications() {
    for (auto& notification : showed_) notification.setIsOld(true);
}

void QVSNotificationsTableView::updateNotifications() {
    // Asks the table for its rows again from `notifications_` as it stands; the user's list is not
    // read a second time.
    table_->reloadData();
}

int QVSNotificationsTableView::numberOfRowsInSection(ui::TableView&, int) {
    return int(notifications_.size());
}

std::shared_ptr<ui::TableViewCell> QVSNotificationsTableView::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<QVSNotificationCell>(
        table.dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) {
        cell =
            std::make_shared<QVSNotificationCell>(kCellIdentifier, table.rectForRowAtIndexPath(ip));
        // Set only on a new cell: a reused one was made here too and still has its delegate.
        cell->setDelegate(std::static_pointer_cast<QVSNotificationsTableView>(shared_from_this()));
    }
    // A row outside the list gets an unfilled cell and is not counted as shown.
    if (ip.row < 0 || ip.row >= int(notifications_.size())) return cell;
    cell->setNotification(notifications_[ip.row]);
    // A row scrolled away and back is added again. The duplicate does no harm, since marking a
    // notification as old twice gives the same result.
    showed_.push_back(notifications_[ip.row]);
    return cell;
}

std::optional<double> QVSNotificationsTableView::heightForRowAtIndexPath(ui::TableView& table,
                                                                         const ui::IndexPath& ip) {
    double minimum = table.rowHeight();
    if (ip.row < 0 || ip.row >= int(notifications_.size())) return minimum;
    // Measured as the row shows it: the display text in the row's style and width.
    return QVSNotificationCell::heightForNotification(notifications_[ip.row],
                                                      table.bounds().size.width, minimum, look_);
}

std::optional<double> QVSNotificationsTableView::heightForHeaderInSection(ui::TableView&, int) {
    // The zero height on a phone goes with the null header view returned below.
    return ui::Device::current().isPad() ? kPadHeaderHeight : 0;
}

std::shared_ptr<ui::View> QVSNotificationsTableView::viewForHeaderInSection(ui::TableView& table,
                                                                            int) {
    if (!ui::Device::current().isPad()) return nullptr;
    double width = table.bounds().size.width;
    auto header = std::make_shared<ui::View>(gfx::Rect{0, 0, width, kPadHeaderHeight});
    header->setBackgroundColor(gfx::Color::white());
    auto label = QVSStyleRenderer::buildLabelWithClass(kHeaderLabelClass);
    label->setText(QVSLocalizer::localizer()->localizedStringWithKey(kTitleKey));
    // Zero lifts the line limit, so `sizeThatFits` can wrap a long title within the table's width.
    label->setNumberOfLines(0);
    label->setFrame({{0, 0}, label->sizeThatFits({width, kPadHeaderHeight})});
    // Whole points: a width of 375 gives 187, not 187.5.
    label->setCenter({double(int(width) / 2), double(int(kPadHeaderHeight) / 2)});
    header->addSubview(label);
    // One device pixel in points: at scale 2 the line is 0.5 high and starts at 43.5.
    double pixel = 1 / ui::Device::current().scale();
    auto line = std::make_shared<ui::View>(gfx::Rect{0, kPadHeaderHeight - pixel, width, pixel});
    line->setBackgroundColor(gfx::Color::whiteLevel(kNotificationsSeparatorWhite));
    header->addSubview(line);
    return header;
}

std::shared_ptr<ui::View> QVSNotificationsTableView::viewForFooterInSection(ui::TableView&, int) {
    return std::make_shared<ui::View>();
}

void QVSNotificationsTableView::didSelectUser(const QVSUser& user) {
    if (auto d = delegate()) d->didSelectUser(user);
}

void QVSNotificationsTableView::didSelectPhoto(const QVSPhoto& photo) {
    if (auto d = delegate()) d->didSelectPhoto(photo);
}
