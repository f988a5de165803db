/*
 * Adds title bar, borders and larger description text to the inherited exercise screen. Each
 * override runs the base version first, because the views and the lesson it uses belong to the
 * base. The video view is detached both on going back and on destruction, and sound is stopped
 * when the screen is about to disappear.
 */
#include "app/builder/readyworkout/WorkoutExerciseViewController_iPad.h"

#include "app/builder/BuilderFont.h"
#include "app/look/CRTextView.h"
#include "app/look/UIColorCustomColor.h"
#include "app/look/UIFontMyFont.h"
#include "app/workouts/LessonVideoView.h"
#include "platform/base/Text.h"
#include "platform/media/AudioPlayer.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

std::shared_ptr<WorkoutExerciseViewController_iPad> WorkoutExerciseViewController_iPad::create(
    const std::string& nibName, std::shared_ptr<TableLesson> tableLesson) {
    return std::make_shared<WorkoutExerciseViewController_iPad>(nibName, std::move(tableLesson));
}

WorkoutExerciseViewController_iPad::~WorkoutExerciseViewController_iPad() {
    // The parent view holds its own reference to the video view, so releasing ours would not take
    // it off the screen.
    if (videoView) videoView->removeFromSuperview();
}

void WorkoutExerciseViewController_iPad::bindOutlets(ui::OutletBinder& b) {
    ExerciseViewController_iPad::bindOutlets(b);
    b.outlet("lbTitle", lbTitle_);
    b.outlet("lbTopFon", lbTopFon_);
    b.outlet("horizontalBorderLine", horizontalBorderLine_);
    b.outlet("verticalBorderLine", verticalBorderLine_);
    b.action("didBack", this, &WorkoutExerciseViewController_iPad::didBack);
}

void WorkoutExerciseViewController_iPad::viewDidLoad() {
    ExerciseViewController_iPad::viewDidLoad();
    // The title stands for the whole layout here: the bar and both border labels are used below
    // without checks of their own.
    if (!lbTitle_) return;  // the layout failed to load
    const gfx::Color border = UIColorCustomColor::colorWithHex(kBorderColor);
    lbTitle_->setText(
        base::text::capitalized(tableLesson() ? tableLesson()->lessonTitle() : std::string()));
    lbTitle_->setFont(builderFont(UIFontMyFont::HelveticaNeueMedium(23), 23));
    lbTitle_->setTextColor(gfx::Color::white());
    lbTitle_->setTextAlignment(gfx::TextAlignment::Center);
    // A longer language's name of the exercise shrinks to the line rather than being cut.
    lbTitle_->setAdjustsFontSizeToFitWidth(true);
    lbTopFon_->setBackgroundColor(UIColorCustomColor::myGreenColor());
    lbTopFon_->setText("");
    // At scale 2, half a point is one physical pixel; other scales get a full point.
    const double hairline = ui::Device::current().scale() == 2 ? 0.5 : 1;
    horizontalBorderLine_->setBackgroundColor(border);
    if (contentView && imageLesson) {
        // The line starts at the picture's bottom edge, so a picture at y 60 that is 300 high puts
        // it at 360.
        auto line = std::make_shared<ui::Label>(
            gfx::Rect{0, imageLesson->frame().maxY(), view()->bounds().width(), hairline});
        line->setBackgroundColor(border);
        contentView->addSubview(line);
    }
    verticalBorderLine_->setBackgroundColor(border);
    if (lessonDescription)
        lessonDescription->setFont(builderFont(UIFontMyFont::HelveticaNeueLight(18), 18));
}

void WorkoutExerciseViewController_iPad::viewWillDisappear(bool animated) {
    ExerciseViewController_iPad::viewWillDisappear(animated);
    if (audioPlayer() && audioPlayer()->isPlaying()) audioPlayer()->stop();
}

void WorkoutExerciseViewController_iPad::didBack() {
    if (videoView) videoView->removeFromSuperview();
}
