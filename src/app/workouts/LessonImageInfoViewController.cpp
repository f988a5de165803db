/*
 * Runs the pause screen shown before an exercise: it counts down, names and pictures the coming
 * exercise, and hands control back to its delegate. The count lives in `timerValue_`, set once in
 * `viewDidLoad`, while the timer starts and stops as the screen appears and disappears, so a break
 * holds the count. Back, a tap and the end of the count share `finished_`, so the delegate hears
 * of one ending. The phone variant pushes the exercise details and the tablet variant shows them
 * in a popup, each with its own layout work.
 */
#include "app/workouts/LessonImageInfoViewController.h"

#include <algorithm>
#include <cmath>

#include "app/core/CRFileUtils.h"
#include "app/core/GeneralUtils.h"
#include "app/core/Localization.h"
#include "platform/base/Log.h"
#include "platform/base/Text.h"
#include "platform/base/Timer.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/TextLayout.h"
#include "platform/media/AudioPlayer.h"
#include "platform/media/SystemSound.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopupPresenter.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/View.h"

LessonImageInfoViewController::LessonImageInfoViewController(std::string nibName)
    : BaseViewController(std::move(nibName)) {}

LessonImageInfoViewController::~LessonImageInfoViewController() = default;

void LessonImageInfoViewController::bindOutlets(ui::OutletBinder& b) {
    b.outlet("lessonImage", lessonImage);
    b.outlet("lbTimer", lbTimer);
    b.outlet("lbLessonTitle", lbLessonTitle);
    b.outlet("lbNext", lbNext);
    b.action("didInfo", this, &LessonImageInfoViewController::didInfo);
}

void LessonImageInfoViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    auto delegate = delegate_.lock();
    std::uint64_t index = delegate ? delegate->lessonInfoCurrentIndex() : 0;
    // Index 0 has no exercise before it, so the screen says prepare; from index 1 on it says rest.
    // A missing delegate counts as index 0.
    setTitle(base::text::uppercase(
        Localization::instance()->stringWithKey(index == 0 ? kPrepareKey : kRestKey)));

    if (lbTimer) lbTimer->setText("");
    // A missing delegate gives default-made lessons; the tests below then choose an empty title or
    // no picture for a lesson that holds nothing.
    FitnessLesson fitness = delegate ? delegate->lessonInfoCurrentFitness() : FitnessLesson();
    TableLesson table = delegate ? delegate->lessonInfoCurrentTableLesson() : TableLesson();
    if (lbNext) lbNext->setText(Localization::instance()->stringWithKey(kNextExerciseKey));
    if (lbLessonTitle) lbLessonTitle->setTitle(table ? table.lessonTitle() : std::string());
    if (lessonImage)
        lessonImage->setImage(fitness ? gfx::Image::fromFile(fitness.imagePath()) : nullptr);

    auto whistle =
        media::AudioPlayer::initWithContentsOfFile(CRFileUtils::resourcePath(kWhistleResource));
    // The whistle is optional: if it does not load, `player_` stays as it was and `playSvist`
    // checks it. Preparing here shortens the delay when it has to sound.
    if (whistle) {
        player_ = *whistle;
        player_->setVolume(1.0f);
        player_->prepareToPlay();
    }
    // Set here and not in `timerStart`, so coming back from the exercise details resumes at the
    // remaining seconds.
    timerValue_ = kPauseSeconds;

    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    // Both the target and the callback are weak: the view holds the recognizer, and a strong
    // reference back would keep the controller alive.
    tap->addTarget(weak_from_this(),
                   base::bindWeak(this, &LessonImageInfoViewController::didClose));
    view()->addGestureRecognizer(tap);
}

// Counts down first, then acts on the new value. From 5, the next ticks give 4, 3 and 2 with a
// click each, then 1 with the whistle, then 0, which closes the screen.
void LessonImageInfoViewController::timerTick() {
    if (timerValue_ > 0) --timerValue_;
    if (lbTimer) lbTimer->setText(GeneralUtils::timeToString(timerValue_));
    if (timerValue_ >= 2 && timerValue_ <= 4)
        media::SystemSound::play(media::SystemSound::kKeyPressClick);
    if (timerValue_ == 1) playSvist();
    if (timerValue_ == 0) didClose();
}

void LessonImageInfoViewController::playSvist() {
    if (player_) player_->play();
}

// Returns a fresh copy on each call, or null when the delegate is gone or has no coming exercise.
std::shared_ptr<FitnessLesson> LessonImageInfoViewController::currentFitness() {
    auto d = delegate_.lock();
    if (!d) return nullptr;
    FitnessLesson coming = d->lessonInfoCurrentFitness();
    return coming ? std::make_shared<FitnessLesson>(coming) : nullptr;
}

void LessonImageInfoViewController::timerRelease() {
    timer_.reset();
}

void LessonImageInfoViewController::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    timerStart();
    ui::Application::shared().setStatusBarHidden(false);
}

void LessonImageInfoViewController::timerStart() {
    // At most one tick: a start while counting replaces the running timer.
    timerRelease();
    // Once the ending has been reported, appearing again must not revive the count, or it would
    // run on behind a finished screen.
    if (finished_) return;
    timer_ = base::Timer::scheduled(
        1.0, true, base::bindWeak(this, &LessonImageInfoViewController::timerTick));
}

// Stops the tick while the screen is covered or leaving, so no click, whistle or close comes from
// a hidden screen.
void LessonImageInfoViewController::viewWillDisappear(bool animated) {
    timerRelease();
    BaseViewController::viewWillDisappear(animated);
}

// Reports the back action instead of the close. `finished_` is set before the delegate is called,
// so a call back into this screen cannot report a second ending.
void LessonImageInfoViewController::leftButtonPressed(const std::shared_ptr<ui::Button>&) {
    timerRelease();
    if (finished_) return;
    finished_ = true;
    if (auto d = delegate_.lock()) d->lessonInfoBackButtonPressed();
}

void LessonImageInfoViewController::didClose() {
    timerRelease();
    // A second tap while the screen is being dismissed must not hand back again.
    if (finished_) return;
    finished_ = true;
    if (auto d = delegate_.lock()) d->lessonInfoDidClose();
}

// ---- phone ----

LessonImageInfoViewController_iPhone::LessonImageInfoViewController_iPhone(
    const std::string& nibName)
    : LessonImageInfoViewController(
          ui::Device::current().layoutName(nibName, ui::Device::TabletLayout::Tall)) {}

void LessonImageInfoViewController_iPhone::viewDidLoad() {
    // The base call comes first because it sets the title that `fitLessonTitle` measures.
    LessonImageInfoViewController::viewDidLoad();
    fitLessonTitle();
}

// A name wider than the title wraps to a second line: the title grows down by that line and the
// picture under it gives up as much. A name too long even for two lines takes a smaller font, down
// to kMinimumTitleSize.
void LessonImageInfoViewController_iPhone::fitLessonTitle() {
    if (!lbLessonTitle) return;
    const auto& label = lbLessonTitle->titleLabel();
    label->setAdjustsFontSizeToFitWidth(true);
    // The scale is relative to the current font: a 20 point font with a 15 point minimum would
    // give 0.75. A font already below the minimum would give more than 1, hence the cap.
    label->setMinimumScaleFactor(std::min(1.0, kMinimumTitleSize / label->font().pointSize()));
    const std::string name = lbLessonTitle->currentTitle();
    gfx::Rect frame = lbLessonTitle->frame();
    // A name that fits on one line leaves the layout of the nib alone.
    if (gfx::measure(name, label->font()).width <= frame.width()) return;
    label->setNumberOfLines(2);
    // Measures the wrapped text, limited to two lines, and rounds up so that a fraction of a point
    // does not cut the second line.
    const double lines = std::ceil(
        gfx::boundingSize(name, label->font(), frame.width(), gfx::LineBreakMode::WordWrap, 2)
            .height);
    // With a title 40 high and text 58 high, `grow` is 18: the title becomes 58 high, the picture
    // starts 18 lower and loses 18 in height, so its bottom edge stays put. A title already tall
    // enough gives 0 and nothing moves.
    const double grow = std::max(0.0, lines - frame.height());
    if (grow <= 0) return;
    frame.size.height += grow;
    lbLessonTitle->setFrame(frame);
    if (!lessonImage) return;
    gfx::Rect picture = lessonImage->frame();
    picture.origin.y += grow;
    // A picture shorter than the growth ends at height 0 rather than a negative one.
    picture.size.height = std::max(0.0, picture.height() - grow);
    lessonImage->setFrame(picture);
}

namespace {
// The table of the coming exercise, for the exercise screen opened from the pause screen.
std::shared_ptr<TableLesson> comingTable(const std::weak_ptr<LessonImageInfoDelegate>& delegate) {
    auto d = delegate.lock();
    return std::make_shared<TableLesson>(d ? d->lessonInfoCurrentTableLesson() : TableLesson());
}
}  // namespace

void LessonImageInfoViewController_iPhone::didInfo(const std::shared_ptr<ui::View>&) {
    // After the ending has been reported, the details must not open on top of a screen that is
    // going away.
    if (isFinished()) return;
    auto nav = navigationController();
    if (!nav) return;
    auto exercise = ExerciseViewController_iPhone::create("ExerciseViewController_iPhone",
                                                          comingTable(delegate()));
    exercise->setDelegate(base::sharedFrom(this));
    // The push makes this screen disappear (the count holds); coming back restarts it.
    nav->pushViewController(exercise, true);
}

// ---- tablet ----

void LessonImageInfoViewController_iPad::didInfo(const std::shared_ptr<ui::View>&) {
    if (isFinished()) return;
    // The count is stopped by hand here rather than left to `viewWillDisappear`; the callback
    // below or `exerciseViewViewDidClose` starts it again.
    timerRelease();
    vc = ExerciseViewController_iPad::create("NewExerciseViewController_iPad",
                                             comingTable(delegate()));
    auto self = base::sharedFrom(this);
    vc->setDelegate(self);
    // However the popup goes (its close action or a tap on the overlay), the count goes on.
    ui::PopupPresenter::presentPopupViewController(
        self, vc, ui::PopupAnimation::Fade,
        base::bindWeak(this, [](LessonImageInfoViewController_iPad& me) {
            // After the close action the timer is already running, and a restart would throw away
            // the part of the second that has passed. After a tap on the overlay it is not, so it
            // starts here.
            if (!me.isCounting()) me.timerStart();
        }));
}

void LessonImageInfoViewController_iPad::exerciseViewViewDidClose() {
    // Started before the dismissal, so the popup's callback finds the count running and leaves it
    // alone.
    timerStart();
    ui::PopupPresenter::dismissPopupViewController(shared_from_this(), ui::PopupAnimation::Fade);
}

void LessonImageInfoViewController_iPad::bindOutlets(ui::OutletBinder& b) {
    LessonImageInfoViewController::bindOutlets(b);
    b.outlet("btnInfo", btnInfo);
    b.outlet("labelLessonTitle", labelLessonTitle);
}

// Shrinks the picture in landscape so that the timer under it still fits, and gives it its full
// height again in portrait. It runs on each layout pass, so it works from a remembered height and
// not from the last result.
void LessonImageInfoViewController_iPad::viewWillLayoutSubviews() {
    LessonImageInfoViewController::viewWillLayoutSubviews();
    if (!lessonImage || !lbTimer) return;
    const gfx::Rect bounds = view()->bounds();
    gfx::Rect picture = lessonImage->frame();
    // Measured before anything moves; the timer is put back at the same distance below, so
    // repeated passes do not let it drift.
    const double gap = lbTimer->frame().minY() - picture.maxY();
    // Taken on the first pass that finds both views and then kept, since later passes see a height
    // this method may have reduced.
    if (!uprightPictureHeight_) uprightPictureHeight_ = picture.height();
    double height = *uprightPictureHeight_;
    if (bounds.width() > bounds.height()) {
        // In bounds 768 high, with the picture at 100, a gap of 20 and a timer 100 high, the room
        // is 548: a picture of 600 shrinks to 548 and one of 500 stays. Negative room gives 0.
        const double room = bounds.height() - lbTimer->frame().height() - gap - picture.minY();
        height = std::max(0.0, std::min(height, room));
    }
    picture.size.height = height;
    lessonImage->setFrame(picture);
    gfx::Rect timer = lbTimer->frame();
    timer.origin.y = picture.maxY() + gap;
    lbTimer->setFrame(timer);
}

void LessonImageInfoViewController_iPad::viewDidLoad() {
    LessonImageInfoViewController::viewDidLoad();
    if (!labelLessonTitle || !lbLessonTitle) return;

    // The text is copied before the next line clears the button's title; in the other order there
    // may be nothing left to copy. The button's frame goes on serving as the area to centre in.
    labelLessonTitle->setText(lbLessonTitle->titleLabel()->text());
    lbLessonTitle->setTitle(std::nullopt);
    // Must come before the frames are read, because the centring needs the width of the fitted
    // text.
    labelLessonTitle->sizeToFit();
    gfx::Rect button = lbLessonTitle->frame();
    gfx::Rect label = labelLessonTitle->frame();
    // A label 200 wide in a button at x 100 and 400 wide lands at x 200.
    labelLessonTitle->setFrame({button.x() + (button.width() - label.width()) / 2,
                                button.y() + (button.height() - label.height()) / 2, label.width(),
                                label.height()});
    if (btnInfo) {
        // Reads the frame again, as the copy above still has the position from before the
        // centring.
        label = labelLessonTitle->frame();
        gfx::Rect info = btnInfo->frame();
        // Leaves a space of the info button's own width after the text: a label at 200, 200 wide,
        // and a button 30 wide give x 430.
        btnInfo->setFrame(
            {label.x() + label.width() + info.width(), label.y(), info.width(), info.height()});
    }
}
