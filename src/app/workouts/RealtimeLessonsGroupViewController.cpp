/*
 * Runs a timed workout: a one-second tick counts each step down while its clip plays, then moves
 * to the next step or, after the last, closes the screen. currentLessonIndex_ and timerValue_ hold
 * the position; updateInfo reloads a step, and the ready report of a new page's clip opens a pause
 * screen that stops the tick until it hands back. An optional DialogsHandler shares clock, tempo
 * and light mode and may decide what comes next; without one the same dialogsHandler methods are
 * called directly. initWithLessons must run before the view loads. closed_ marks the end, which is
 * reported once.
 */
#include "app/workouts/RealtimeLessonsGroupViewController.h"

#include <algorithm>

#include "app/core/AppSettings.h"
#include "app/core/CRFileUtils.h"
#include "app/core/DXCRMConstants.h"
#include "app/core/DXQVCManager.h"
#include "app/core/GeneralUtils.h"
#include "app/core/Localization.h"
#include "app/core/RealtimeLesson.h"
#include "app/look/MyNavigationController.h"
#include "app/look/UIColorCustomColor.h"
#include "app/look/UIImageDesignImage.h"
#include "app/workouts/dialogs/RoundTimerView.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Text.h"
#include "platform/base/Timer.h"
#include "platform/base/WeakCallback.h"
#include "platform/media/AudioPlayer.h"
#include "platform/media/AudioSession.h"
#include "platform/media/MediaProbe.h"
#include "platform/media/Player.h"
#include "platform/media/PlayerItem.h"
#include "platform/media/SystemSound.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/View.h"

namespace {
// Exercise ids carry their variant as letters: 'a' and 'b' mark the two sides and 'l' the light
// form, so "54bl" is the light b side.
bool contains(const std::string& s, char c) {
    return s.find(c) != std::string::npos;
}

RealtimeLesson exerciseOf(const RealtimeTimedLesson& step) {
    return RealtimeLesson(step.lesson().object());
}
}  // namespace

// ---- creation and refusal ----

base::Status RealtimeLessonsGroupViewController::validateLessons(
    const std::vector<RealtimeTimedLesson>& lessons) {
    if (lessons.empty())
        return base::Error::withDescription(kErrorDomain, kNoStepsError,
                                            "the workout has no exercises");
    // A step needs an exercise with an id and at least one clip path. The first bad step ends the
    // check, and the message counts from 1, so index 2 is reported as step 3.
    for (std::size_t i = 0; i < lessons.size(); ++i) {
        RealtimeLesson exercise = exerciseOf(lessons[i]);
        if (!exercise || exercise.id().empty() || exercise.videoPathes().empty())
            return base::Error::withDescription(
                kErrorDomain, kMissingExerciseError,
                "the exercise of step " + std::to_string(i + 1) + " is missing");
    }
    return {};
}

base::Result<std::shared_ptr<RealtimeLessonsGroupViewController>>
RealtimeLessonsGroupViewController::playerForDevice(
    const std::vector<RealtimeTimedLesson>& lessons) {
    // Checking before a screen is built means initWithLessons gets at least one step, and each
    // step has a clip path to load. A refusal goes back to the caller as the error.
    if (auto status = validateLessons(lessons); !status) {
        LOG_ERROR("workout refused: {}", status.error().description());
        return status.error();
    }
    if (ui::Device::current().isPad())
        return std::shared_ptr<RealtimeLessonsGroupViewController>(
            ReltimeLessonsViewController_iPad::create(lessons));
    return std::shared_ptr<RealtimeLessonsGroupViewController>(
        RealtimeLessonsViewController_iPhone::create(lessons));
}

void RealtimeLessonsGroupViewController::showRefusal(const base::Error& error) {
    auto loc = Localization::instance();
    // The person reads why in their language; the log keeps the details.
    std::string message = error.localizedDescription();
    // Codes are compared only within this class's own domain, as another domain may use the same
    // numbers. An error from elsewhere keeps its own localized text.
    if (error.domain() == kErrorDomain && error.code() == kNoStepsError)
        message = loc->stringWithKey(kNoStepsMessageKey);
    else if (error.domain() == kErrorDomain && error.code() == kMissingExerciseError)
        message = loc->stringWithKey(kMissingExerciseMessageKey);
    auto alert =
        std::make_shared<ui::AlertView>(loc->stringWithKey(kRefusalTitleKey), message, nullptr,
                                        loc->stringWithKey("OK"), std::vector<std::string>{});
    alert->show();
}

RealtimeLessonsGroupViewController::RealtimeLessonsGroupViewController(
    const std::string& layoutName)
    : BaseVideoViewController(layoutName) {}

RealtimeLessonsGroupViewController::~RealtimeLessonsGroupViewController() = default;

// Stores the tempo and passes it on, but does not itself touch a running clip; the rate follows
// with the next dialogsHandlerVideoRate.
void RealtimeLessonsGroupViewController::setTempo(std::int32_t tempo) {
    handleTempoMode_ = tempo;
    if (voiceHandler_) voiceHandler_->setTempo(tempo);
    updateTempoControl();
}

void RealtimeLessonsGroupViewController::setChangeLightMode(bool on) {
    changeLightMode_ = on;
    if (voiceHandler_) voiceHandler_->setChangeLightMode(on);
}

// Swaps handlers: the controls of the old one go first, then the new one gets the tempo, light
// mode and dialog settings from this object, which keeps them across handlers. A null handler
// leaves the workout running without questions or controls. If the view is not loaded yet,
// viewDidLoad installs the controls.
void RealtimeLessonsGroupViewController::setDialogsHandler(
    std::shared_ptr<DialogsHandler> handler) {
    if (closed_) return;
    removeDialogControls();
    voiceHandler_ = std::move(handler);
    if (!voiceHandler_) return;
    voiceHandler_->setDelegate(base::sharedFrom(this));
    voiceHandler_->setTempo(handleTempoMode_);
    voiceHandler_->setChangeLightMode(changeLightMode_);
    voiceHandler_->setIsLightMode(handleIsLightMode_);
    voiceHandler_->setManualOffDialog(manualOffDialogs_);
    if (isViewLoaded()) installDialogControls();
}

// Prepares the first step; the clock itself is started by viewDidLoad. The steps have to be stored
// before checkLessonForManualPause, which reads the current step and the length of the clip just
// loaded.
void RealtimeLessonsGroupViewController::initWithLessons(
    const std::vector<RealtimeTimedLesson>& lessons) {
    if (lessons.empty()) {  // callers validate; stay harmless all the same
        LOG_ERROR("workout player created without steps");
        return;
    }
    auto paths = exerciseOf(lessons.front()).videoPathes();
    initWithVideoName(paths.empty() ? std::string() : paths.front(), true);
    currentLessonIndex_ = 0;
    setVideoDelegate(base::sharedFrom(this));
    timedLessons_ = lessons;
    currentlesson_ = lessons.front();
    timerValue_ = static_cast<std::int64_t>(lessons.front().duration());
    manualPauseBeginTime_ = manualPauseStoppingTime_ = manualPauseLessonValue_ = 0;
    isCurrentPauseManual_ = false;
    useCurrentMode_ = manualyChangeCurrentMode_ = false;
    totalLessonsTime_ = 0;
    for (const auto& step : lessons) totalLessonsTime_ += step.duration();
    // The first step takes its mode from its id, by the same rule updateInfo applies to later
    // steps.
    handleIsLightMode_ = contains(exerciseId(lessons.front()), 'l');
    (void)media::AudioSession::sharedInstance().setCategory(media::kAudioSessionCategoryAmbient);
    if (auto whistle = media::AudioPlayer::initWithContentsOfFile(
            CRFileUtils::resourcePath(kWhistleResource))) {
        audioPlayer_ = *whistle;
        audioPlayer_->setVolume(1.0f);
        audioPlayer_->prepareToPlay();
    } else {
        // audioPlayer_ stays null in this case, and onTimer then skips the whistle.
        LOG_WARNING("whistle {} not loaded: {}", kWhistleResource, whistle.error().description());
    }
    checkLessonForManualPause();
}

unsigned RealtimeLessonsGroupViewController::supportedInterfaceOrientations() const {
    return ui::InterfaceOrientation::All;
}

// ---- view ----

void RealtimeLessonsGroupViewController::viewWillLayoutSubviews() {
    BaseVideoViewController::viewWillLayoutSubviews();
    const gfx::Rect bounds = view()->bounds();
    if (!timeLeftLable) return;
    gfx::Rect time = timeLeftLable->frame();
    // Square bounds count as upright. The upright places are saved once, on the first wide pass,
    // because later wide passes would save the already moved ones. With bounds of 568 by 320, dots
    // 50 high and a label 40 high, the label starts at 320 - 50 - 40 = 230, less kTimeAboveDots.
    if (bounds.width() > bounds.height()) {
        // The time sits just above the dots; the video keeps above it.
        if (!upright_) upright_ = Upright{videoRect(), time.minY()};
        const double dots = pageControl ? pageControl->frame().height() : 0;
        time.origin.y = bounds.height() - dots - kTimeAboveDots - time.height();
        timeLeftLable->setFrame(time);
        setVideoRect({0, 0, bounds.width(), time.minY()});
    } else {
        if (upright_) {
            time.origin.y = upright_->timeY;
            timeLeftLable->setFrame(time);
            setVideoRect(upright_->videoRect);
            upright_.reset();
        }
        // A video that fills the view follows the bounds, overriding the rect restored just above.
        if (videoFillsView_) setVideoRect(bounds);
    }
}

// The flag makes later upright layouts refit the video; setting the rect alone would leave it at
// the size the view has now.
void RealtimeLessonsGroupViewController::setVideoRectToView() {
    videoFillsView_ = true;
    setVideoRect(view()->bounds());
}

void RealtimeLessonsGroupViewController::bindOutlets(ui::OutletBinder& b) {
    b.outlet("lessonLesftLabel", lessonLesftLabel);
    b.outlet("timeLeftLable", timeLeftLable);
    b.outlet("backgroundPause", backgroundPause);
}

void RealtimeLessonsGroupViewController::viewDidLoad() {
    BaseVideoViewController::viewDidLoad();
    // The base screen's swipe back does nothing in the player.
    auto recognizers = view()->gestureRecognizers();
    // The loop walks a copy, because removing a recognizer changes the view's own list.
    for (const auto& r : recognizers)
        if (std::dynamic_pointer_cast<ui::SwipeGestureRecognizer>(r))
            view()->removeGestureRecognizer(r);

    if (backgroundPause)
        backgroundPause->addTarget(
            shared_from_this(), base::bindWeak(this, &RealtimeLessonsGroupViewController::didPause),
            ui::ControlEvent::TouchUpInside);
    setPaused(false);
    if (timeLeftLable) {
        view()->bringSubviewToFront(timeLeftLable);
        // Stays hidden until the first pause screen is shown, which sets the alpha to 1.
        timeLeftLable->setAlpha(0);
    }
    // The page map has to exist before updateLeftLessonLabel looks up a page and before the device
    // classes read tableLessonCount for their dots.
    buildPageMap();
    // The count starts here even if the first clip is not ready; the first pause screen stops it.
    scheduleTick();
    updateInfoView();
    updateLeftLessonLabel();
    isWorkoutDone_ = false;
    if (voiceHandler_) installDialogControls();
    DXQVCManager::defaultManager()->trackEvent(DXCRMPageViewEventId, std::nullopt,
                                               {{"title", "Workout"}});
}

void RealtimeLessonsGroupViewController::viewWillAppear(bool animated) {
    BaseVideoViewController::viewWillAppear(animated);
    // The first clip was ready before the view was in a window, so its pause screen was put off
    // until now.
    if (showInfo_) {
        showInfo_ = false;
        showImagePauseBeforeStartLesson();
    }
}

// Maps step positions to dots, with the two sides of an exercise sharing one. For ids 1, 2a, 2b, 3
// the map is 0 to 0, 1 to 1, 2 to 1 and 3 to 2, with three pages in all. An a step enters both
// positions and the b step is skipped, so positions match step indexes only when each a step is
// directly followed by its b step.
void RealtimeLessonsGroupViewController::buildPageMap() {
    std::uint64_t page = 0;
    lessonIndexDictionary_.clear();
    for (const auto& step : timedLessons_) {
        if (isLessonHaveRightLeft(step)) {
            if (contains(exerciseId(step), 'b')) continue;
            // Read before the insertions, since they change size(): from size 1 the pair takes
            // keys 1 and 2.
            std::uint64_t n = lessonIndexDictionary_.size();
            lessonIndexDictionary_[n] = page;
            lessonIndexDictionary_[n + 1] = page;
            ++page;
        } else {
            lessonIndexDictionary_[lessonIndexDictionary_.size()] = page;
            ++page;
        }
    }
    tableLessonCount_ = page;
}

// A position outside the map falls back to the first page.
std::uint64_t RealtimeLessonsGroupViewController::pageOf(std::uint64_t position) const {
    auto it = lessonIndexDictionary_.find(position);
    return it == lessonIndexDictionary_.end() ? 0 : it->second;
}

void RealtimeLessonsGroupViewController::updateInfoView() {
    // timerValue_ is signed. Cast to unsigned, a negative count would turn into a huge time, so it
    // is cut off at 0 first.
    if (timeLeftLable)
        timeLeftLable->setText(GeneralUtils::timeToString(
            static_cast<std::uint64_t>(std::max<std::int64_t>(timerValue_, 0))));
    updateRoundTimer();
}

void RealtimeLessonsGroupViewController::updateLeftLessonLabel() {
    if (!pageControl) return;
    pageControl->setCurrentPage(static_cast<int>(pageOf(currentLessonIndex_)));
    view()->bringSubviewToFront(pageControl);
}

std::string RealtimeLessonsGroupViewController::exerciseId(const RealtimeTimedLesson& step) {
    return exerciseOf(step).id();
}
bool RealtimeLessonsGroupViewController::isLessonHaveRightLeft(const RealtimeTimedLesson& step) {
    std::string id = exerciseId(step);
    return contains(id, 'a') || contains(id, 'b');
}
// Tests that the other side's letter is absent, so an id with neither letter, such as "22", counts
// as both left and right.
bool RealtimeLessonsGroupViewController::isLeft(const RealtimeTimedLesson& step) {
    return !contains(exerciseId(step), 'a');
}
bool RealtimeLessonsGroupViewController::isRight(const RealtimeTimedLesson& step) {
    return !contains(exerciseId(step), 'b');
}

// ---- the tick ----

void RealtimeLessonsGroupViewController::scheduleTick() {
    releaseTimer();  // never two ticks at once
    timer_ = base::Timer::scheduled(
        1.0, true, base::bindWeak(this, &RealtimeLessonsGroupViewController::onTimer));
}

void RealtimeLessonsGroupViewController::releaseTimer() {
    timer_.reset();
}

void RealtimeLessonsGroupViewController::pause() {
    releaseTimer();
}

// The new tick has a full second ahead of it; the part of a second that had run when pause() came
// is not kept.
void RealtimeLessonsGroupViewController::continue_() {
    if (closed_) return;
    scheduleTick();
}

// One tick counts down, shows the time, moves a held clip, makes its sound and only then ends the
// step. A step of 30 goes 29, 28 and so on: it clicks at 4, 3 and 2, whistles at 1 and ends at 0.
void RealtimeLessonsGroupViewController::onTimer() {
    // A local owner keeps this object alive to the end of the tick, since onBack or the handler
    // may close the screen.
    auto keep = shared_from_this();
    --timerValue_;
    updateInfoView();
    if (manualPause_) {
        if (timerValue_ == manualPauseBeginTime_) manualyPauseVideo();
        if (timerValue_ == manualPauseStoppingTime_) manualyResumeVideo();
    }
    if (timerValue_ > 1 && timerValue_ <= 4)
        media::SystemSound::play(media::SystemSound::kKeyPressClick);
    if (timerValue_ == 1 && audioPlayer_) audioPlayer_->play();
    if (timerValue_ > 0) return;
    // The last step ends without asking the handler. isWorkoutDone_ must be set before onBack,
    // because closeScreen turns it into the reported result.
    if (currentLessonIndex_ + 1 == timedLessons_.size()) {
        isWorkoutDone_ = true;
        onBack();
        return;
    }
    if (player()) player()->pause();
    // The clock and the pause button stay off while the handler asks its question; updateInfo
    // turns both on again.
    releaseTimer();
    if (backgroundPause) backgroundPause->setUserInteractionEnabled(false);
    // With a handler the next-exercise question decides: next or repeat.
    if (voiceHandler_)
        voiceHandler_->excerciseEnded();
    else
        dialogsHandlerNextLesson();
}

// Moves on one step, or ends the workout as done when there is none left. Clearing the hand-picked
// mode first lets the id of the new exercise decide between light and normal.
void RealtimeLessonsGroupViewController::dialogsHandlerNextLesson() {
    manualyChangeCurrentMode_ = false;
    currentlesson_.reset();
    if (currentLessonIndex_ + 1 >= timedLessons_.size()) {
        isWorkoutDone_ = true;
        onBack();
        return;
    }
    ++currentLessonIndex_;
    currentlesson_ = timedLessons_[currentLessonIndex_];
    updateInfo();
}

// Empty when the index is past the end or the exercise has no clip.
std::string RealtimeLessonsGroupViewController::currentVideoPath() const {
    if (currentLessonIndex_ >= timedLessons_.size()) return {};
    auto paths = exerciseOf(timedLessons_[currentLessonIndex_]).videoPathes();
    return paths.empty() ? std::string() : paths.front();
}

// Starts the step at currentLessonIndex_ from its beginning: a new one after
// dialogsHandlerNextLesson, or the same one again after a mode switch, with the full duration back
// on the clock. The pause screen is not opened here but when the reloaded clip reports that it is
// ready or has failed.
void RealtimeLessonsGroupViewController::updateInfo() {
    if (closed_ || currentLessonIndex_ >= timedLessons_.size()) return;
    const RealtimeTimedLesson& step = timedLessons_[currentLessonIndex_];
    removeLayerView();
    timerValue_ = static_cast<std::int64_t>(step.duration());
    // No light/normal replacement of the exercise itself; a mode picked by hand holds until the
    // next exercise.
    if (!manualyChangeCurrentMode_) {
        const bool light = contains(exerciseId(step), 'l');
        // The handler hears of a change made by the exercise only while useCurrentMode_ is set.
        // The comparison needs the old handleIsLightMode_, so the new value is stored after it.
        if (voiceHandler_ && useCurrentMode_ && light != handleIsLightMode_)
            voiceHandler_->modeWasChange();
        handleIsLightMode_ = light;
    }
    if (voiceHandler_) voiceHandler_->setIsLightMode(handleIsLightMode_);
    // The clip is loaded before the hold is worked out, because checkLessonForManualPause takes
    // the length from the current player item.
    reloadWithMovieName(currentVideoPath(), true);
    // A hold left over from the previous step must not reach this one.
    manualPauseStoppingTime_ = 0;
    isCurrentPauseManual_ = false;
    checkLessonForManualPause();
    // The count starts at the switch; a new page's pause screen stops it once the video is ready.
    scheduleTick();
    dialogsHandlerVideoRate();
    // A step that is reached while paused starts running, so the flag and the button's selected
    // look are cleared.
    if (isPaused_) {
        setPaused(false);
        if (backgroundPause) view()->bringSubviewToFront(backgroundPause);
    }
    if (backgroundPause) backgroundPause->setUserInteractionEnabled(true);
    updateInfoView();
    updateLeftLessonLabel();
    // Brings the overlay back if handleStopInfo took it away; one that is still up stays as it is.
    if (voiceHandler_) showNextOverlay();
    bringDialogControlsToFront();
}

// ---- video reports ----

void RealtimeLessonsGroupViewController::baseViewControllerPlayBegan(BaseVideoViewController&) {
    if (closed_ || currentLessonIndex_ >= timedLessons_.size()) return;
    RealtimeLesson exercise = exerciseOf(timedLessons_[currentLessonIndex_]);
    setTitle(base::text::capitalized(exercise.title()));
    if (timeLeftLable) view()->bringSubviewToFront(timeLeftLable);
    if (pageControl) view()->bringSubviewToFront(pageControl);
    bringDialogControlsToFront();
    // The first step has no step before it to compare pages with. If the view is not in a window
    // yet, viewWillAppear opens the pause screen later.
    if (currentLessonIndex_ == 0) {
        if (isViewInWindow())
            showImagePauseBeforeStartLesson();
        else
            showInfo_ = true;
        return;
    }
    // For ids 1, 2a, 2b, 3 the pages are 0, 1, 1, 2, so only 2b matches the step before it and
    // goes on without a break. A restarted step is compared in the same way and gets its pause
    // screen again unless it is a b side.
    if (pageOf(currentLessonIndex_) == pageOf(currentLessonIndex_ - 1)) {
        // The "b" side: the count that started at the switch runs on.
        if (player() && !isPaused_) player()->resume();
    } else {
        showImagePauseBeforeStartLesson();
    }
}

void RealtimeLessonsGroupViewController::baseViewControllerPlayFailed(BaseVideoViewController& c,
                                                                      const base::Error& error) {
    // The workout goes on without a picture: the pause screen and the countdown as usual.
    LOG_ERROR("workout step {} has no playable video: {}", currentLessonIndex_ + 1,
              error.description());
    baseViewControllerPlayBegan(c);
}

void RealtimeLessonsGroupViewController::baseViewControllerPlayItemBegin(BaseVideoViewController&) {
    // A paused workout is left alone here, because a rate above 0 counts as playing.
    if (!isPaused_) dialogsHandlerVideoRate();
}

// ---- pause screen ----

void RealtimeLessonsGroupViewController::showImagePauseBeforeStartLesson() {
    // lessonInfo_ locks for as long as a pause screen exists, so a second ready report cannot open
    // another on top of it.
    if (closed_ || lessonInfo_.lock()) return;
    pause();
    if (player()) player()->pause();
    if (voiceHandler_) voiceHandler_->pause();
    if (timeLeftLable) timeLeftLable->setAlpha(1.0);
    // The device class makes its own kind of screen and passes it to presentPauseScreen.
    presentLessonInfoVC();
}

void RealtimeLessonsGroupViewController::presentPauseScreen(
    std::shared_ptr<LessonImageInfoViewController> pauseScreen) {
    pauseScreen->setDelegate(base::sharedFrom(this));
    lessonInfo_ = pauseScreen;
    lessonInfoClosing_ = false;
    // The navigation controller gives the pause screen a stack on which the phone's info action
    // can push the exercise screen.
    auto nav = MyNavigationController::create(pauseScreen);
    nav->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    presentViewController(nav, false);
}

// The closing flag covers the dismissal animation, during which lessonInfo_ still locks and a tap
// could hand back again. lessonInfo_ is cleared before imagePauseDidStop, since no new pause
// screen can open while it locks.
void RealtimeLessonsGroupViewController::lessonInfoDidClose() {
    if (lessonInfoClosing_ || !lessonInfo_.lock()) return;  // hand back once
    lessonInfoClosing_ = true;
    dismissViewControllerAnimated(
        true, base::bindWeak(this, [](RealtimeLessonsGroupViewController& self) {
            self.lessonInfo_.reset();
            self.lessonInfoClosing_ = false;
            self.imagePauseDidStop();
        }));
}

// Leaves the workout from the pause screen once the dismissal is through. isWorkoutDone_ is still
// false on this path, so the delegate is told 1.
void RealtimeLessonsGroupViewController::lessonInfoBackButtonPressed() {
    if (lessonInfoClosing_ || !lessonInfo_.lock()) return;
    lessonInfoClosing_ = true;
    dismissViewControllerAnimated(
        false, base::bindWeak(this, [](RealtimeLessonsGroupViewController& self) {
            self.lessonInfo_.reset();
            self.lessonInfoClosing_ = false;
            self.leftButtonPressed(nullptr);
        }));
}

// Undoes what showImagePauseBeforeStartLesson stopped. The paused flag is cleared first, as the
// handler may have set it while answering pause(). The rate follows resume(), in the same order as
// in dialogsHandlerContinue, and the handler learns last that the exercise is running.
void RealtimeLessonsGroupViewController::imagePauseDidStop() {
    if (closed_) return;
    setPaused(false);
    if (player()) player()->resume();
    dialogsHandlerVideoRate();
    continue_();
    if (voiceHandler_) voiceHandler_->excerciseStarted();
}

FitnessLesson RealtimeLessonsGroupViewController::lessonInfoCurrentFitness() {
    // Past the last step the pause screen gets an empty lesson, not a lookup with a bad index.
    if (currentLessonIndex_ >= timedLessons_.size()) return {};
    return FitnessLesson::fitnessLessonById(exerciseId(timedLessons_[currentLessonIndex_]));
}

TableLesson RealtimeLessonsGroupViewController::lessonInfoCurrentTableLesson() {
    if (currentLessonIndex_ >= timedLessons_.size()) return {};
    return TableLesson::tableLessonByFitnessLessonId(
        exerciseId(timedLessons_[currentLessonIndex_]));
}

// ---- tap pause ----

void RealtimeLessonsGroupViewController::didPause() {
    onPause();
}

void RealtimeLessonsGroupViewController::onPause() {
    if (closed_) return;
    // The old state shows afterwards whether the handler answered. If a running workout is tapped
    // and the handler calls dialogsHandlerPause, isPaused_ becomes true and differs from
    // wasPaused, so the fallback below is skipped.
    const bool wasPaused = isPaused_;
    if (voiceHandler_) {
        // The handler's schedule reports back when its clock changes.
        if (!wasPaused)
            voiceHandler_->pause();
        else
            voiceHandler_->continue_();
    }
    // Without a handler, or when its clock was already where the tap wants it (a question's
    // chain left the workout paused, a tempo switch restarted the clock), the player toggles
    // itself, so the pause button always works.
    if (isPaused_ == wasPaused) {
        if (!wasPaused)
            dialogsHandlerPause();
        else
            dialogsHandlerContinue();
    }
    if (backgroundPause) view()->bringSubviewToFront(backgroundPause);
    bringDialogControlsToFront();
}

void RealtimeLessonsGroupViewController::setPaused(bool paused) {
    isPaused_ = paused;
    // The pause button's selected look shows a paused workout.
    if (backgroundPause) backgroundPause->setSelected(paused);
}

// Stops tick and clip together with the flag; stopping the clip alone would let the step run out
// behind a still picture.
void RealtimeLessonsGroupViewController::dialogsHandlerPause() {
    releaseTimer();
    if (player()) player()->pause();
    setPaused(true);
}

void RealtimeLessonsGroupViewController::dialogsHandlerContinue() {
    continue_();
    setPaused(false);
    // A clip in the middle of its hold stays still while the clock runs on, and onTimer resumes it
    // when the hold is over. Before or after the hold it resumes here, without a tempo rate.
    if (!manualPause_) {
        if (player()) player()->resume();
        dialogsHandlerVideoRate();
    } else if (!isCurrentPauseManual_) {
        if (player()) player()->resume();
    }
}

// ---- ending ----

void RealtimeLessonsGroupViewController::handleFirstWorkout() {
    // The first workout to end, finished or not, turns the voice in exercises off. Clearing the
    // flag makes a second call do nothing, which matters because onBack and leftButtonPressed both
    // come through here.
    if (!AppSettings::bIsBaseTrainingFirstLaunch()) return;
    AppSettings::setBIsBaseTrainingFirstLaunch(false);
    AppSettings::setBUseVoiceInExercises(false);
}

// Ends the workout from the player's side: it posts the rating notification and then leaves
// through leftButtonPressed. closed_ must still be false at that point, or leftButtonPressed would
// return at once and the screen would stay.
void RealtimeLessonsGroupViewController::onBack() {
    if (closed_) return;
    releaseTimer();
    if (player()) player()->pause();
    isPaused_ = true;
    handleFirstWorkout();
    releaseTimer();
    base::NotificationCenter::defaultCenter().post({kShowRatingAlertNotification, nullptr, {}});
    leftButtonPressed(nullptr);
}

void RealtimeLessonsGroupViewController::leftButtonPressed(const std::shared_ptr<ui::Button>&) {
    if (closed_) return;  // the end is reported once
    // Popping the screen may drop its last owner, while closeScreen still has the delegate to
    // call.
    auto keep = shared_from_this();
    releaseTimer();
    if (player()) player()->pause();
    releasePlayer();
    isPaused_ = true;
    handleFirstWorkout();
    // Set before the controls and the handler go, so that installDialogControls, updateInfo and
    // continue_ refuse from here on.
    closed_ = true;
    // The timed questions end with the player.
    removeDialogControls();
    voiceHandler_.reset();
    closeScreen();
}

void RealtimeLessonsGroupViewController::closeScreen() {
    if (auto nav = navigationController()) nav->popToRootViewControllerAnimated(true);
    // Reports 0 for a workout that ended on its last step and 1 for one that was left early.
    if (delegate_) delegate_->onEndedWorkout(currentRealtimeLessonsGroup_, isWorkoutDone_ ? 0 : 1);
}

// ---- holds and rate ----

float RealtimeLessonsGroupViewController::videoLength() const {
    // Gives 0 when there is no player, no item or no readable file. An exercise with a hold then
    // gets 0 as half its length and the full 20, 10 or 30 as its hold value.
    if (!player() || !player()->player()) return 0;
    auto item = player()->player()->currentItem();
    if (!item) return 0;
    if (item->status() == media::PlayerItemStatus::ReadyToPlay)
        return static_cast<float>(item->duration());
    // The length is wanted before the item has loaded: read it from the file now.
    auto info = media::MediaProbe::probe(item->path());
    return info ? static_cast<float>(info->duration) : 0.0f;
}

// Decides whether the step's clip stops partway while the count goes on, and with which values.
// For id "22" and a length of 9, half is 4.5 and is passed on as 4; the hold value is 20 - 4.5 =
// 15.5 and is kept as 15, because the casts drop the fraction.
void RealtimeLessonsGroupViewController::checkLessonForManualPause() {
    manualOffDialogs_ = false;
    if (currentLessonIndex_ >= timedLessons_.size()) return;
    const float L = videoLength();
    setManualPauseBeginTime(static_cast<std::int64_t>(L / 2.0f));
    const std::string id = exerciseId(timedLessons_[currentLessonIndex_]);
    // Compares whole ids, so "22" does not take in "22l", which has a smaller value of its own.
    auto in = [&](std::initializer_list<const char*> ids) {
        return std::any_of(ids.begin(), ids.end(), [&](const char* x) { return id == x; });
    };
    bool held = true;
    if (in({"22", "23", "24"})) {
        manualPauseLessonValue_ = static_cast<std::int64_t>(20.0f - L / 2.0f);
    } else if (in({"22l", "23l", "24l"})) {
        manualPauseLessonValue_ = static_cast<std::int64_t>(10.0f - L / 2.0f);
    } else if (in({"37", "40", "39", "39l", "40l", "54bl", "54al"})) {
        manualPauseLessonValue_ = static_cast<std::int64_t>(30.0f - L / 2.0f);
    } else if (id == "35l") {
        setManualPauseBeginTime(2);
        manualPauseLessonValue_ = 28;
    } else if (id == "35") {
        setManualPauseBeginTime(2);
        manualPauseLessonValue_ = 58;
    } else {
        held = false;
    }
    manualPause_ = held;
    // The four ids listed here have no hold, yet the handler's dialogs are switched off for them
    // too.
    manualOffDialogs_ = held || in({"2", "2l", "3", "3l"});
    if (voiceHandler_) voiceHandler_->setManualOffDialog(manualOffDialogs_);
}

// Begins the hold. The tick goes on, and isCurrentPauseManual_ keeps dialogsHandlerContinue from
// waking the clip too early. The stopping time is set only now, from the value worked out when the
// step was loaded.
void RealtimeLessonsGroupViewController::manualyPauseVideo() {
    isCurrentPauseManual_ = true;
    if (player()) player()->pause();
    setManualStoppingTime(manualPauseLessonValue_);
}

void RealtimeLessonsGroupViewController::manualyResumeVideo() {
    isCurrentPauseManual_ = false;
    if (player()) player()->resume();
    // From here on the begin time is set from the whole clip length, not from half of it as at the
    // start of the step.
    setManualPauseBeginTime(static_cast<std::int64_t>(videoLength()));
}

void RealtimeLessonsGroupViewController::dialogsHandlerVideoRate() {
    // Steps with a hold take no tempo: their times come from the clip's own length, and another
    // rate would move the picture away from them.
    if (manualPause_ || !player() || !player()->player()) return;
    float rate;
    // Mode 1 is fast, 2 normal and 3 slow; at 1.3 a clip of 13 seconds is through in 10. Another
    // value leaves the rate as it is. The countdown of the step is not scaled along with it.
    switch (handleTempoMode_) {
        case 1:
            rate = 1.3f;
            break;
        case 2:
            rate = 1.0f;
            break;
        case 3:
            rate = 0.7f;
            break;
        default:
            return;
    }
    player()->player()->setRate(rate);
}

// ---- dialog-handler answers ----

void RealtimeLessonsGroupViewController::dialogsHandlerDisplayTemp() {
    // The handler's tempo wins over the one kept here; without a handler the value kept here
    // stands.
    if (!voiceHandler_) return;
    handleTempoMode_ = voiceHandler_->tempo();
    updateTempoControl();
}

void RealtimeLessonsGroupViewController::dialogsHandlerStopBeforeNextLesson() {
    if (player()) player()->pause();
    releaseTimer();
}

void RealtimeLessonsGroupViewController::dialogsHandlerSwitchToLight() {
    // Must be set before updateInfo, which would otherwise take the mode from the exercise id
    // again. The step then starts over with its full time and the normal tempo, 2.
    manualyChangeCurrentMode_ = true;
    if (voiceHandler_) voiceHandler_->setIsLightMode(true);
    handleIsLightMode_ = true;
    if (voiceHandler_) voiceHandler_->setTempo(2);
    handleTempoMode_ = 2;
    updateTempoControl();
    updateInfo();
}

void RealtimeLessonsGroupViewController::dialogsHandlerSwitchToNormal() {
    manualyChangeCurrentMode_ = true;
    // Stops clip and tick ahead of the switch; updateInfo schedules a new tick.
    dialogsHandlerStopBeforeNextLesson();
    if (voiceHandler_) voiceHandler_->setIsLightMode(false);
    handleIsLightMode_ = false;
    if (voiceHandler_) voiceHandler_->setTempo(2);
    handleTempoMode_ = 2;
    updateTempoControl();
    updateInfo();
}

// Locks the pause button until dialogsHandlerFinishPlaing or the next updateInfo unlocks it, so a
// start needs its matching finish.
void RealtimeLessonsGroupViewController::dialogsHandlerStartPlaying() {
    if (backgroundPause) backgroundPause->setUserInteractionEnabled(false);
}

void RealtimeLessonsGroupViewController::dialogsHandlerFinishPlaing() {
    if (backgroundPause) backgroundPause->setUserInteractionEnabled(true);
}

// ---- picker, overlay and mode choice ----

void RealtimeLessonsGroupViewController::resumeIfPaused() {
    if (isPaused_) dialogsHandlerContinue();
}

// The pointers have to be reset along with removing the views: showNextOverlay does nothing while
// nextOverlay_ is set, and didTempo takes a set tempoPicker_ for an open one.
void RealtimeLessonsGroupViewController::handleStopInfo() {
    if (tempoPicker_) tempoPicker_->removeFromSuperview();
    tempoPicker_.reset();
    if (nextOverlay_) nextOverlay_->removeFromSuperview();
    nextOverlay_.reset();
}

// The index is the tempo mode itself, 1 to 3, and not a row counted from 0. The picker goes and a
// paused workout resumes before the change; a handler then carries out the switch, and without one
// the rate is set directly.
void RealtimeLessonsGroupViewController::changeTempViewDismissedWithIndex(std::int64_t index) {
    if (closed_) return;
    handleStopInfo();
    resumeIfPaused();
    handleTempoMode_ = static_cast<std::int32_t>(index);
    if (voiceHandler_) {
        voiceHandler_->handleSwitchToTemp(handleTempoMode_);
    } else {
        dialogsHandlerDisplayTemp();
        dialogsHandlerVideoRate();
    }
    updateTempoControl();
}

void RealtimeLessonsGroupViewController::changeModeViewDismissedWithIndex(std::uint64_t index) {
    if (closed_) return;
    handleStopInfo();
    resumeIfPaused();
    manualyChangeCurrentMode_ = true;
    // Index 0 is normal and the others are light. Picking the mode already in use restarts
    // nothing.
    const bool light = index != 0;
    if (light && !handleIsLightMode_) {
        if (voiceHandler_) {
            voiceHandler_->handleTempoSwitchToLight();
        } else {
            dialogsHandlerStopBeforeNextLesson();
            dialogsHandlerSwitchToLight();
        }
    } else if (!light && handleIsLightMode_) {
        if (voiceHandler_) {
            voiceHandler_->tempoSwitchToNormal();
        } else {
            dialogsHandlerStopBeforeNextLesson();
            dialogsHandlerSwitchToNormal();
        }
    }
}

// Skips the rest of the step. A handler runs its own next-lesson action; without one the clip and
// tick are stopped here before the step changes.
void RealtimeLessonsGroupViewController::playViewDidNext() {
    if (closed_) return;
    handleStopInfo();
    resumeIfPaused();
    if (voiceHandler_) {
        voiceHandler_->handleVoiceActionNextLesson();
    } else {
        dialogsHandlerStopBeforeNextLesson();
        dialogsHandlerNextLesson();
    }
}

// ---- the handler's controls ----

namespace {
constexpr double kControlMargin = 10;
constexpr double kTempoButtonWidth = 90;
constexpr double kTempoButtonHeight = 30;
constexpr double kRoundTimerSize = 100;
constexpr double kDotsHeight = 50;
constexpr const char* kTempoButtonLabel = "tempo";

// Null for a mode outside 1 to 3, which updateTempoControl shows as an empty title.
const char* tempoKey(std::int32_t tempo) {
    switch (tempo) {
        case 1:
            return ChangeTempoView::kFastKey;
        case 2:
            return ChangeTempoView::kNormKey;
        case 3:
            return ChangeTempoView::kSlowKey;
        default:
            return nullptr;
    }
}
}  // namespace

void RealtimeLessonsGroupViewController::installDialogControls() {
    // tempoButton_ doubles as the mark that the controls are up, so setDialogsHandler and
    // viewDidLoad can both come here without adding them twice.
    if (tempoButton_ || closed_) return;
    const gfx::Rect bounds = view()->bounds();
    // On a view 320 wide the button starts at 320 - 90 - 10 = 220, clear of the round countdown,
    // which ends at 110.
    tempoButton_ = ui::Button::create(ui::Button::Type::Custom,
                                      {bounds.width() - kTempoButtonWidth - kControlMargin,
                                       kControlMargin, kTempoButtonWidth, kTempoButtonHeight});
    tempoButton_->setAccessibilityLabel(kTempoButtonLabel);
    tempoButton_->setBackgroundColor(UIColorCustomColor::topViewColor());
    tempoButton_->setCornerRadius(kTempoButtonHeight / 2);
    tempoButton_->setTitleColor(gfx::Color::white());
    tempoButton_->setAutoresizingMask(ui::Autoresizing::FlexibleLeftMargin);
    tempoButton_->addTarget(shared_from_this(),
                            base::bindWeak(this, &RealtimeLessonsGroupViewController::didTempo),
                            ui::ControlEvent::TouchUpInside);
    view()->addSubview(tempoButton_);
    updateTempoControl();

    roundTimer_ = std::make_shared<RoundTimerView>(
        gfx::Rect{kControlMargin, kControlMargin, kRoundTimerSize, kRoundTimerSize});
    view()->addSubview(roundTimer_);
    updateRoundTimer();
    showNextOverlay();
    bringDialogControlsToFront();
}

// Works with nothing installed too, as null entries are skipped. Resetting tempoButton_ is what
// lets installDialogControls run again.
void RealtimeLessonsGroupViewController::removeDialogControls() {
    handleStopInfo();
    for (const std::shared_ptr<ui::View>& v :
         {std::shared_ptr<ui::View>(tempoButton_), std::shared_ptr<ui::View>(roundTimer_)})
        if (v) v->removeFromSuperview();
    tempoButton_.reset();
    roundTimer_.reset();
}

void RealtimeLessonsGroupViewController::didTempo() {
    if (closed_ || !voiceHandler_) return;
    // A second tap on the button closes the open picker without changing the tempo.
    if (tempoPicker_) {
        tempoPicker_->removeFromSuperview();
        tempoPicker_.reset();
        return;
    }
    tempoPicker_ =
        makeChangeTempoView({}, std::dynamic_pointer_cast<ChangeTempDelegate>(shared_from_this()));
    if (!tempoPicker_) return;
    // The size of its layout file, at the right edge under the tempo button, and under the round
    // countdown where the two would meet.
    const gfx::Rect bounds = view()->bounds();
    gfx::Size size = tempoPicker_->view() ? tempoPicker_->view()->frame().size : gfx::Size{};
    size.width = std::min(size.width, bounds.width() - 2 * kControlMargin);
    const double x = bounds.width() - size.width - kControlMargin;
    double y = kControlMargin * 2 + kTempoButtonHeight;
    // With a picker 200 wide on a view 320 wide, x is 110, which is less than 110 + 10, so y goes
    // from 50 down to 120. On a view 768 wide x is 558 and y stays 50.
    if (roundTimer_ && x < roundTimer_->frame().maxX() + kControlMargin)
        y = std::max(y, roundTimer_->frame().maxY() + kControlMargin);
    tempoPicker_->setFrame({{x, y}, size});
    tempoPicker_->setAutoresizingMask(ui::Autoresizing::FlexibleLeftMargin);
    tempoPicker_->setCurrentMode(handleTempoMode_);
    view()->addSubview(tempoPicker_);
}

void RealtimeLessonsGroupViewController::showNextOverlay() {
    if (nextOverlay_ || closed_ || !isViewLoaded()) return;
    if (currentLessonIndex_ + 1 >= timedLessons_.size()) return;  // nothing follows the last
    nextOverlay_ = makePlayNextRecentView(
        {0, 0, 0, 0}, std::dynamic_pointer_cast<PlayNextRecentViewDelegate>(shared_from_this()),
        true);
    if (!nextOverlay_) return;
    const gfx::Rect bounds = view()->bounds();
    const gfx::Size size = nextOverlay_->frame().size;
    // An overlay of 100 by 40 on a view of 320 by 568 lands at x = 320 - 100 - 10 = 210 and y =
    // 568 - 50 - 40 - 10 = 468, just above the dots.
    nextOverlay_->setFrame({{bounds.width() - size.width - kControlMargin,
                             bounds.height() - kDotsHeight - size.height - kControlMargin},
                            size});
    // Flexible left and top margins hold it in the bottom right corner when the view turns or is
    // resized.
    nextOverlay_->setAutoresizingMask(ui::Autoresizing::FlexibleLeftMargin |
                                      ui::Autoresizing::FlexibleTopMargin);
    view()->addSubview(nextOverlay_);
}

void RealtimeLessonsGroupViewController::updateTempoControl() {
    if (!tempoButton_) return;
    const char* key = tempoKey(handleTempoMode_);
    tempoButton_->setTitle(
        key ? base::text::capitalized(Localization::instance()->stringWithKey(key)) : "");
}

void RealtimeLessonsGroupViewController::updateRoundTimer() {
    if (!roundTimer_ || currentLessonIndex_ >= timedLessons_.size()) return;
    // Gets the time left and the full time of the step, for example 12 and 30, with the time left
    // cut off at 0.
    roundTimer_->updateWithTimerValue(
        std::max<std::int64_t>(timerValue_, 0),
        static_cast<std::int64_t>(timedLessons_[currentLessonIndex_].duration()));
}

void RealtimeLessonsGroupViewController::bringDialogControlsToFront() {
    if (!isViewLoaded()) return;
    // The order sets the stacking: each view goes above the one before, so the picker covers the
    // round countdown and the button, and the next overlay ends on top. Views that are not
    // children of this view are passed over.
    for (const std::shared_ptr<ui::View>& v :
         {std::shared_ptr<ui::View>(roundTimer_), std::shared_ptr<ui::View>(tempoButton_),
          std::shared_ptr<ui::View>(tempoPicker_), std::shared_ptr<ui::View>(nextOverlay_)})
        if (v && v->superview() == view()) view()->bringSubviewToFront(v);
}

// ---- device classes ----

namespace {
// Adds the dots and fills in the first values. It has to run after the group's viewDidLoad,
// because tableLessonCount is only known once buildPageMap has counted the pages.
void styleForDevice(RealtimeLessonsGroupViewController& vc, bool pad) {
    gfx::Rect bounds = vc.view()->frame();
    vc.pageControl =
        std::make_shared<ui::PageControl>(gfx::Rect{0, bounds.height() - 50, bounds.width(), 50});
    // Stays on the bottom edge when the navigation stack shortens the view under its bar.
    vc.pageControl->setAutoresizingMask(ui::Autoresizing::FlexibleTopMargin |
                                        ui::Autoresizing::FlexibleWidth);
    vc.pageControl->setNumberOfPages(static_cast<int>(vc.tableLessonCount()));
    auto image = [pad](const char* name) {
        return pad ? UIImageDesignImage::iPadImageNamed(name)
                   : UIImageDesignImage::iPhoneImageNamed(name);
    };
    vc.pageControl->setDotImages(image("point_grey"), image("point_red"));
    vc.pageControl->setDotSpacing(pad ? 40 : 19);
    vc.pageControl->setUserInteractionEnabled(false);  // the dots only show where the workout is
    vc.view()->addSubview(vc.pageControl);
    vc.updateInfoView();
    // The call in viewDidLoad came before pageControl existed and did nothing, so the first dot is
    // set here.
    vc.updateLeftLessonLabel();
    vc.dialogsHandlerDisplayTemp();
}
}  // namespace

std::shared_ptr<RealtimeLessonsViewController_iPhone> RealtimeLessonsViewController_iPhone::create(
    const std::vector<RealtimeTimedLesson>& lessons) {
    auto vc = std::make_shared<RealtimeLessonsViewController_iPhone>();
    // Runs after make_shared and not in the constructor, because it registers the object as video
    // delegate through sharedFrom, which needs an existing owner.
    vc->initWithLessons(lessons);
    return vc;
}

void RealtimeLessonsViewController_iPhone::initWithLessons(
    const std::vector<RealtimeTimedLesson>& lessons) {
    RealtimeLessonsGroupViewController::initWithLessons(lessons);
    // Comes after the steps are stored: it asks for the view, and viewDidLoad reads the steps.
    setVideoRectToView();
}

void RealtimeLessonsViewController_iPhone::viewDidLoad() {
    RealtimeLessonsGroupViewController::viewDidLoad();
    styleForDevice(*this, false);
}

void RealtimeLessonsViewController_iPhone::presentLessonInfoVC() {
    // A new screen is made for each break, since the player keeps only a weak hold on it and
    // clears that after the dismissal.
    presentPauseScreen(std::make_shared<LessonImageInfoViewController_iPhone>(
        LessonImageInfoViewController_iPhone::kClassName));
}

std::shared_ptr<ReltimeLessonsViewController_iPad> ReltimeLessonsViewController_iPad::create(
    const std::vector<RealtimeTimedLesson>& lessons) {
    auto vc = std::make_shared<ReltimeLessonsViewController_iPad>();
    vc->initWithLessons(lessons);
    return vc;
}

void ReltimeLessonsViewController_iPad::initWithLessons(
    const std::vector<RealtimeTimedLesson>& lessons) {
    RealtimeLessonsGroupViewController::initWithLessons(lessons);
    setVideoRectToView();
}

void ReltimeLessonsViewController_iPad::viewDidLoad() {
    RealtimeLessonsGroupViewController::viewDidLoad();
    // Picks the tablet's dot images and a spacing of 40 instead of 19.
    styleForDevice(*this, true);
}

void ReltimeLessonsViewController_iPad::presentLessonInfoVC() {
    presentPauseScreen(std::make_shared<LessonImageInfoViewController_iPad>(
        LessonImageInfoViewController_iPad::kClassName));
}
