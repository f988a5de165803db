/*
 * Lists the photo sources the device offers and reports the tapped one. viewDidLoad fills items_
 * once, sizes the popover to it and only then connects the table. From there the table's callbacks
 * read items_ alone, a row's number being its index there. Each item carries its own type, so a
 * tap needs no knowledge of which sources were left out.
 */
#include "social/frame/QVSDefaultAddPhotoPopover.h"

#include "platform/base/ThreadCheck.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Image.h"
#include "platform/svc/ImagePickerController.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "social/core/QVSLocalizer.h"

namespace {

constexpr double kIconX = 20;
constexpr double kTitleGap = 30;
constexpr double kTitleWidth = 200;
constexpr double kTitleHeight = 22;

// A row: one icon and one title, made the first time the cell is used and reused after.
class AddPhotoCell : public ui::TableViewCell {
  public:
    AddPhotoCell()
        : ui::TableViewCell(Style::Default, QVSDefaultAddPhotoPopover::kCellIdentifier) {}
    std::string className() const override { return "QVSAddPhotoPopoverCell"; }

    void show(const base::Value& item, double height) {
        // Icon and title are made together, so testing the icon covers both.
        if (!icon_) {
            icon_ = std::make_shared<ui::ImageView>();
            title_ = std::make_shared<ui::Label>();
            title_->setBackgroundColor(gfx::Color::clear());
            contentView()->addSubview(icon_);
            contentView()->addSubview(title_);
        }
        auto image = item[kQVSAddPhotoPopoverControllerItemImage].getObject<gfx::Image>();
        // An item without an image gets a zero size: the icon frame is empty and the title starts
        // at 20 + 0 + 30 = 50. With an icon 40 wide it starts at 90.
        gfx::Size size = image ? image->size() : gfx::Size{};
        icon_->setImage(image);
        icon_->setFrame({{kIconX, (height - size.height) / 2}, size});
        title_->setText(item[kQVSAddPhotoPopoverControllerItemTitle].stringValue());
        // Reads the icon's frame, so it must come after that is set. In a row 60 high the title's
        // top is (60 - 22) / 2 = 19.
        title_->setFrame({{icon_->frame().maxX() + kTitleGap, (height - kTitleHeight) / 2},
                          {kTitleWidth, kTitleHeight}});
    }

  private:
    std::shared_ptr<ui::ImageView> icon_;
    std::shared_ptr<ui::Label> title_;
};

}  // namespace

void QVSDefaultAddPhotoPopover::viewDidLoad() {
    BASE_DCHECK_MAIN_THREAD();
    QVSAddPhotoPopover::viewDidLoad();
    auto table = tableView();
    table->setAutoresizingMask(ui::Autoresizing::FlexibleWidth);
    // The popover is sized to its rows below, so there is nothing to scroll to.
    table->setScrollEnabled(false);
    table->setSeparatorColor(gfx::Color{0.8, 0.8, 0.8, 1});
    table->setSeparatorInset({});
    table->setBackgroundColor(gfx::Color::clear());
    table->setTableFooterView(std::make_shared<ui::View>());
    // The identifier must be the one cellForRowAtIndexPath dequeues with, or the cast to
    // AddPhotoCell there has no such cell to find.
    table->registerClass(kCellIdentifier, [] { return std::make_shared<AddPhotoCell>(); });
    table->setRowHeight(kRowHeight);

    // Only the sources that have something to give.
    using Source = svc::ImagePickerController::SourceType;
    auto localizer = QVSLocalizer::localizer();
    // Emptied first so that loading the view again does not list a source twice.
    items_.clear();
    if (svc::ImagePickerController::isSourceTypeAvailable(Source::Camera))
        items_.push_back(item(localizer->localizedStringWithKey(kCameraTitleKey),
                              gfx::Image::named(kCameraImageName),
                              QVSAddPhotoPopoverControllerDelegate::kItemCamera));
    if (svc::ImagePickerController::isSourceTypeAvailable(Source::PhotoLibrary))
        items_.push_back(item(localizer->localizedStringWithKey(kAlbumsTitleKey),
                              gfx::Image::named(kAlbumsImageName),
                              QVSAddPhotoPopoverControllerDelegate::kItemAlbums));
    // One point less than the rows take up: two sources give 2 * 60 - 1 = 119, one gives 59.
    setPreferredContentSize({kContentWidth, double(items_.size()) * kRowHeight - 1});

    auto self = base::sharedFrom(this);
    // Connected after items_ is complete, so the reload sees the final row count.
    table->setDataSource(self);
    table->setDelegate(self);
    table->reloadData();
}

base::Value QVSDefaultAddPhotoPopover::item(const std::string& title,
                                            std::shared_ptr<gfx::Image> image, int type) {
    return base::Dictionary{{kQVSAddPhotoPopoverControllerItemTitle, title},
                            {kQVSAddPhotoPopoverControllerItemImage, base::Value::object(image)},
                            {kQVSAddPhotoPopoverControllerItemType, type}};
}

int QVSDefaultAddPhotoPopover::numberOfRowsInSection(ui::TableView&, int) {
    return int(items_.size());
}

std::shared_ptr<ui::TableViewCell> QVSDefaultAddPhotoPopover::cellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& ip) {
    auto cell = tableView.dequeueReusableCellWithIdentifier(kCellIdentifier, ip);
    auto row = std::dynamic_pointer_cast<AddPhotoCell>(cell);
    // A cell of another class or a row outside items_ is handed back without being filled in.
    if (row && ip.row >= 0 && ip.row < int(items_.size())) row->show(items_[ip.row], kRowHeight);
    return cell;
}

void QVSDefaultAddPhotoPopover::didSelectRowAtIndexPath(ui::TableView& tableView,
                                                        const ui::IndexPath& ip) {
    // Done before the range check, so the highlight is cleared even for a row that reports
    // nothing.
    tableView.deselectRowAtIndexPath(ip, true);
    if (ip.row < 0 || ip.row >= int(items_.size())) return;
    const base::Value& chosen = items_[ip.row];
    // The type comes from the item and not from the row number. Without a camera the albums item
    // moves up to row 0 and still reports kItemAlbums.
    if (auto delegate = this->delegate())
        delegate->addPhotoPopoverControllerDidSelectItem(
            int(chosen[kQVSAddPhotoPopoverControllerItemType].intValue()));
}

std::optional<double> QVSDefaultAddPhotoPopover::heightForRowAtIndexPath(ui::TableView&,
                                                                         const ui::IndexPath&) {
    // The same height that show() centres the icon and title in and that the popover's size is
    // worked out from; the three must agree.
    return kRowHeight;
}
