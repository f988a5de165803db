/*
 * Lists user actions in a table and keeps the rows in step with changes made elsewhere. A
 * subclass's reload supplies the actions, and the table reads them by row index, so the table must
 * be reloaded whenever the vector changes. Two subscriptions follow the same notification: one
 * redraws rows whose shown person had a follow change, the other calls the updatedObject hook for
 * the subclass.
 */
#include "social/screens/QVSActionsViewController.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/ThreadCheck.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationController.h"
#include "social/screens/QVSUserActionCell.h"
#include "social/screens/QVSUserViewController.h"

void QVSActionsViewController::viewDidLoad() {
    BASE_DCHECK_MAIN_THREAD();
    QVSViewController::viewDidLoad();
    // shared_from_this needs the controller to be owned by a shared_ptr before its view loads;
    // otherwise it throws.
    auto self = std::static_pointer_cast<QVSActionsViewController>(shared_from_this());
    tableView_ = std::make_shared<ui::TableView>(view()->bounds(), ui::TableView::Style::Plain);
    tableView_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth |
                                    ui::Autoresizing::FlexibleHeight);
    tableView_->setDelegate(self);
    tableView_->setDataSource(self);
    tableView_->setRowHeight(ui::Device::current().isPad() ? kPadRowHeight : kPhoneRowHeight);
    tableView_->setSectionHeaderHeight(0);
    tableView_->setBackgroundColor(gfx::Color::clear());
    tableView_->setSeparatorColor(gfx::Color::clear());
    tableView_->setOutletName("tableView");
    contentView()->addSubview(tableView_);
    auto& center = base::NotificationCenter::defaultCenter();
    objectObserver_ = center.addObserver(
        kQVSUpdatedObjectNotification,
        base::bindWeak(this, [](QVSActionsViewController& list, const base::Notification& note) {
            list.objectUpdated(note);
        }));
    updatedObserver_ = center.addObserver(
        kQVSUpdatedObjectNotification,
        base::bindWeak(this, [](QVSActionsViewController& list, const base::Notification& note) {
            list.updatedObject(note);
        }));
}

void QVSActionsViewController::viewWillAppear(bool animated) {
    QVSViewController::viewWillAppear(animated);
    reload();
}

void QVSActionsViewController::reloadTable() {
    // The table does not exist until viewDidLoad, so an earlier call does nothing; viewWillAppear
    // reloads anyway.
    if (tableView_) tableView_->reloadData();
}

int QVSActionsViewController::numberOfRowsInSection(ui::TableView&, int) {
    return int(actions_.size());
}

std::shared_ptr<ui::TableViewCell> QVSActionsViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<QVSUserActionCell>(
        table.dequeueReusableCellWithIdentifier(kCellIdentifier));
    // The selection style and attribute are set once, when the cell is created. The delegate, the
    // flag and the action are set on each use, because a reused cell still carries those of its
    // previous row.
    if (!cell) {
        cell = std::make_shared<QVSUserActionCell>(kCellIdentifier);
        cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
        cell->setAttribute(attribute_);
    }
    cell->setDelegate(std::static_pointer_cast<QVSActionsViewController>(shared_from_this()));
    cell->setIsRevertedFollowingShowing(revertedFollowing_);
    if (ip.row >= 0 && ip.row < int(actions_.size())) cell->setUserAction(actions_[ip.row]);
    return cell;
}

std::shared_ptr<ui::View> QVSActionsViewController::viewForFooterInSection(ui::TableView&, int) {
    return std::make_shared<ui::View>();
}

QVSUser QVSActionsViewController::shownUser(const QVSUserAction& action) const {
    // In reverted mode the person is read from the action at the attribute's key path, "user" by
    // default; otherwise it is the action's own user.
    return revertedFollowing_ ? action.userAtKeyPath(attribute_) : action.user();
}

bool QVSActionsViewController::anyRowUserHasId(const base::Value& userId) const {
    auto id = userId.getInteger();
    if (!id) return false;
    for (const auto& action : actions_)
        if (action.user().userId() == id) return true;
    return false;
}

void QVSActionsViewController::objectUpdated(const base::Notification& note) {
    if (note.userInfo[kQVSUpdatedObjectTypeKey].stringValue() != "following") return;
    auto id = note.userInfo["userId"].getInteger();
    if (!id || !tableView_) return;
    // The count is read again on every pass: a reload may change the rows.
    for (std::size_t i = 0; i < actions_.size(); ++i) {
        // There is no early exit, since one person may appear in several actions: if rows 1 and 4
        // show the id, both are redrawn, each in its own update block.
        if (shownUser(actions_[i]).userId() != id) continue;
        tableView_->beginUpdates();
        tableView_->reloadRowsAtIndexPaths({ui::IndexPath{0, int(i)}},
                                           ui::TableViewRowAnimation::None);
        tableView_->endUpdates();
    }
}

void QVSActionsViewController::didSelectUser(const QVSUser& user) {
    if (!user) return;
    auto profile = std::make_shared<QVSUserViewController>();
    profile->setUser(user);
    // Without a navigation controller there is nowhere to push, and the new profile screen is
    // simply released.
    if (auto nav = navigationController()) nav->pushViewController(profile, true);
}
