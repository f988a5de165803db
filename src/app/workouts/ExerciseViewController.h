#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/core/FitnessLesson.h"
#include "app/core/TableLesson.h"
#include "app/look/BaseViewController.h"
#include "app/workouts/LessonVideoView.h"
#include "platform/media/AudioPlayer.h"

class CRTextView;
namespace ui {
class Button;
class ImageView;
class Label;
class View;
}  // namespace ui

// What the exercise screen asks of and tells whoever opened it. Both are optional.
class ExerciseViewControllerDelegate {
  public:
    virtual ~ExerciseViewControllerDelegate() = default;
    // The exercise the opener is interested in; null: not answered.
    virtual std::shared_ptr<FitnessLesson> currentFitness() { return nullptr; }
    // The tablet screen's close action. Sent only to a delegate that answers it.
    virtual void exerciseViewViewDidClose() {}
    virtual bool respondsToExerciseViewViewDidClose() const { return true; }
};

// One exercise explained: picture, title, description, its video and its voice recording; for a
// two-sided exercise a switch between the sides. Missing files are fetched before they play.
class ExerciseViewController : public BaseViewController, public media::AudioPlayerDelegate {
  public:
    static constexpr const char* kClassName = "ExerciseViewController";
    static constexpr const char* kScreenName = "exercise";
    static constexpr unsigned kScreenEvent = 18;
    static constexpr unsigned kAudioEvent = 5;
    static constexpr unsigned kCRMExerciseEventId = 308;
    static constexpr const char* kCounterVideosViewed = "viewed_video_count";
    static constexpr const char* kCounterAudiosListened = "listened_audio_count";
    static constexpr const char* kLeftKey = "txt_left";
    static constexpr const char* kRightKey = "txt_right";
    static constexpr const char* kCyclesBackKey = "txt_cyclesBack";
    static constexpr const char* kCyclesForwardKey = "txt_cyclesForward";

    ExerciseViewController(std::string nibName, std::shared_ptr<TableLesson> tableLesson);
    ~ExerciseViewController() override;
    std::string className() const override { return kClassName; }

    std::weak_ptr<ExerciseViewControllerDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<ExerciseViewControllerDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<TableLesson> tableLesson() const { return tableLesson_; }
    const std::vector<FitnessLesson>& fitnessLessons() const { return fitnessLessons_; }
    const FitnessLesson& currentSelectedLesson() const { return currentSelectedLesson_; }
    const std::shared_ptr<media::AudioPlayer>& audioPlayer() const { return audioPlayer_; }

    void bindOutlets(ui::OutletBinder& binder) override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void leftButtonPressed(const std::shared_ptr<ui::Button>& sender) override;

    virtual void updateContentViewFrame() {}
    void updateWithLesson(const FitnessLesson& lesson);
    std::size_t numberOfLessons() const { return fitnessLessons_.size(); }
    // fitnessLessons().size() when the shown exercise is not in the list.
    std::size_t currentSelectedIndex() const;
    bool isLeft() const { return isFitnessLessonLeft(currentSelectedLesson_); }
    static bool isFitnessLessonLeft(const FitnessLesson& lesson);
    FitnessLesson leftFitnessLesson() const;
    FitnessLesson rightFintessLesson() const;

    void didVideo(const std::shared_ptr<ui::View>& sender);
    virtual void showVideo();
    void didSound(const std::shared_ptr<ui::View>& sender);
    void stopPlayers();
    virtual void stopVideo() {}
    void updateWithCurrentFitnessLesson(const FitnessLesson& lesson);
    void didLeft(const std::shared_ptr<ui::View>& sender);
    void didRight(const std::shared_ptr<ui::View>& sender);
    void loadAudio();
    void playAudio();
    void trackAudioListening();

    void audioPlayerDidFinishPlaying(media::AudioPlayer& player, bool successfully) override;

    bool isTracked() const { return isTracked_; }

    // Outlets.
    std::shared_ptr<ui::View> contentView;
    std::shared_ptr<ui::ImageView> imageLesson;
    std::shared_ptr<CRTextView> lessonDescription;
    std::shared_ptr<ui::Button> btnVideo;
    std::shared_ptr<ui::Button> btnSound;
    std::shared_ptr<ui::View> leftRightControls;
    std::shared_ptr<ui::Label> lbLeft;
    std::shared_ptr<ui::Label> lbRight;
    std::shared_ptr<ui::Label> leftCorner;
    std::shared_ptr<ui::Label> rightCorner;

  private:
    // Stops the players and shows the other side of a two-sided exercise when asked for it.
    void switchToSide(bool left);
    void chooseSide(bool left);

    std::shared_ptr<TableLesson> tableLesson_;
    std::vector<FitnessLesson> fitnessLessons_;
    FitnessLesson currentSelectedLesson_;
    std::shared_ptr<media::AudioPlayer> audioPlayer_;
    std::weak_ptr<ExerciseViewControllerDelegate> delegate_;
    bool isTracked_ = false;

  protected:
    // Kept as the opener gave it; the screen does not read it.
    bool isPurchase_ = false;
};

// Pushed on the opener's stack; image buttons; the video on a full-screen video screen.
class ExerciseViewController_iPhone : public ExerciseViewController {
  public:
    static constexpr const char* kClassName = "ExerciseViewController_iPhone";
    // The name takes "_5" on a 568-point phone and on any other idiom, "_4" on other phones.
    static std::shared_ptr<ExerciseViewController_iPhone> create(
        const std::string& nibName, std::shared_ptr<TableLesson> tableLesson,
        bool isPurchase = false);
    ExerciseViewController_iPhone(const std::string& nibName,
                                  std::shared_ptr<TableLesson> tableLesson);
    std::string className() const override { return kClassName; }

    void viewDidLoad() override;
    void updateContentViewFrame() override;
    void showVideo() override;
};

// Shown as a popup; glyph buttons; the video plays inline over the picture.
class ExerciseViewController_iPad : public ExerciseViewController, public LessonVideoViewDelegate {
  public:
    static constexpr const char* kClassName = "ExerciseViewController_iPad";
    static std::shared_ptr<ExerciseViewController_iPad> create(
        const std::string& nibName, std::shared_ptr<TableLesson> tableLesson,
        bool isPurchase = false);
    ExerciseViewController_iPad(const std::string& nibName,
                                std::shared_ptr<TableLesson> tableLesson);
    ~ExerciseViewController_iPad() override;
    std::string className() const override { return kClassName; }

    void bindOutlets(ui::OutletBinder& binder) override;
    void viewDidLoad() override;
    void showVideo() override;
    void stopVideo() override;
    void didCloseView(const std::shared_ptr<ui::View>& sender);

    void lessonViewControllerPlayBegan() override;
    void lessonViewControllerPlayFinished() override;

    std::shared_ptr<LessonVideoView> videoView;
    std::shared_ptr<ui::ImageView> topViewImage;
    std::shared_ptr<ui::Button> topViewButton;
    std::shared_ptr<ui::Label> exeTitleLabel;
    std::shared_ptr<ui::View> videoPositionView;
    std::shared_ptr<ui::Label> lbVerticalCorner;
};
