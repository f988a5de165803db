/*
 * Declares a video screen that also implements the delegate protocol of its base, so the end or
 * failure of playback reaches the object that can pop itself.
 */
#pragma once

#include <memory>
#include <string>

#include "app/workouts/BaseVideoViewController.h"

class FitnessLesson;

// One exercise's video full screen, played once; the screen pops itself at the end.
class ExerciseVideoViewController : public BaseVideoViewController,
                                    public BaseVideoControllerProtocol {
  public:
    static constexpr const char* kClassName = "ExerciseVideoViewController";

    ExerciseVideoViewController();
    // Use this to open the screen: the constructor alone sets no video, title or delegate.
    static std::shared_ptr<ExerciseVideoViewController> initWithLesson(const FitnessLesson& lesson);
    std::string className() const override { return kClassName; }

    const std::string& lessonTitle() const { return lessonTitle_; }
    // The title bar takes this text in viewDidLoad; a later change shows in lessonTitle() but is
    // not copied to the bar here.
    void setLessonTitle(std::string title) { lessonTitle_ = std::move(title); }

    void viewDidLoad() override;
    void leftButtonPressed(const std::shared_ptr<ui::Button>& sender) override;

    void baseViewControllerPlayBegan(BaseVideoViewController& controller) override;
    void baseViewControllerPlayFinished(BaseVideoViewController& controller) override;
    void baseViewControllerPlayFailed(BaseVideoViewController& controller,
                                      const base::Error& error) override;

  private:
    void close();
    std::string lessonTitle_;
};
