/*
 * Shows a fixed, non-scrolling table inside a control and turns row choices and outside touches
 * into one ValueChanged event. The create functions construct the control and then call build,
 * which needs a shared owner because the table takes the control as its data source and delegate.
 * The owner sets the items and calls reload, which resizes the table to its rows; showing and
 * hiding then move that table and change the control's alpha. Before each event rowChosen_ is set,
 * so the receiver can tell the two causes apart.
 */
#include "social/screens/QVSFeedFilter.h"

#include <algorithm>
#include <optional>

#include "platform/base/ThreadCheck.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

namespace {

bool isPad() {
    return ui::Device::current().isPad();
}

// Gives null both for a missing key and for a value that holds no string, so callers need one
// check. The pointer refers into the item and is good only while the item lives unchanged.
const std::string* itemString(const base::Value& item, std::string_view key) {
    const base::Value* value = item.find(key);
    return value ? value->getString() : nullptr;
}

// A row whose text starts `indent` points in, whatever the cell's own layout does.
class QVSFeedFilterRow : public ui::TableViewCell {
  public:
    explicit QVSFeedFilterRow(const std::string& identifier)
        : ui::TableViewCell(ui::TableViewCell::Style::Default, identifier) {}
    void setIndent(std::optional<double> indent) {
        indent_ = indent;
        // The new indent takes effect at the next layout pass, not at once.
        setNeedsLayout();
    }
    void layoutSubviews() override {
        ui::TableViewCell::layoutSubviews();
        // The base class has just placed the label, so this must come after it to win. Without an
        // indent the base's placing stands, as on phones.
        if (!indent_) return;
        const gfx::Rect b = contentView()->bounds();
        // Width is clamped at 0 for a cell narrower than its indent. At 320 wide with an indent of
        // 130, the label gets the remaining 190.
        textLabel()->setFrame({*indent_, 0, std::max(0.0, b.width() - *indent_), b.height()});
    }

  private:
    std::optional<double> indent_;
};

}  // namespace

std::shared_ptr<QVSFeedFilter> QVSFeedFilter::create() {
    return create(ui::Device::current().screenBounds());
}

std::shared_ptr<QVSFeedFilter> QVSFeedFilter::create(gfx::Rect frame) {
    auto filter = std::make_shared<QVSFeedFilter>(frame);
    // Cannot move into the constructor: build calls shared_from_this, which needs the shared
    // pointer made on the line above.
    filter->build();
    return filter;
}

void QVSFeedFilter::build() {
    auto table = std::make_shared<ui::TableView>(bounds());
    table->setAutoresizingMask(ui::Autoresizing::FlexibleWidth);
    auto self = std::static_pointer_cast<QVSFeedFilter>(shared_from_this());
    table->setDataSource(self);
    table->setDelegate(self);
    table->setRowHeight(isPad() ? 60 : 44);
    // The table does not scroll, so rows beyond its frame would be out of reach; reload makes it
    // as tall as its content.
    table->setScrollEnabled(false);
    table->setSeparatorColor(gfx::Color::whiteLevel(0.8));
    table->setBackgroundColor(std::nullopt);
    setBackgroundColor(std::nullopt);
    addSubview(table);
    tableView_ = table;
    addTarget(
        self, [this](const std::shared_ptr<ui::Control>&) { filterTouched(); },
        ui::ControlEvent::TouchUpInside);
}

void QVSFeedFilter::reload() {
    BASE_DCHECK_MAIN_THREAD();
    tableView_->reloadData();
    (void)tableView_->numberOfSections();  // measures the rows
    // Reads the content height after the rows are measured. Only the height changes, so a list
    // that is slid away stays where it is.
    gfx::Rect frame = tableView_->frame();
    frame.size.height = tableView_->contentSize().height;
    tableView_->setFrame(frame);
}

std::string QVSFeedFilter::currentTitle() const {
    // The index may be stale after setItems, or set from outside, so it is checked at both ends
    // before use.
    if (selectedIndex_ < 0 || selectedIndex_ >= int(items_.size())) return {};
    const std::string* title = itemString(items_[selectedIndex_], "title");
    return title ? *title : std::string();
}

void QVSFeedFilter::showAnimated(bool animated) {
    auto change = [this] {
        gfx::Rect frame = tableView_->frame();
        // An absolute position, whereas hiding subtracts from the current one. Hiding twice moves
        // a 264-point list to -528, and showing still brings it back to 0.
        frame.origin.y = 0;
        tableView_->setFrame(frame);
        setAlpha(1);
    };
    if (!animated) return change();
    ui::View::animate(kAnimationDuration, change);
}

void QVSFeedFilter::hideAnimated(bool animated) {
    auto change = [this] {
        gfx::Rect frame = tableView_->frame();
        frame.origin.y -= frame.size.height;
        tableView_->setFrame(frame);
        setAlpha(0);
    };
    if (!animated) return change();
    ui::View::animate(kAnimationDuration, change);
}

void QVSFeedFilter::filterTouched() {
    // Cleared before the event goes out, since receivers read it while handling ValueChanged. The
    // selected index keeps its former value.
    rowChosen_ = false;
    sendActionsForControlEvents(ui::ControlEvent::ValueChanged);
}

int QVSFeedFilter::numberOfRowsInSection(ui::TableView&, int) {
    return int(items_.size());
}

std::shared_ptr<ui::TableViewCell> QVSFeedFilter::cellForRowAtIndexPath(ui::TableView& table,
                                                                        const ui::IndexPath& ip) {
    auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell) cell = std::make_shared<QVSFeedFilterRow>(kCellIdentifier);
    // The tagged image view marks a cell already set up, so a reused cell does not get a second
    // one.
    if (!cell->contentView()->viewWithTag(kImageTag)) {
        cell->textLabel()->setFont(
            isPad() ? gfx::Font::named("HelveticaNeue", 17).value_or(gfx::Font::systemFont(17))
                    : gfx::Font::systemFont(16));
        auto image = std::make_shared<ui::ImageView>();
        image->setTag(kImageTag);
        image->setAutoresizingMask(ui::Autoresizing::FlexibleTopMargin |
                                   ui::Autoresizing::FlexibleBottomMargin);
        cell->contentView()->addSubview(image);
    }
    const gfx::Rect frame{0, 0, table.bounds().width(), table.rowHeight()};
    cell->setFrame(frame);
    cell->contentView()->setFrame(cell->bounds());
    const base::Value& item = items_[ip.row];
    if (const std::string* title = itemString(item, "title")) {
        auto& label = cell->textLabel();
        label->setText(*title);
        if (isPad()) {
            // Every row's text starts just left of the middle, also after the row lays out.
            const double indent = cell->bounds().midX() - 30;
            label->setTextAlignment(gfx::TextAlignment::Left);
            label->setFrame({indent, 0, frame.width() - indent, frame.height()});
            if (auto row = std::dynamic_pointer_cast<QVSFeedFilterRow>(cell))
                row->setIndent(indent);
        } else {
            label->setTextAlignment(gfx::TextAlignment::Center);
            label->setFrame(frame);
        }
    }
    placeImage(*cell, item);
    return cell;
}

void QVSFeedFilter::placeImage(ui::TableViewCell& cell, const base::Value& item) const {
    auto image =
        std::dynamic_pointer_cast<ui::ImageView>(cell.contentView()->viewWithTag(kImageTag));
    const std::string* name = itemString(item, "image");
    auto picture = name ? gfx::Image::named(*name) : nullptr;
    if (!picture) {
        // A reused cell may still hold another row's picture, so it is cleared when this item has
        // none.
        image->setImage(nullptr);
        return;
    }
    // The size has to be set before the centre, because resizing from the origin afterwards would
    // move the centre.
    image->setFrame({image->frame().origin, picture->size()});
    const double midY = cell.contentView()->bounds().midY();
    if (isPad()) {
        // Left of the text: measured from the row's left edge, where its text starts before it
        // lays out.
        image->setCenter({cell.bounds().midX() - 71, midY});
    } else {
        image->setCenter({38, midY});
    }
    image->setImage(picture);
}

void QVSFeedFilter::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) {
    // Index and flag are stored before the event, so the receiver reads the new choice. Choosing
    // the selected row again also sends the event; receivers do their own comparing.
    selectedIndex_ = ip.row;
    rowChosen_ = true;
    table.deselectRowAtIndexPath(ip, false);
    sendActionsForControlEvents(ui::ControlEvent::ValueChanged);
}
