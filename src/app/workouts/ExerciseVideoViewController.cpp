/*
 * Plays one lesson's video on a screen of its own and pops that screen when playback ends, fails
 * or the left button is pressed. initWithLesson builds the screen ready to push and makes it its
 * own video delegate, so playback events return to the same object.
 */
#include "app/workouts/ExerciseVideoViewController.h"

#include "app/core/FitnessLesson.h"
#include "platform/base/Log.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"

ExerciseVideoViewController::ExerciseVideoViewController() : BaseVideoViewController(kClassName) {}

std::shared_ptr<ExerciseVideoViewController> ExerciseVideoViewController::initWithLesson(
    const FitnessLesson& lesson) {
    auto vc = std::make_shared<ExerciseVideoViewController>();
    vc->initWithVideoName(lesson.videoPath(), false);
    vc->lessonTitle_ = lesson.title();
    vc->setVideoDelegate(std::static_pointer_cast<BaseVideoControllerProtocol>(vc));
    // Asking for the view can load it and run viewDidLoad, which reads lessonTitle_; the title is
    // therefore set above.
    gfx::Rect bounds = vc->view()->frame();
    vc->setVideoRect({0, 0, bounds.width(), bounds.height()});
    LOG_INFO("exercise video: {}", vc->lessonTitle_);
    return vc;
}

void ExerciseVideoViewController::viewDidLoad() {
    setTitle(lessonTitle_);
    BaseVideoViewController::viewDidLoad();
}

void ExerciseVideoViewController::close() {
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void ExerciseVideoViewController::leftButtonPressed(const std::shared_ptr<ui::Button>&) {
    // The player is let go before the pop, so the video does not play on while the screen slides
    // away.
    pause();
    releasePlayer();
    close();
}

void ExerciseVideoViewController::baseViewControllerPlayBegan(BaseVideoViewController&) {
    continue_();
}

void ExerciseVideoViewController::baseViewControllerPlayFinished(BaseVideoViewController&) {
    close();
}

void ExerciseVideoViewController::baseViewControllerPlayFailed(BaseVideoViewController&,
                                                               const base::Error& error) {
    // Nothing to watch: go back as if the video had ended.
    LOG_WARNING("exercise video of {} cannot be played: {}", lessonTitle_, error.description());
    close();
}
