#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/RealtimeLessonsGroup.h"
#include "app/core/RealtimeTimedLesson.h"
#include "app/workouts/BaseVideoViewController.h"
#include "app/workouts/LessonImageInfoViewController.h"
#include "app/workouts/dialogs/ChangeTempoView.h"
#include "app/workouts/dialogs/DialogsHandler.h"
#include "app/workouts/dialogs/PlayNextRecentView.h"
#include "platform/base/Error.h"
#include "platform/base/Subscription.h"

namespace ui {
class Button;
class Label;
class PageControl;
}  // namespace ui
class RoundTimerView;

// Told how a workout ended: 0 when every step ran out, 1 when the user left early.
class RealtimeLessonsViewControllerDelegate {
  public:
    virtual ~RealtimeLessonsViewControllerDelegate() = default;
    virtual void onEndedWorkout(const RealtimeLessonsGroup& workout, std::int32_t state) = 0;
};

// The workout player: plays the steps in order, each with its exercise video looping and a
// one-second countdown with cues, and a pause screen before every new exercise page. With a
// dialog handler it asks its timed questions, waits at the end of each exercise for the next
// or repeat answer, and shows a tempo control with its picker, the next overlay and a round
// countdown.
class RealtimeLessonsGroupViewController : public BaseVideoViewController,
                                           public BaseVideoControllerProtocol,
                                           public LessonImageInfoDelegate,
                                           public DialogsHandlerDelegate,
                                           public ChangeTempDelegate,
                                           public PlayNextRecentViewDelegate {
  public:
    static constexpr const char* kClassName = "RealtimeLessonsGroupViewController";
    static constexpr const char* kShowRatingAlertNotification = "handleShowRatingAlert";
    static constexpr const char* kWhistleResource = "smallSvist.m4a";
    static constexpr const char* kErrorDomain = "RealtimeLessonsGroupViewController";
    enum ErrorCode : std::int64_t { kNoStepsError = 1, kMissingExerciseError = 2 };
    static constexpr const char* kRefusalTitleKey = "txt_workout_cannot_start";
    static constexpr const char* kNoStepsMessageKey = "txt_workout_no_exercises";
    static constexpr const char* kMissingExerciseMessageKey = "txt_workout_missing_exercise";

    // The device's player (phone or tablet class) for the steps, or why they cannot be played:
    // no steps, or a step whose exercise or video record is missing.
    static base::Result<std::shared_ptr<RealtimeLessonsGroupViewController>> playerForDevice(
        const std::vector<RealtimeTimedLesson>& lessons);
    static base::Status validateLessons(const std::vector<RealtimeTimedLesson>& lessons);
    // The alert that refuses a workout that cannot be played.
    static void showRefusal(const base::Error& error);

    explicit RealtimeLessonsGroupViewController(const std::string& layoutName);
    ~RealtimeLessonsGroupViewController() override;
    std::string className() const override { return kClassName; }

    // Creation; `lessons` must pass validateLessons.
    virtual void initWithLessons(const std::vector<RealtimeTimedLesson>& lessons);

    void setTempo(std::int32_t tempo);
    std::int32_t tempo() const { return handleTempoMode_; }
    void setChangeLightMode(bool on);
    void setUseCurrentLessonMode(bool on) { useCurrentMode_ = on; }
    void setDelegate(std::shared_ptr<RealtimeLessonsViewControllerDelegate> d) {
        delegate_ = std::move(d);
    }
    const std::shared_ptr<RealtimeLessonsViewControllerDelegate>& delegate() const {
        return delegate_;
    }
    void setCurrentRealtimeLessonsGroup(RealtimeLessonsGroup g) {
        currentRealtimeLessonsGroup_ = std::move(g);
    }
    const RealtimeLessonsGroup& currentRealtimeLessonsGroup() const {
        return currentRealtimeLessonsGroup_;
    }
    // The timed questions: the player becomes the handler's delegate and passes it its tempo
    // and flags. Set it before the player is shown; the player ends it when it leaves.
    void setDialogsHandler(std::shared_ptr<DialogsHandler> handler);
    const std::shared_ptr<DialogsHandler>& dialogsHandler() const { return voiceHandler_; }

    // Life cycle.
    void bindOutlets(ui::OutletBinder& binder) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    // Wider than tall, the video keeps above the time left; upright both are as they were.
    void viewWillLayoutSubviews() override;
    bool shouldAutorotate() const override { return true; }
    unsigned supportedInterfaceOrientations() const override;
    bool shouldAutorotateToInterfaceOrientation(unsigned) const override { return true; }

    // The tick and the steps.
    void onTimer();
    void updateInfoView();
    void updateLeftLessonLabel();
    void updateInfo();
    static bool isLessonHaveRightLeft(const RealtimeTimedLesson& step);
    static bool isLeft(const RealtimeTimedLesson& step);
    static bool isRight(const RealtimeTimedLesson& step);
    static std::string exerciseId(const RealtimeTimedLesson& step);
    void showImagePauseBeforeStartLesson();
    virtual void presentLessonInfoVC() {}
    void imagePauseDidStop();
    void pause() override;      // stops the tick only
    void continue_() override;  // starts a new tick (stopping a running one first)
    void releaseTimer();
    void didPause();
    void onPause();
    void leftButtonPressed(const std::shared_ptr<ui::Button>& sender) override;
    void onBack();
    void closeScreen();

    // Holds and rate.
    void checkLessonForManualPause();
    void setManualPauseBeginTime(std::int64_t x) { manualPauseBeginTime_ = timerValue_ - x; }
    void setManualStoppingTime(std::int64_t x) {
        manualPauseStoppingTime_ = manualPauseBeginTime_ - x;
    }
    void manualyPauseVideo();
    void manualyResumeVideo();
    float videoLength() const;

    // BaseVideoControllerProtocol
    void baseViewControllerPlayBegan(BaseVideoViewController& controller) override;
    void baseViewControllerPlayItemBegin(BaseVideoViewController& controller) override;
    void baseViewControllerPlayFailed(BaseVideoViewController& controller,
                                      const base::Error& error) override;

    // LessonImageInfoDelegate
    FitnessLesson lessonInfoCurrentFitness() override;
    TableLesson lessonInfoCurrentTableLesson() override;
    std::uint64_t lessonInfoCurrentIndex() override { return currentLessonIndex_; }
    void lessonInfoDidClose() override;
    void lessonInfoBackButtonPressed() override;

    // DialogsHandlerDelegate
    void dialogsHandlerDisplayTemp() override;
    void dialogsHandlerStopBeforeNextLesson() override;
    void dialogsHandlerRepeatLesson() override { updateInfo(); }
    void dialogsVoiceCommandPause() override { onPause(); }
    void dialogsVoiceCommandContinue() override { onPause(); }
    void dialogsHandlerSwitchToLight() override;
    void dialogsHandlerSwitchToNormal() override;
    void dialogsHandlerStartPlaying() override;
    void dialogsHandlerFinishPlaing() override;
    void dialogsHandlerSetHandleTemp(std::int32_t tempo) override { handleTempoMode_ = tempo; }
    void dialogsHandlerSetHandleIsLight(bool light) override { handleIsLightMode_ = light; }
    void dialogsHandlerSetUseCurretntMode() override { setUseCurrentLessonMode(false); }
    void dialogsHandlerNextLesson() override;
    void dialogsHandlerPreviousLesson() override {}  // the player has no way back
    void dialogsHandlerPause() override;
    void dialogsHandlerContinue() override;
    void dialogsHandlerVideoRate() override;
    void modeWasChange() { handleTempoMode_ = 2; }

    // ChangeTempDelegate, PlayNextRecentViewDelegate, and the mode choice.
    void changeTempViewDismissedWithIndex(std::int64_t index) override;
    void changeModeViewDismissedWithIndex(std::uint64_t index);
    void playViewDidNext() override;
    void playViewDidPrevious() override {}
    // Closes the tempo picker or the next overlay that shows.
    void handleStopInfo();
    // Opens the tempo picker marked with the tempo, or closes it when it shows.
    void didTempo();

    // State, for the screens above and for tests.
    std::int64_t timerValue() const { return timerValue_; }
    std::uint64_t currentLessonIndex() const { return currentLessonIndex_; }
    const std::vector<RealtimeTimedLesson>& timedLessons() const { return timedLessons_; }
    std::uint64_t tableLessonCount() const { return tableLessonCount_; }
    const std::map<std::uint64_t, std::uint64_t>& lessonIndexDictionary() const {
        return lessonIndexDictionary_;
    }
    std::uint64_t totalLessonsTime() const { return totalLessonsTime_; }
    bool isPaused() const { return isPaused_; }
    bool isWorkoutDone() const { return isWorkoutDone_; }
    bool isTicking() const { return static_cast<bool>(timer_); }
    bool manualPause() const { return manualPause_; }
    bool isCurrentPauseManual() const { return isCurrentPauseManual_; }
    bool manualOffDialogs() const { return manualOffDialogs_; }
    std::int64_t manualPauseBeginTime() const { return manualPauseBeginTime_; }
    std::int64_t manualPauseStoppingTime() const { return manualPauseStoppingTime_; }
    std::int64_t manualPauseLessonValue() const { return manualPauseLessonValue_; }
    // With a handler: the tempo control, the picker and the next overlay while they show, and
    // the round countdown.
    const std::shared_ptr<ui::Button>& tempoButton() const { return tempoButton_; }
    std::shared_ptr<ChangeTempoView> tempoPicker() const { return tempoPicker_; }
    std::shared_ptr<PlayNextRecentView> nextOverlay() const { return nextOverlay_; }
    const std::shared_ptr<RoundTimerView>& roundTimer() const { return roundTimer_; }
    // The pause screen on show, if any.
    std::shared_ptr<LessonImageInfoViewController> lessonInfoViewController() const {
        return lessonInfo_.lock();
    }

    std::shared_ptr<ui::Label> lessonLesftLabel;
    std::shared_ptr<ui::Label> timeLeftLable;
    std::shared_ptr<ui::Button> backgroundPause;
    std::shared_ptr<ui::PageControl> pageControl;

  protected:
    // The device class presents the pause screen and records it here.
    void presentPauseScreen(std::shared_ptr<LessonImageInfoViewController> pauseScreen);
    // The video fills the view, and keeps filling it when the navigation stack shortens the view
    // under its bar.
    void setVideoRectToView();

  private:
    // The user's pause, shown by the pause button (selected while paused).
    void setPaused(bool paused);
    // Where the video and the time were before the device turned on its side.
    struct Upright {
        gfx::Rect videoRect;
        double timeY = 0;
    };
    static constexpr double kTimeAboveDots = 6;
    std::optional<Upright> upright_;
    bool videoFillsView_ = false;
    void scheduleTick();
    void buildPageMap();
    std::uint64_t pageOf(std::uint64_t position) const;
    void leave();
    void handleFirstWorkout();
    std::string currentVideoPath() const;
    void resumeIfPaused();
    void installDialogControls();
    void removeDialogControls();
    void showNextOverlay();
    void updateTempoControl();
    void updateRoundTimer();
    void bringDialogControlsToFront();

    std::shared_ptr<DialogsHandler> voiceHandler_;
    std::shared_ptr<ui::Button> tempoButton_;
    std::shared_ptr<ChangeTempoView> tempoPicker_;
    std::shared_ptr<PlayNextRecentView> nextOverlay_;
    std::shared_ptr<RoundTimerView> roundTimer_;
    std::vector<RealtimeTimedLesson> timedLessons_;
    std::optional<RealtimeTimedLesson> currentlesson_;
    std::uint64_t currentLessonIndex_ = 0;
    std::int32_t handleTempoMode_ = 2;
    bool handleIsLightMode_ = false;
    base::Subscription timer_;
    std::int64_t timerValue_ = 0;
    bool useCurrentMode_ = false, manualyChangeCurrentMode_ = false, changeLightMode_ = false;
    bool isPaused_ = false;
    bool manualPause_ = false, isCurrentPauseManual_ = false, manualOffDialogs_ = false;
    std::int64_t manualPauseBeginTime_ = 0, manualPauseStoppingTime_ = 0,
                 manualPauseLessonValue_ = 0;
    bool isWorkoutDone_ = false;
    bool showInfo_ = false;
    bool closed_ = false;
    std::uint64_t tableLessonCount_ = 0;
    std::map<std::uint64_t, std::uint64_t> lessonIndexDictionary_;
    std::shared_ptr<media::AudioPlayer> audioPlayer_;
    std::uint64_t totalLessonsTime_ = 0;
    std::shared_ptr<RealtimeLessonsViewControllerDelegate> delegate_;
    RealtimeLessonsGroup currentRealtimeLessonsGroup_;
    std::weak_ptr<LessonImageInfoViewController> lessonInfo_;
    bool lessonInfoClosing_ = false;
};

class RealtimeLessonsViewController_iPhone : public RealtimeLessonsGroupViewController {
  public:
    static constexpr const char* kClassName = "RealtimeLessonsViewController_iPhone";
    RealtimeLessonsViewController_iPhone() : RealtimeLessonsGroupViewController(kClassName) {}
    static std::shared_ptr<RealtimeLessonsViewController_iPhone> create(
        const std::vector<RealtimeTimedLesson>& lessons);
    std::string className() const override { return kClassName; }
    void initWithLessons(const std::vector<RealtimeTimedLesson>& lessons) override;
    void viewDidLoad() override;
    void presentLessonInfoVC() override;
};

class ReltimeLessonsViewController_iPad : public RealtimeLessonsGroupViewController {
  public:
    static constexpr const char* kClassName = "ReltimeLessonsViewController_iPad";
    ReltimeLessonsViewController_iPad() : RealtimeLessonsGroupViewController(kClassName) {}
    static std::shared_ptr<ReltimeLessonsViewController_iPad> create(
        const std::vector<RealtimeTimedLesson>& lessons);
    std::string className() const override { return kClassName; }
    void initWithLessons(const std::vector<RealtimeTimedLesson>& lessons) override;
    void viewDidLoad() override;
    void presentLessonInfoVC() override;
};
