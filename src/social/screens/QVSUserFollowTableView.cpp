/*
 * Shows store records as compact user-action rows in a table that fills the view. create makes the
 * object and then builds the table, with the list as its data source and delegate; setUsers stores
 * the records and reloads, and the table asks back for each row. A tap on a row's avatar or name
 * goes from the cell to didSelectUser here and on to the owner. Set the attribute before the
 * users, since rows read it as they are made.
 */
#include "social/screens/QVSUserFollowTableView.h"

#include "platform/ui/Device.h"
#include "platform/ui/Stylesheet.h"
#include "platform/ui/TableViewCell.h"
#include "social/core/QVSUser.h"
#include "social/core/QVSUserAction.h"
#include "social/screens/QVSUserActionCell.h"

bool QVSUserFollowTableView::awaitsRows(const QVSUser& person) {
    std::size_t following = person.sortedFollowing().size();
    std::size_t followers = person.sortedFollowers().size();
    // A missing count is taken as 0, so a person with no counts and no stored rows does not wait.
    // With 12 followed by count and 10 stored the list waits, provided both stored lists are under
    // their limits; 30 stored followed users already end it.
    bool differ = person.followingCount().value_or(0) != std::int64_t(following) ||
                  person.followerCount().value_or(0) != std::int64_t(followers);
    return differ && following < kSpinnerFollowingLimit && followers < kSpinnerFollowersLimit;
}

std::shared_ptr<QVSUserFollowTableView> QVSUserFollowTableView::create() {
    auto list = std::make_shared<QVSUserFollowTableView>();
    list->build();
    return list;
}

void QVSUserFollowTableView::build() {
    // Needs an object already owned by a shared pointer, so this cannot run from the constructor.
    auto self = std::static_pointer_cast<QVSUserFollowTableView>(shared_from_this());
    table_ = std::make_shared<ui::TableView>(bounds(), ui::TableView::Style::Plain);
    ui::Stylesheet::shared().apply(*table_, kTableClass);
    table_->setStyleClass(kTableClass);
    // Row selection is not needed: the cells catch taps with their own recognizers.
    table_->setAllowsSelection(false);
    table_->setDataSource(self);
    table_->setDelegate(self);
    addSubview(table_);

    double pixel = 1 / ui::Device::current().scale();
    auto header = std::make_shared<ui::View>(gfx::Rect{0, 0, 200, kHeaderHeight});
    // The width of 200 is only a start: layoutSubviews stretches the header to the view, and the
    // line follows through its flexible width.
    auto line = std::make_shared<ui::View>(gfx::Rect{0, kHeaderHeight - pixel, 200, pixel});
    line->setBackgroundColor(gfx::Color::whiteLevel(kSeparatorWhite));
    line->setAutoresizingMask(ui::Autoresizing::FlexibleWidth);
    header->addSubview(line);
    table_->setTableHeaderView(header);
    // Comes last because it uses table_; with no records it leaves the table hidden.
    setUsers({});
}

void QVSUserFollowTableView::layoutSubviews() {
    ui::View::layoutSubviews();
    table_->setFrame(bounds());
    if (auto header = table_->tableHeaderView())
        header->setFrame({0, 0, bounds().width(), kHeaderHeight});
}

void QVSUserFollowTableView::setUsers(std::vector<store::ObjectPtr> users) {
    users_ = std::move(users);
    updateUsers();
}

void QVSUserFollowTableView::updateUsers() {
    table_->setFrame(bounds());
    // The reload below asks for the row count and the rows again, so users_ must already hold the
    // new records.
    table_->setHidden(users_.empty());
    table_->reloadData();
}

int QVSUserFollowTableView::numberOfRowsInSection(ui::TableView&, int) {
    return int(users_.size());
}

std::shared_ptr<ui::TableViewCell> QVSUserFollowTableView::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& ip) {
    if (ip.row < 0 || ip.row >= int(users_.size())) return nullptr;
    auto row = std::dynamic_pointer_cast<QVSUserActionCell>(
        table.dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!row) {
        row = std::make_shared<QVSUserActionCell>(kCellIdentifier);
        // Set once, as these hold for a row through every reuse; what can change between uses is
        // set below. The cell holds its delegate weakly, so rows do not keep the list alive.
        row->setSimpleView(true);
        row->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
        row->setDelegate(std::static_pointer_cast<QVSUserFollowTableView>(shared_from_this()));
    }
    row->setAttribute(attribute_);
    // For any attribute but "user" the flag makes the button's person the one the row shows. Both
    // values must be in place before setUserAction, which reads them while filling the row.
    row->setIsRevertedFollowingShowing(attribute_ != "user");
    row->setUserAction(QVSUserAction(users_[std::size_t(ip.row)]));
    return row;
}

std::shared_ptr<ui::View> QVSUserFollowTableView::viewForFooterInSection(ui::TableView&, int) {
    return std::make_shared<ui::View>();
}

void QVSUserFollowTableView::didSelectUser(const QVSUser& user) {
    if (auto d = delegate()) d->didSelectUser(user);
}
