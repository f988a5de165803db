/*
 * Builds the sheet's views, places them for the current size and reports the person's choice.
 * loadView creates the Cancel button and the panel, then layoutSheet fills the panel with the
 * preview and the tiles; later layout passes come back to layoutSheet, which does nothing while
 * the size stays the same. The preview is cached by width because both measuring and placing need
 * it. A tap on a tile or on Cancel goes through addAction's closure to performActivity or cancel,
 * and both end in finish, which lets just the first answer through.
 */
#include "platform/svc/ActivityViewController.h"

#include <algorithm>
#include <cctype>

#include "platform/base/Log.h"
#include "platform/base/ThreadCheck.h"
#include "platform/gfx/Context.h"
#include "platform/svc/ActivityIconView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/Label.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/SystemTexts.h"

namespace svc {

const std::vector<std::pair<std::string, std::string>>& ActivityViewController::deviceActivities() {
    static const std::vector<std::pair<std::string, std::string>> list = {
        {kActivityTypeMessage, "Message"},
        {kActivityTypeMail, "Mail"},
        {kActivityTypePostToFacebook, "Facebook"},
        {kActivityTypePostToTwitter, "Twitter"},
        {kActivityTypeCopyToPasteboard, "Copy"},
        {kActivityTypeAddToReadingList, "Add to Reading List"},
        {kActivityTypeAirDrop, "AirDrop"},
    };
    return list;
}

std::string ActivityViewController::activityText(const std::string& english) {
    return ui::systemText(english);
}

ActivityViewController::ActivityViewController(base::Array items)
    : ui::ViewController(std::string()), items_(std::move(items)) {}

base::Value ActivityViewController::valueForKey(const std::string& key) const {
    // A key that was not set gives a default-constructed Value, not an error.
    const auto* v = values_.find(key);
    return v ? *v : base::Value();
}

std::vector<std::string> ActivityViewController::offeredActivityTypes() const {
    std::vector<std::string> out;
    // Walks the device's list, not the excluded one, so the order stays fixed and an excluded type
    // the device does not know has no effect.
    for (const auto& [type, title] : deviceActivities())
        if (std::find(excluded_.begin(), excluded_.end(), type) == excluded_.end())
            out.push_back(type);
    return out;
}

void ActivityViewController::loadView() {
    auto root = std::make_shared<ui::View>(ui::Device::current().screenBounds());
    cancel_ = ui::Button::create(ui::Button::Type::System);
    cancel_->setTitle(activityText(kCancelTitle), ui::ControlState::Normal);
    cancel_->setOutletName("cancelButton");
    cancel_->setFont(gfx::Font::boldSystemFont(20));
    cancel_->setBackgroundColor(gfx::Color::white());
    cancel_->setCornerRadius(kCornerRadius);
    // addAction calls shared_from_this, so the controller must already be owned by a shared_ptr
    // when its view loads.
    addAction(*cancel_, [](ActivityViewController& c) { c.cancel(); });
    root->addSubview(cancel_);
    panel_ = std::make_shared<ui::View>();
    panel_->setBackgroundColor(gfx::Color::whiteLevel(0.97));
    panel_->setCornerRadius(kCornerRadius);
    panel_->setClipsToBounds(true);
    root->addSubview(panel_);
    setView(root);
    // In a popover (a tablet) the sheet is as high as its panel at the popover's width, and is
    // laid out at that size from the start: what it shares is built once, at the width shown.
    const double popoverWidth = ui::PopoverController::kDefaultWidth;
    const double inner = popoverWidth - 2 * kSheetMargin;
    if (ui::Device::current().isPad()) {
        const double height = panelHeight(inner, previewAt(inner)) + 2 * kSheetMargin;
        setPreferredContentSize({popoverWidth, height});
        // layoutSheet takes its size from the view's bounds, so the frame has to be set first. The
        // inner width is then the one just measured, and the cached preview is reused.
        root->setFrame({0, 0, popoverWidth, height});
        layoutSheet();
        return;
    }
    layoutSheet();
    // The preferred size is for the popover's width even though the sheet was laid out over the
    // screen. The height just computed serves when the two widths agree; otherwise the panel is
    // measured again at the popover's inner width.
    const double height =
        laidOut_.width == popoverWidth ? laidOutPanelHeight_ : panelHeight(inner, previewAt(inner));
    setPreferredContentSize({popoverWidth, height + 2 * kSheetMargin});
}

std::shared_ptr<ui::View> ActivityViewController::previewAt(double width) const {
    // A null preview is a valid result when there is no text to show, so a separate flag records
    // that it was built. Width is the sole key: the subject has to be set before the first build
    // to appear in it.
    if (!previewBuilt_ || previewWidth_ != width) {
        preview_ = itemsPreview(width);
        previewWidth_ = width;
        previewBuilt_ = true;
    }
    return preview_;
}

int ActivityViewController::tilesPerRow(double inner) {
    // An inner width of 304 gives 304 / 76 = 4 tiles. The minimum of 1 keeps panelHeight and
    // layoutSheet from dividing by zero on a very narrow view.
    return std::max(1, int(inner / kTileWidth));
}

double ActivityViewController::panelHeight(double inner,
                                           const std::shared_ptr<ui::View>& preview) const {
    const int perRow = tilesPerRow(inner);
    // Rounds up so that a part-filled row counts: 7 tiles at 4 per row give (7 + 3) / 4 = 2 rows.
    // Without a preview the height is then 2 * 92 + 20 = 204, where the 20 is the 10 that
    // layoutSheet leaves above the first row and 10 below the last.
    const int rows = (int(offeredActivityTypes().size()) + perRow - 1) / perRow;
    return (preview ? preview->frame().maxY() : 0) + rows * kTileHeight + 20;
}

void ActivityViewController::viewWillLayoutSubviews() {
    ui::ViewController::viewWillLayoutSubviews();
    layoutSheet();
}

void ActivityViewController::layoutSheet() {
    const gfx::Size size = view()->bounds().size;
    // Layout passes can repeat at one size, and without this check each would throw away and
    // rebuild the tiles. It also means that exclusions changed after a layout show up only once
    // the size changes.
    if (size == laidOut_) return;
    laidOut_ = size;
    // Over the whole screen the sheet dims it and rises from the bottom with Cancel under it; in
    // a popover (a tablet) it fills the popover, which a tap outside closes.
    const bool fullScreen = size == ui::Device::current().screenBounds().size;
    view()->setBackgroundColor(fullScreen ? gfx::Color(0, 0, 0, 0.4) : gfx::Color::white());
    cancel_->setHidden(!fullScreen);
    const double inner = size.width - 2 * kSheetMargin;
    // Iterates over a copy, because removing a view changes the panel's own list of subviews. The
    // cached preview is taken out here too and added again below if its width still fits.
    for (const auto& old : std::vector(panel_->subviews())) old->removeFromSuperview();
    double y = 0;
    const auto preview = previewAt(inner);
    if (preview) {
        panel_->addSubview(preview);
        y = preview->frame().maxY();
    }
    const auto offered = offeredActivityTypes();
    const int perRow = tilesPerRow(inner);
    // Shares the spare width equally between the tiles and both edges. For an inner width of 359
    // and 4 tiles, (359 - 304) / 5 = 11, so the second column starts at 11 + 76 + 11 = 98.
    const double gap = (inner - perRow * kTileWidth) / (perRow + 1);
    for (std::size_t i = 0; i < offered.size(); ++i) {
        const double x = gap + double(int(i) % perRow) * (kTileWidth + gap);
        // Integer division gives the row: at 4 per row, tile 5 is in column 1 of row 1 and starts
        // 92 + 10 below the preview.
        const double top = y + double(int(i) / perRow) * kTileHeight + 10;
        panel_->addSubview(activityTile(offered[i], {x, top, kTileWidth, kTileHeight}));
    }
    const double height = panelHeight(inner, preview);
    laidOutPanelHeight_ = height;
    if (!fullScreen) {
        panel_->setFrame({kSheetMargin, kSheetMargin, inner, height});
        return;
    }
    // Works upwards from the bottom edge. On a view 667 high, bottom is 659, Cancel starts at 615
    // and the panel ends at 607, one margin above it.
    const double bottom = size.height - kSheetMargin;
    cancel_->setFrame({kSheetMargin, bottom - 44, inner, 44});
    panel_->setFrame({kSheetMargin, bottom - 44 - kSheetMargin - height, inner, height});
}

namespace {

// A text that is one link and nothing else: a scheme, "://", and no space anywhere.
bool isLoneLink(const std::string& text) {
    const auto separator = text.find("://");
    if (separator == std::string::npos || separator == 0 || separator + 3 >= text.size())
        return false;
    // The cast matters because the character functions are undefined for negative values, which
    // bytes of non-ASCII text can be where char is signed.
    const auto isSchemeChar = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    };
    if (!std::isalpha(static_cast<unsigned char>(text[0])) ||
        !std::all_of(text.begin(), text.begin() + std::ptrdiff_t(separator), isSchemeChar))
        return false;
    return std::none_of(text.begin(), text.end(),
                        [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
}

// "https://web.example/a?b" -> "web.example".
std::string activityLinkHost(const std::string& link) {
    // The link must contain "://", as isLoneLink has checked before the call; the search result is
    // used unchecked. A port stays part of the result.
    const auto start = link.find("://") + 3;
    const auto end = link.find_first_of("/?#", start);
    return link.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

std::shared_ptr<ui::View> ActivityViewController::itemsPreview(double width) const {
    // The subject as a title, then each text; a text that is a link alone shows by its host, in
    // the link colour, as a long one would push the sheet past the screen's top.
    std::vector<std::pair<std::string, bool>> lines;
    if (const auto* subject = values_.find("subject"); subject && subject->getString())
        lines.emplace_back(*subject->getString(), true);
    // Items that are not strings are skipped here; with no subject either, the result is null and
    // the panel starts with the tiles.
    for (const auto& item : items_)
        if (const auto* s = item.getString()) lines.emplace_back(*s, false);
    if (lines.empty()) return nullptr;
    auto box = std::make_shared<ui::View>();
    double y = 12;
    for (const auto& [text, title] : lines) {
        // The subject is kept whole even when it reads as a link.
        const bool link = !title && isLoneLink(text);
        auto label = std::make_shared<ui::Label>(gfx::Rect{16, y, width - 32, 20});
        label->setNumberOfLines(0);
        label->setFont(title ? gfx::Font::boldSystemFont(15) : gfx::Font::systemFont(13));
        label->setTextColor(link ? gfx::Color::systemBlue() : gfx::Color::darkGray());
        label->setLineBreakMode(link ? gfx::LineBreakMode::TruncateTail
                                     : gfx::LineBreakMode::WordWrap);
        if (link) label->setNumberOfLines(1);
        label->setText(link ? activityLinkHost(text) : text);
        // The height of 10000 stands for no limit, so wrapped text reports its full height. The
        // minimum of 18 below keeps a row's space even for an empty text.
        const auto fit = label->sizeThatFits({width - 32, 10000});
        label->setFrame({16, y, width - 32, std::max(18.0, fit.height)});
        box->addSubview(label);
        y = label->frame().maxY() + 4;
    }
    auto line = std::make_shared<ui::View>(gfx::Rect{0, y + 8, width, 0.5});
    line->setBackgroundColor(gfx::Color::whiteLevel(0.8));
    box->addSubview(line);
    // The box ends exactly at the separator's lower edge. A single label 18 high runs from 12 to
    // 30, y becomes 34, the separator lies at 42 and the box is 42.5 high.
    box->setFrame({0, 0, width, y + 8.5});
    return box;
}

std::shared_ptr<ui::View> ActivityViewController::activityTile(const std::string& type,
                                                               gfx::Rect frame) {
    // A type missing from the device's list is titled with its raw type string.
    std::string title = type;
    for (const auto& [t, name] : deviceActivities())
        if (t == type) title = activityText(name);
    auto tile = ui::Button::create(ui::Button::Type::Custom, frame);
    // The visible title is a separate label inside the tile, not the button's own title, so the
    // button is given its accessible name here.
    tile->setAccessibilityLabel(title);
    auto icon = std::make_shared<ActivityIconView>(
        type, gfx::Rect{(frame.width() - kIconSide) / 2, 0, kIconSide, kIconSide});
    // Leaves touches on the picture to the tile, which carries the action.
    icon->setUserInteractionEnabled(false);
    tile->addSubview(icon);
    auto label = std::make_shared<ui::Label>(
        gfx::Rect{0, kIconSide + 4, frame.width(), frame.height() - kIconSide - 4});
    label->setNumberOfLines(2);
    label->setFont(gfx::Font::systemFont(11));
    label->setTextColor(gfx::Color::darkGray());
    label->setTextAlignment(gfx::TextAlignment::Center);
    label->setText(title);
    tile->addSubview(label);
    // The closure copies the type, since the reference points into layoutSheet's local list, which
    // is gone by the time of a tap.
    addAction(*tile, [type](ActivityViewController& c) { c.performActivity(type); });
    return tile;
}

void ActivityViewController::addAction(ui::Button& button,
                                       std::function<void(ActivityViewController&)> action) {
    // The controller owns the buttons and they own their closures, so a strong pointer captured
    // here would form a cycle and keep the sheet alive. Locking it during a tap holds the
    // controller until the action returns; if it is already gone, the tap does nothing.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    button.addTarget(
        shared_from_this(),
        [weak, action = std::move(action)](const std::shared_ptr<ui::Control>&) {
            if (auto self = std::dynamic_pointer_cast<ActivityViewController>(weak.lock()))
                action(*self);
        },
        ui::ControlEvent::TouchUpInside);
}

// Carries out nothing itself: the type goes to the completion handler, which has to act on it. The
// type is not checked against the offered ones.
void ActivityViewController::performActivity(const std::string& type) {
    finish(type, true);
}

void ActivityViewController::cancel() {
    finish("", false);
}

void ActivityViewController::finish(const std::string& type, bool completed) {
    BASE_DCHECK_MAIN_THREAD();
    if (finished_) return;
    // Set before the dismissal and the handler, so a second tap during the animation, or a call
    // made from the handler, returns above.
    finished_ = true;
    LOG_INFO("activity sheet: {}", completed ? type : std::string("cancelled"));
    // The handler is copied and the controller held by the closure, so both last until the
    // dismissal ends, even if the caller drops the sheet or replaces the handler meanwhile.
    auto handler = completionHandler;
    auto self = shared_from_this();
    if (presentingViewController()) {
        dismissViewControllerAnimated(true, [handler, type, completed, self] {
            if (handler) handler(type, completed);
        });
        return;
    }
    // A sheet that was not presented has nothing to dismiss, so the handler runs before finish
    // returns.
    if (handler) handler(type, completed);
}

}  // namespace svc
