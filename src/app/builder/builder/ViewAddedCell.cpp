/*
 * Draws one row of the chosen list and lets a person delete it or retype its time. The list's
 * controller fills the row through updateWithItem, and the row reports back through a weak
 * delegate when its delete mark is tapped and when time editing begins or ends. The time is held
 * as seconds but shown and typed as whole minutes, and typed_ decides which of the two counts when
 * editing ends. The table's state changes are remembered as a previous and a current state, and
 * layoutSubviews places the marks from that pair.
 */
#include "app/builder/builder/ViewAddedCell.h"

#include <cmath>
#include <mutex>

#include "app/builder/BuilderFont.h"
#include "app/core/Localization.h"
#include "app/look/UIColorCustomColor.h"
#include "app/look/UIFontMyFont.h"
#include "platform/base/Once.h"
#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/ViewRegistry.h"

namespace {
constexpr double kDeleteMarkX = 12;
constexpr double kGripRightInset = 15;
constexpr double kQuarterTurn = -M_PI / 2;

const char* deleteImageName() {
    return ui::Device::current().isPad() ? "2_0_Exersises_individual_btn_delete_ipad.png"
                                         : "6_0_CreateProgram_3_delete.png";
}
const char* moveImageName() {
    return ui::Device::current().isPad() ? "2_0_Exersises_individual_btn_move.png"
                                         : "6_0_CreateProgram_3_move_cell.png";
}
// A view with no image counts as 0 by 0, so layout can run before updateWithItem has set the
// images.
gfx::Size imageSize(const ui::ImageView& view) {
    return view.image() ? view.image()->size() : gfx::Size{0, 0};
}
}  // namespace

ViewAddedCell::ViewAddedCell()
    : controlButton_(std::make_shared<ui::ImageView>()),
      reoderButton_(std::make_shared<ui::ImageView>()) {
    setReuseIdentifier(kReuseIdentifier);
    controlButton_->setUserInteractionEnabled(true);

    // The cell owns the mark, which owns the recogniser, so a plain this is captured: a shared
    // pointer would form a cycle and keep the cell alive.
    controlButton_->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
        [this](ui::GestureRecognizer&) { removeLesson(); }));
}

void ViewAddedCell::registerClass() {
    // The static flag makes repeated calls harmless: the class is registered once per run.
    static base::Once registered;
    registered([] { ui::ViewRegistry::registerClass<ViewAddedCell>(kClassName); });
}

void ViewAddedCell::bindOutlets(ui::OutletBinder& b) {
    b.outlet("fitnessImage", fitnessImage_);
    b.outlet("fitnessTitle", fitnessTitle_);
    b.outlet("lessonTime", lessonTime_);
}

std::uint64_t ViewAddedCell::minutesShown(std::uint64_t seconds) {
    if (seconds == 0) return 0;
    // Division rounds down, so 150 seconds show as 2; the floor of 1 makes 45 seconds show as 1
    // instead of 0.
    return std::max<std::uint64_t>(1, seconds / 60);
}

std::string ViewAddedCell::unit() const {
    return Localization::instance()->stringWithKey(kUnitKey);
}

void ViewAddedCell::updateWithItem(const TableTimedLesson& item) {
    // The row's own marks join it once it is owned (a view under construction has no owner).
    if (!controlButton_->superview()) addSubview(controlButton_);
    if (!reoderButton_->superview()) addSubview(reoderButton_);
    controlButton_->setImage(gfx::Image::named(deleteImageName()));
    reoderButton_->setImage(gfx::Image::named(moveImageName()));
    // The exact seconds are kept because the text set below loses them: an entry of 90 seconds
    // reads 1.
    seconds_ = item.duration();
    const TableLesson& lesson = item.tableLesson();
    const std::string title = base::text::capitalized(lesson.lessonTitle());
    if (lessonTime_) {
        lessonTime_->setText(std::to_string(minutesShown(seconds_)) + " " + unit());
        lessonTime_->setTextColor(UIColorCustomColor::textLessonTimeColor());
        lessonTime_->setFont(builderFont(UIFontMyFont::HelveticaNeueLight(13), 13));
        lessonTime_->setTextAlignment(gfx::TextAlignment::Left);
        lessonTime_->setEnabled(true);
        lessonTime_->setKeyboardType(ui::KeyboardType::NumbersAndPunctuation);
        lessonTime_->setReturnKeyType(ui::ReturnKeyType::Done);
        // Known by its row's title, so that the terminal's `type "<title> minutes" ...` reaches
        // the row's own field.
        lessonTime_->setOutletName("");
        controlButton_->setAccessibilityLabel("delete " + title);
        reoderButton_->setAccessibilityLabel("move " + title);
        lessonTime_->setAccessibilityLabel(title + " minutes");
        lessonTime_->setDelegate(base::sharedFrom(this));
        bringSubviewToFront(lessonTime_);
    }
    if (fitnessTitle_) {
        fitnessTitle_->setText(base::text::capitalized(lesson.lessonTitle()));
        fitnessTitle_->setTextColor(UIColorCustomColor::textLikeBlackColor());
        fitnessTitle_->setFont(builderFont(UIFontMyFont::HelveticaNeue(16), 16));
    }
    if (fitnessImage_) {
        // A reused row may still carry the mirror image of its last lesson, so the flip is undone
        // before this lesson's own is applied.
        fitnessImage_->setTransform(gfx::AffineTransform::identity());
        fitnessImage_->setImage(gfx::Image::fromFile(lesson.iconPath()));
        if (lesson.lessonIconFlip().value_or(false))
            fitnessImage_->setTransform(gfx::AffineTransform::makeScale(-1, 1));
    }
    setNeedsLayout();
}

void ViewAddedCell::updateWithEditable(bool editable) {
    // Only false does anything: it closes an open time field, which then reports its value through
    // textFieldDidEndEditing.
    if (!editable && lessonTime_ && lessonTime_->isEditing()) lessonTime_->resignFirstResponder();
}

void ViewAddedCell::willTransitionToState(unsigned mask) {
    ui::TableViewCell::willTransitionToState(mask);
    // The old state is saved before the new one is set, since layoutSubviews tells the direction
    // of a change from the pair. A repeated mask, such as 1 while already editing, matches no rule
    // below and leaves the pair as it was.
    auto move = [this](unsigned to) {
        previousState_ = currentState_;
        currentState_ = to;
    };
    if (mask == 1 && currentState_ == kNormal) move(kEditing);
    if (mask == 0 && currentState_ == kEditing) move(kNormal);
    // The mask is a set of bits, so delete confirmation arrives as 3 (editing plus confirmation)
    // but is stored as state 2.
    if (mask == 3 && currentState_ == kEditing) move(kDeleteConfirmation);
    if (mask == 1 && currentState_ == kDeleteConfirmation) move(kEditing);
    setNeedsLayout();
}

void ViewAddedCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    const double width = bounds().width();
    const double height = bounds().height();
    gfx::Size mark = imageSize(*controlButton_);
    gfx::Size grip = imageSize(*reoderButton_);
    // Starts from the present frame so that x is kept in the two delete-confirmation branches,
    // which only turn the mark.
    gfx::Rect markFrame = controlButton_->frame();
    markFrame.size = mark;
    markFrame.origin.y = std::round((height - mark.height) * 0.5);
    // In a row 320 wide a grip 20 wide gets x = 285, leaving 15 free at the right edge.
    gfx::Rect gripFrame{std::round(width - grip.width - kGripRightInset),
                        std::round((height - grip.height) * 0.5), grip.width, grip.height};
    if (previousState_ == kNormal && currentState_ == kEditing) {
        markFrame.origin.x = kDeleteMarkX;
        controlButton_->setTransform(gfx::AffineTransform::identity());
    } else if (previousState_ == kEditing && currentState_ == kDeleteConfirmation) {
        controlButton_->setTransform(gfx::AffineTransform::makeRotation(kQuarterTurn));
    } else if (previousState_ == kDeleteConfirmation && currentState_ == kEditing) {
        controlButton_->setTransform(gfx::AffineTransform::identity());
    } else {
        // Covers a fresh row and one that has left editing: the mark waits just outside the left
        // edge, a mark 30 wide at x = -30.
        markFrame.origin.x = -std::round(mark.width);
    }
    // The table's own editing controls have no images here: the row's marks are all there is.
    controlButton_->setFrame(markFrame);
    reoderButton_->setFrame(gripFrame);
    reoderButton_->setHidden(currentState_ == kNormal);
}

void ViewAddedCell::removeLesson() {
    if (auto d = delegate_.lock()) d->addedLessonCelliPhoneDidDelete(*this);
}

bool ViewAddedCell::handleTap(gfx::Point) {
    if (lessonTime_ && lessonTime_->isEditing()) lessonTime_->resignFirstResponder();
    return false;  // the table still sees the tap
}

void ViewAddedCell::textFieldDidBeginEditing(ui::TextField& field) {
    std::string text = field.text();
    const std::string suffix = std::string(" ").append(unit());
    // Strips the unit so that only the number is edited; the suffix holds at least the space, so
    // the search text is never empty.
    for (auto at = text.find(suffix); !suffix.empty() && at != std::string::npos;
         at = text.find(suffix))
        text.erase(at, suffix.size());
    field.setText(text);
    typed_ = false;
    if (auto d = delegate_.lock()) d->addedLessonCelliPhoneDidBeginEditing(*this);
}

void ViewAddedCell::textFieldDidEndEditing(ui::TextField& field) {
    std::string text = field.text();
    std::uint64_t seconds = 60;
    // An entry of 90 seconds opens as 1; left alone it stays 90, while typing 2 makes it 120. A
    // field left empty falls back to the 60 set above.
    if (!typed_ && !text.empty())
        seconds = seconds_;  // untouched: the entry keeps its own seconds
    else if (!text.empty())
        seconds = static_cast<std::uint64_t>(base::text::leadingInteger(text).value_or(0)) * 60;
    seconds_ = seconds;
    field.setText(text + " " + unit());
    if (auto d = delegate_.lock()) d->addedLessonCelliPhoneDidEndEditingWithSeconds(*this, seconds);
}

bool ViewAddedCell::textFieldShouldReturn(ui::TextField& field) {
    field.resignFirstResponder();
    return true;
}

bool ViewAddedCell::shouldChangeCharactersInRange(ui::TextField& field, gfx::TextRange range,
                                                  const std::string& replacement) {
    if (replacement.find_first_not_of(kDigits) != std::string::npos) return false;
    const std::size_t length = base::text::utf16Length(field.text());
    if (replacement.empty()) {  // deletions always pass
        typed_ = true;
        return true;
    }
    // The replaced part is taken off the count: swapping one digit of 120 gives 3 + 1 - 1 = 3 and
    // passes, while adding a fourth gives 4 and fails. The min keeps a range longer than the text
    // from wrapping the unsigned result.
    if (length + replacement.size() - std::min(range.length, length) > kMaxDigits) return false;
    // A leading 0 would make 0-second steps.
    if (range.location == 0 && replacement[0] == '0') return false;
    typed_ = true;
    return true;
}

bool ViewAddedCell::textFieldShouldClear(ui::TextField&) {
    typed_ = true;
    return true;
}
