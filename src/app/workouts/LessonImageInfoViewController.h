#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/core/FitnessLesson.h"
#include "app/core/TableLesson.h"
#include "app/look/BaseViewController.h"
#include "app/workouts/ExerciseViewController.h"
#include "platform/base/Subscription.h"

namespace media {
class AudioPlayer;
}
namespace ui {
class Button;
class ImageView;
class Label;
}  // namespace ui

// What the pause screen asks of the player and tells it.
class LessonImageInfoDelegate {
  public:
    virtual ~LessonImageInfoDelegate() = default;
    virtual FitnessLesson lessonInfoCurrentFitness() = 0;
    virtual TableLesson lessonInfoCurrentTableLesson() = 0;
    // 0: the first step of the workout.
    virtual std::uint64_t lessonInfoCurrentIndex() = 0;
    virtual void lessonInfoDidClose() = 0;
    virtual void lessonInfoBackButtonPressed() = 0;
};

// The ten-second break before an exercise: its name and picture, a clock with three beeps and a
// whistle, then the screen is handed back to the player (also on a tap anywhere). Its info
// action opens the exercise screen for the coming exercise; the count holds meanwhile.
class LessonImageInfoViewController : public BaseViewController,
                                      public ExerciseViewControllerDelegate {
  public:
    static constexpr const char* kClassName = "LessonImageInfoViewController";
    static constexpr const char* kPrepareKey = "txt_prepare";
    static constexpr const char* kRestKey = "txt_rest";
    static constexpr const char* kNextExerciseKey = "txt_nextExercise";
    static constexpr const char* kWhistleResource = "svist.mp3";
    static constexpr std::uint64_t kPauseSeconds = 10;

    explicit LessonImageInfoViewController(std::string nibName);
    ~LessonImageInfoViewController() override;
    std::string className() const override { return kClassName; }

    std::weak_ptr<LessonImageInfoDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<LessonImageInfoDelegate> d) { delegate_ = std::move(d); }

    void bindOutlets(ui::OutletBinder& binder) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void leftButtonPressed(const std::shared_ptr<ui::Button>& sender) override;

    void timerTick();
    void playSvist();
    // The coming exercise, for the exercise screen opened from here; null when there is none.
    std::shared_ptr<FitnessLesson> currentFitness() override;
    // Only the tablet's popup closes through its close action.
    bool respondsToExerciseViewViewDidClose() const override { return false; }
    void timerStart();
    void timerRelease();
    void didClose();
    void goToTableLesson() {}
    virtual void didInfo(const std::shared_ptr<ui::View>& /*sender*/) {}

    std::uint64_t timerValue() const { return timerValue_; }
    bool isCounting() const { return static_cast<bool>(timer_); }

    std::shared_ptr<ui::ImageView> lessonImage;
    std::shared_ptr<ui::Label> lbTimer;
    std::shared_ptr<ui::Button> lbLessonTitle;
    std::shared_ptr<ui::Label> lbNext;

  protected:
    // The hand-back or the back action has happened: nothing more is sent to the player.
    bool isFinished() const { return finished_; }

  private:
    std::weak_ptr<LessonImageInfoDelegate> delegate_;
    std::shared_ptr<media::AudioPlayer> player_;
    base::Subscription timer_;
    std::uint64_t timerValue_ = kPauseSeconds;
    bool finished_ = false;
};

class LessonImageInfoViewController_iPhone : public LessonImageInfoViewController {
  public:
    static constexpr const char* kClassName = "LessonImageInfoViewController_iPhone";
    // Adds "_5" on a 568-point phone and on any other idiom, "_4" on other phones.
    // A long exercise name shrinks down to this size to show whole.
    static constexpr double kMinimumTitleSize = 14;

    explicit LessonImageInfoViewController_iPhone(const std::string& nibName = kClassName);
    std::string className() const override { return kClassName; }
    void viewDidLoad() override;
    // Pushes the exercise screen on this screen's stack; leaving and coming back stops and
    // restarts the count.
    void didInfo(const std::shared_ptr<ui::View>& sender) override;

  private:
    void fitLessonTitle();
};

class LessonImageInfoViewController_iPad : public LessonImageInfoViewController {
  public:
    static constexpr const char* kClassName = "LessonImageInfoViewController_iPad";
    explicit LessonImageInfoViewController_iPad(const std::string& nibName = kClassName)
        : LessonImageInfoViewController(nibName) {}
    std::string className() const override { return kClassName; }

    void bindOutlets(ui::OutletBinder& binder) override;
    void viewDidLoad() override;
    // Wider than tall, the picture shortens so that the count keeps on the screen below it.
    void viewWillLayoutSubviews() override;
    // Holds the count and shows the exercise screen as a popup over this one.
    void didInfo(const std::shared_ptr<ui::View>& sender) override;
    // The popup's close action: the count goes on, then the popup goes.
    void exerciseViewViewDidClose() override;
    bool respondsToExerciseViewViewDidClose() const override { return true; }

    // The exercise screen last opened from the info button; kept after it closes.
    std::shared_ptr<ExerciseViewController_iPad> vc;
    std::shared_ptr<ui::Button> btnInfo;
    std::shared_ptr<ui::Label> labelLessonTitle;

  private:
    std::optional<double> uprightPictureHeight_;
};
