#include "social/screens/QVSUserFollowTableView.h"

#include "platform/base/SharedSlot.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/Device.h"
#include "platform/ui/Label.h"
#include "platform/ui/Stylesheet.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "social/core/QVSUser.h"

namespace {

// The default row: the person's name, which a tap selects.
class NameRow : public ui::TableViewCell {
  public:
    explicit NameRow(const std::string& identifier)
        : ui::TableViewCell(Style::Default, identifier) {}
    std::string className() const override { return "QVSUserFollowRow"; }

    void build(std::weak_ptr<QVSUserChangedProtocol> delegate) {
        delegate_ = std::move(delegate);
        name_ = std::make_shared<ui::Label>();
        name_->setUserInteractionEnabled(true);
        contentView()->addSubview(name_);
        name_->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
            base::bindWeak(this, [](NameRow& row, ui::GestureRecognizer&) {
                if (auto d = row.delegate_.lock()) d->didSelectUser(row.user_);
            })));
    }
    void show(const QVSUser& user) {
        user_ = user;
        name_->setText(user.name());
        setNeedsLayout();
    }
    void layoutSubviews() override {
        ui::TableViewCell::layoutSubviews();
        gfx::Rect b = contentView()->bounds();
        name_->setFrame({15, 0, std::max(0.0, b.width() - 30), b.height()});
    }

  private:
    std::weak_ptr<QVSUserChangedProtocol> delegate_;
    std::shared_ptr<ui::Label> name_;
    QVSUser user_;
};

QVSUserFollowTableView::Rows nameRows() {
    return {
        [](const std::string& identifier,
           std::weak_ptr<QVSUserChangedProtocol> delegate) -> std::shared_ptr<ui::TableViewCell> {
            auto row = std::make_shared<NameRow>(identifier);
            row->build(std::move(delegate));
            return row;
        },
        [](ui::TableViewCell& row, const std::string& attribute,
           const store::ObjectPtr& userAction) {
            if (auto named = dynamic_cast<NameRow*>(&row))
                named->show(QVSUser(userAction ? userAction->related(attribute) : nullptr));
        }};
}

base::SharedSlot<QVSUserFollowTableView::Rows>& rowsSlot() {
    static base::SharedSlot<QVSUserFollowTableView::Rows> slot(
        [] { return std::make_shared<QVSUserFollowTableView::Rows>(nameRows()); });
    return slot;
}

}  // namespace

const QVSUserFollowTableView::Rows& QVSUserFollowTableView::rows() {
    return *rowsSlot().get();
}

void QVSUserFollowTableView::setRows(Rows rows) {
    rowsSlot().set(std::make_shared<Rows>(std::move(rows)));
}

bool QVSUserFollowTableView::awaitsRows(const QVSUser& person) {
    std::size_t following = person.sortedFollowing().size();
    std::size_t followers = person.sortedFollowers().size();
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
    auto self = std::static_pointer_cast<QVSUserFollowTableView>(shared_from_this());
    table_ = std::make_shared<ui::TableView>(bounds(), ui::TableView::Style::Plain);
    ui::Stylesheet::shared().apply(*table_, kTableClass);
    table_->setStyleClass(kTableClass);
    table_->setAllowsSelection(false);
    table_->setDataSource(self);
    table_->setDelegate(self);
    addSubview(table_);

    double pixel = 1 / ui::Device::current().scale();
    auto header = std::make_shared<ui::View>(gfx::Rect{0, 0, 200, kHeaderHeight});
    auto line = std::make_shared<ui::View>(gfx::Rect{0, kHeaderHeight - pixel, 200, pixel});
    line->setBackgroundColor(gfx::Color::whiteLevel(kSeparatorWhite));
    line->setAutoresizingMask(ui::Autoresizing::FlexibleWidth);
    header->addSubview(line);
    table_->setTableHeaderView(header);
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
    table_->setHidden(users_.empty());
    table_->reloadData();
}

int QVSUserFollowTableView::numberOfRowsInSection(ui::TableView&, int) {
    return int(users_.size());
}

std::shared_ptr<ui::TableViewCell> QVSUserFollowTableView::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& ip) {
    if (ip.row < 0 || ip.row >= int(users_.size())) return nullptr;
    const Rows& made = rows();
    auto row = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!row && made.make) {
        row = made.make(kCellIdentifier,
                        std::static_pointer_cast<QVSUserFollowTableView>(shared_from_this()));
        if (row) row->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
    }
    if (row && made.fill) made.fill(*row, attribute_, users_[std::size_t(ip.row)]);
    return row;
}

std::shared_ptr<ui::View> QVSUserFollowTableView::viewForFooterInSection(ui::TableView&, int) {
    return std::make_shared<ui::View>();
}

void QVSUserFollowTableView::didSelectUser(const QVSUser& user) {
    if (auto d = delegate()) d->didSelectUser(user);
}
