/*
 * Drives a screen that shows one lesson at a time and plays its voice recording and its video. The
 * base class keeps the table's lessons, the shown lesson and the audio player; the phone and
 * tablet classes override showVideo to present the video in their own way. A tap on video or sound
 * first looks for the file on disk and, if it is missing, asks DownloadFileManager for it and goes
 * on in the callback. Changing sides, leaving by the screen's buttons and the end of the recording
 * go through stopPlayers, which ends audio and inline video together.
 */
#include "app/workouts/ExerciseViewController.h"

#include "app/core/CRFileUtils.h"
#include "app/core/DXEventTracker.h"
#include "app/core/DXQVCManager.h"
#include "app/core/Localization.h"
#include "app/look/CRTextView.h"
#include "app/look/UIColorCustomColor.h"
#include "app/look/UIImageDesignImage.h"
#include "app/workouts/DownloadFileManager.h"
#include "app/workouts/ExerciseVideoViewController.h"
#include "platform/base/Log.h"
#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"

namespace {

// Changes every occurrence: "x1a" with 'a' to 'b' gives "x1b". A string without the letter comes
// back unchanged.
std::string replaced(std::string s, char from, char to) {
    for (char& c : s)
        if (c == from) c = to;
    return s;
}

std::string capitalizedText(const char* key) {
    return base::text::capitalized(Localization::instance()->stringWithKey(key));
}

void trackExerciseEvent(const char* category, const std::string& action) {
    DXQVCManager::defaultManager();  // the application's manager, where the counters go too
    DXQVCManager::trackEvent("exercise", ExerciseViewController::kCRMExerciseEventId, category,
                             action, std::nullopt, std::nullopt);
}

}  // namespace

ExerciseViewController::ExerciseViewController(std::string nibName,
                                               std::shared_ptr<TableLesson> tableLesson)
    : BaseViewController(std::move(nibName)), tableLesson_(std::move(tableLesson)) {
    // Done in the constructor, ahead of the view load that connects lessonDescription, which is a
    // CRTextView.
    CRTextView::registerClass();
    // A null table, or one that tests false, leaves the list empty; viewDidLoad then logs a
    // warning and shows no lesson.
    if (tableLesson_ && *tableLesson_)
        fitnessLessons_ = tableLesson_->fitnessLessonsInTableLesson();
}

// Only the audio is stopped here. A call to the virtual stopVideo from this destructor would reach
// the empty base version, so the tablet class stops its video in its own destructor.
ExerciseViewController::~ExerciseViewController() {
    if (audioPlayer_) audioPlayer_->stop();
}

void ExerciseViewController::bindOutlets(ui::OutletBinder& b) {
    b.outlet("contentView", contentView);
    b.outlet("imageLesson", imageLesson);
    b.outlet("lessonDescription", lessonDescription);
    b.outlet("btnVideo", btnVideo);
    b.outlet("btnSound", btnSound);
    b.outlet("leftRightControls", leftRightControls);
    b.outlet("lbLeft", lbLeft);
    b.outlet("lbRight", lbRight);
    b.outlet("leftCorner", leftCorner);
    b.outlet("rightCorner", rightCorner);
    b.action("didVideo", this, &ExerciseViewController::didVideo);
    b.action("didSound", this, &ExerciseViewController::didSound);
    b.action("didLeft", this, &ExerciseViewController::didLeft);
    b.action("didRight", this, &ExerciseViewController::didRight);
}

void ExerciseViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    if (fitnessLessons_.empty()) {
        LOG_WARNING("exercise screen: table '{}' lists no known exercise",
                    tableLesson_ ? tableLesson_->lessonId() : std::string());
    } else {
        updateWithLesson(fitnessLessons_.front());
    }
    // Read after the first lesson is set, because the side is derived from the shown lesson's id.
    bool left = isLeft();

    // With fewer than two lessons there is no side to switch to, so the switch is hidden and the
    // subclass may move its views into the space.
    if (fitnessLessons_.size() < 2) {
        if (leftRightControls) leftRightControls->setHidden(true);
        updateContentViewFrame();
    } else {
        // The corner labels serve as plain colour markers, which chooseSide paints, so they carry
        // no text.
        if (leftCorner) leftCorner->setText("");
        if (rightCorner) rightCorner->setText("");
        for (const auto& [label, key] :
             {std::pair{lbLeft, kLeftKey}, std::pair{lbRight, kRightKey}}) {
            if (label) label->setText(capitalizedText(key));
        }
        chooseSide(left);
        std::string tableId = tableLesson_ ? tableLesson_->lessonId() : std::string();
        // The two sides of these tables are directions of movement, not left and right. This must
        // come after the loop above, which would overwrite the texts.
        if (tableId == "n4" || tableId == "n4l") {
            if (lbLeft) lbLeft->setText(capitalizedText(kCyclesBackKey));
            if (lbRight) lbRight->setText(capitalizedText(kCyclesForwardKey));
        }
        // The delegate's wish comes after the first chooseSide call, because a switch marks the
        // sides anew and has to win.
        if (auto d = delegate_.lock()) {
            if (auto wanted = d->currentFitness(); wanted && *wanted)
                updateWithCurrentFitnessLesson(*wanted);
        }
    }

    if (btnVideo) view()->bringSubviewToFront(btnVideo);
    trackExerciseEvent("viewed", tableLesson_ ? tableLesson_->lessonTitle() : std::string());
}

void ExerciseViewController::viewDidAppear(bool animated) {
    BaseViewController::viewDidAppear(animated);
    // The screen can appear more than once, for example when the phone's video screen is popped
    // off it. It is tracked once per object.
    if (isTracked_) return;
    DXEventTracker::trackScreen(kScreenName);
    DXEventTracker::trackAction(
        kScreenEvent, tableLesson_ ? tableLesson_->lessonId() : std::string(), std::nullopt);
    isTracked_ = true;
}

void ExerciseViewController::leftButtonPressed(const std::shared_ptr<ui::Button>&) {
    stopPlayers();
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

// Neither stops the players nor marks the side, so switchToSide calls it between stopPlayers and
// chooseSide. A lesson that tests false clears the picture.
void ExerciseViewController::updateWithLesson(const FitnessLesson& lesson) {
    currentSelectedLesson_ = lesson;
    if (imageLesson)
        imageLesson->setImage(lesson ? gfx::Image::fromFile(lesson.imagePath()) : nullptr);
    if (lessonDescription) lessonDescription->setText(lesson.descriptionText());
    setTitle(lesson.title());
}

std::size_t ExerciseViewController::currentSelectedIndex() const {
    for (std::size_t i = 0; i < fitnessLessons_.size(); ++i)
        if (fitnessLessons_[i] == currentSelectedLesson_) return i;
    return fitnessLessons_.size();
}

// The side is read from the id alone: any lower-case 'a' means right, everything else left. So
// "x1a" is right, while "x1b" and "x1" are left.
bool ExerciseViewController::isFitnessLessonLeft(const FitnessLesson& lesson) {
    return lesson.lessonId().find('a') == std::string::npos;
}

// The partner is found by swapping the letter: with "x1a" shown, "x1b" is looked up. The result
// can test false when there is no such lesson, so callers check it before showing it.
FitnessLesson ExerciseViewController::leftFitnessLesson() const {
    return FitnessLesson::fitnessLessonById(replaced(currentSelectedLesson_.lessonId(), 'a', 'b'));
}

FitnessLesson ExerciseViewController::rightFintessLesson() const {
    return FitnessLesson::fitnessLessonById(replaced(currentSelectedLesson_.lessonId(), 'b', 'a'));
}

void ExerciseViewController::didVideo(const std::shared_ptr<ui::View>&) {
    if (CRFileUtils::fileExistsAtPath(currentSelectedLesson_.videoPath())) {
        showVideo();
        return;
    }
    // The callback is bound weakly because a download can outlast the screen; if the screen is
    // gone, nothing is shown. A failure is only logged and leaves the screen as it was.
    DownloadFileManager::sharedManager()->downloadVideoForFitnessLesson(
        currentSelectedLesson_,
        base::bindWeak(this,
                       [](ExerciseViewController& self) {
                           // The voice may have been started while the video was being fetched; it
                           // is stopped so the two do not sound together.
                           if (self.audioPlayer_ && self.audioPlayer_->isPlaying()) {
                               self.audioPlayer_->stop();
                               self.audioPlayer_.reset();
                               if (self.btnSound) self.btnSound->setSelected(false);
                           }
                           self.showVideo();
                       }),
        [] { LOG_INFO("exercise video download failed"); });
}

// The shared part only counts and tracks the view. Overrides call it first and then put the video
// on screen.
void ExerciseViewController::showVideo() {
    DXQVCManager::defaultManager()->increaseDoubleCounter(kCounterVideosViewed);
    trackExerciseEvent("view video", tableLesson_ ? tableLesson_->lessonTitle() : std::string());
}

// Works as a three-way switch. With no player it loads the recording, with a playing one it
// pauses, and with a paused one it plays again. The paused player is kept, so the file is not
// loaded anew. Starting and resuming count as listening, pausing does not.
void ExerciseViewController::didSound(const std::shared_ptr<ui::View>&) {
    if (audioPlayer_) {
        if (audioPlayer_->isPlaying()) {
            audioPlayer_->pause();
            if (btnSound) btnSound->setSelected(false);
        } else {
            playAudio();
            trackAudioListening();
        }
        return;
    }
    loadAudio();
    trackAudioListening();
}

// May be called with nothing playing. Dropping the player, not just stopping it, makes the next
// sound tap load the recording of the lesson then shown. stopVideo is virtual: it does nothing in
// the base class and removes the inline video on the tablet.
void ExerciseViewController::stopPlayers() {
    if (audioPlayer_) audioPlayer_->stop();
    audioPlayer_.reset();
    if (btnSound) btnSound->setSelected(false);
    stopVideo();
}

// The given lesson only tells which side is wanted; the lesson shown comes from the current id
// with its letter swapped. Nothing happens unless a left lesson is wanted while the right side is
// shown.
void ExerciseViewController::updateWithCurrentFitnessLesson(const FitnessLesson& lesson) {
    if (fitnessLessons_.size() < 2) return;
    if (isFitnessLessonLeft(lesson) && !isLeft()) didLeft(nullptr);
}

void ExerciseViewController::didLeft(const std::shared_ptr<ui::View>&) {
    switchToSide(true);
}

void ExerciseViewController::didRight(const std::shared_ptr<ui::View>&) {
    switchToSide(false);
}

// Players stop even if the wanted side is already shown. With "x1a" on screen and left asked for,
// isLeft() is false, so "x1b" is looked up, shown and marked as left.
void ExerciseViewController::switchToSide(bool left) {
    stopPlayers();
    if (isLeft() != left) {
        FitnessLesson other = left ? leftFitnessLesson() : rightFintessLesson();
        if (other)
            updateWithLesson(other);
        else
            LOG_WARNING("exercise screen: no {} side for '{}'", left ? "left" : "right",
                        currentSelectedLesson_.lessonId());
    }
    chooseSide(left);
}

// Marks one side and clears the other in the same call, so the two are never marked together. It
// changes no lesson.
void ExerciseViewController::chooseSide(bool left) {
    if (leftCorner)
        leftCorner->setBackgroundColor(left ? UIColorCustomColor::textRedColor()
                                            : gfx::Color::clear());
    if (rightCorner)
        rightCorner->setBackgroundColor(left ? gfx::Color::clear()
                                             : UIColorCustomColor::textRedColor());
    if (lbLeft) lbLeft->setHighlighted(left);
    if (lbRight) lbRight->setHighlighted(!left);
}

void ExerciseViewController::loadAudio() {
    if (CRFileUtils::fileExistsAtPath(currentSelectedLesson_.soundPath())) {
        auto player =
            media::AudioPlayer::initWithContentsOfFile(currentSelectedLesson_.soundPath());
        // The result is tested before it is dereferenced, since loading can fail even though the
        // file exists.
        if (player) {
            audioPlayer_ = *player;
            audioPlayer_->prepareToPlay();
            audioPlayer_->setVolume(1.0f);
            // Set before play, so the end of even a very short recording is reported. The weak
            // reference keeps the player from holding the screen alive.
            audioPlayer_->setDelegate(base::weakFrom(this));
            audioPlayer_->play();
        }
        // An unreadable file gives no player; the button still shows the voice as on and the
        // next tap loads again.
        if (btnSound) btnSound->setSelected(true);
        return;
    }
    std::string expected = currentSelectedLesson_.soundPath();
    // The button is not marked while the file is being fetched; that happens when the callback's
    // loadAudio finds the file.
    DownloadFileManager::sharedManager()->downloadSoundForFitnessLesson(
        currentSelectedLesson_,
        base::bindWeak(this,
                       [expected](ExerciseViewController& self) {
                           LOG_INFO("Done");
                           // Only a file that is really there now is loaded: no second download
                           // from here.
                           if (CRFileUtils::fileExistsAtPath(expected)) self.loadAudio();
                       }),
        [] { LOG_INFO("Failde"); });
}

void ExerciseViewController::playAudio() {
    if (!audioPlayer_) loadAudio();
    if (audioPlayer_) audioPlayer_->play();
    if (btnSound) btnSound->setSelected(true);
}

// Called from didSound and not from loadAudio, which runs a second time after a download; one tap
// is thus counted once.
void ExerciseViewController::trackAudioListening() {
    DXQVCManager::defaultManager()->increaseDoubleCounter(kCounterAudiosListened);
    DXEventTracker::trackAction(kAudioEvent);
}

// The finished player is dropped, so the next tap loads the recording afresh. Going through
// stopPlayers also closes an inline video on the tablet.
void ExerciseViewController::audioPlayerDidFinishPlaying(media::AudioPlayer&, bool) {
    stopPlayers();
}

// ---- phone ----

std::shared_ptr<ExerciseViewController_iPhone> ExerciseViewController_iPhone::create(
    const std::string& nibName, std::shared_ptr<TableLesson> tableLesson, bool isPurchase) {
    // The screen hands out weak references to itself, to the audio player and to download
    // callbacks, so it has to be owned by a shared_ptr.
    auto made = std::make_shared<ExerciseViewController_iPhone>(nibName, std::move(tableLesson));
    made->isPurchase_ = isPurchase;
    return made;
}

ExerciseViewController_iPhone::ExerciseViewController_iPhone(
    const std::string& nibName, std::shared_ptr<TableLesson> tableLesson)
    : ExerciseViewController(
          ui::Device::current().layoutName(nibName, ui::Device::TabletLayout::Tall),
          std::move(tableLesson)) {}

void ExerciseViewController_iPhone::viewDidLoad() {
    ExerciseViewController::viewDidLoad();
    if (btnVideo) {
        btnVideo->setImage(UIImageDesignImage::iPhoneImageNamed("btn_video"),
                           ui::ControlState::Normal);
        btnVideo->setImage(UIImageDesignImage::iPhoneImageNamed("btn_video_active"),
                           ui::ControlState::Highlighted);
    }
    if (btnSound) {
        btnSound->setImage(UIImageDesignImage::iPhoneImageNamed("btn_audio"),
                           ui::ControlState::Normal);
        auto active = UIImageDesignImage::iPhoneImageNamed("btn_audio_active");
        // Sound is a switch that stays on, so it needs a selected image as well as a pressed one.
        // The phone's video button opens another screen and has no lasting state.
        btnSound->setImage(active, ui::ControlState::Selected);
        btnSound->setImage(active, ui::ControlState::Highlighted);
    }
}

// Moves the video button up 50 points when the side switch is hidden: y = 400 becomes 350. The
// shift is relative to the current frame, so a second call would move it again; the base
// viewDidLoad makes the one call.
void ExerciseViewController_iPhone::updateContentViewFrame() {
    if (!btnVideo) return;
    gfx::Rect r = btnVideo->frame();
    btnVideo->setFrame({r.x(), r.y() - 50, r.width(), r.height()});
}

// Without a navigation controller the view is still counted, but the new video screen is dropped
// unseen.
void ExerciseViewController_iPhone::showVideo() {
    ExerciseViewController::showVideo();
    auto video = ExerciseVideoViewController::initWithLesson(currentSelectedLesson());
    if (auto nav = navigationController()) nav->pushViewController(video, true);
}

// ---- tablet ----

std::shared_ptr<ExerciseViewController_iPad> ExerciseViewController_iPad::create(
    const std::string& nibName, std::shared_ptr<TableLesson> tableLesson, bool isPurchase) {
    auto made = std::make_shared<ExerciseViewController_iPad>(nibName, std::move(tableLesson));
    made->isPurchase_ = isPurchase;
    return made;
}

ExerciseViewController_iPad::ExerciseViewController_iPad(const std::string& nibName,
                                                         std::shared_ptr<TableLesson> tableLesson)
    : ExerciseViewController(nibName, std::move(tableLesson)) {}

ExerciseViewController_iPad::~ExerciseViewController_iPad() {
    // Not virtual dispatch here on purpose: this class's own stop.
    ExerciseViewController_iPad::stopVideo();
}

void ExerciseViewController_iPad::bindOutlets(ui::OutletBinder& b) {
    // Binds the shared outlets and actions; without this call btnVideo, btnSound and the others
    // would stay null and their taps would go nowhere.
    ExerciseViewController::bindOutlets(b);
    b.outlet("topViewImage", topViewImage);
    b.outlet("topViewButton", topViewButton);
    b.outlet("exeTitleLabel", exeTitleLabel);
    b.outlet("videoPositionView", videoPositionView);
    b.outlet("lbVerticalCorner", lbVerticalCorner);
    b.action("didCloseView", this, &ExerciseViewController_iPad::didCloseView);
}

void ExerciseViewController_iPad::viewDidLoad() {
    ExerciseViewController::viewDidLoad();
    if (topViewButton)
        topViewButton->setImage(UIImageDesignImage::iPadImageNamed("arrow_back"),
                                ui::ControlState::Normal);
    // This label names the whole table, while updateWithLesson puts the single lesson's title in
    // the title bar.
    if (exeTitleLabel)
        exeTitleLabel->setText(tableLesson() ? tableLesson()->lessonTitle() : std::string());
}

void ExerciseViewController_iPad::showVideo() {
    ExerciseViewController::showVideo();
    // A second tap closes the inline video, so the button works as a switch and videoView being
    // set means that a video is open.
    if (videoView) {
        videoView->removeFromSuperview();
        videoView.reset();
        if (btnVideo) btnVideo->setSelected(false);
        return;
    }
    // The video takes the picture's frame in order to cover it; without a picture the frame is
    // empty.
    gfx::Rect frame = imageLesson ? imageLesson->frame() : gfx::Rect{};
    videoView = LessonVideoView::initWithFrame(frame, currentSelectedLesson().videoPath(), true);
    videoView->setVideoDelegate(base::weakFrom(this));
    if (videoPositionView) videoPositionView->addSubview(videoView);
    if (btnVideo) {
        btnVideo->setSelected(true);
        // Keeps the button above the new video, because the next tap on it is what closes the
        // video.
        if (contentView) contentView->bringSubviewToFront(btnVideo);
    }
}

// Also runs from the destructor and through stopPlayers when no video is open, so both pointers
// may be null here.
void ExerciseViewController_iPad::stopVideo() {
    if (btnVideo) btnVideo->setSelected(false);
    if (videoView) videoView->removeFromSuperview();
    videoView.reset();
}

void ExerciseViewController_iPad::didCloseView(const std::shared_ptr<ui::View>&) {
    auto d = delegate().lock();
    // Without a delegate that answers the close action the tap does nothing, and the players go
    // on.
    if (!d || !d->respondsToExerciseViewViewDidClose()) return;
    // Playback ends before the delegate is told, since the delegate may take the screen down in
    // that call.
    stopPlayers();
    d->exerciseViewViewDidClose();
}

void ExerciseViewController_iPad::lessonViewControllerPlayBegan() {
    if (btnVideo) btnVideo->setSelected(true);
}

// Removes only the video. A voice recording is left alone, which is why this does not call
// stopPlayers.
void ExerciseViewController_iPad::lessonViewControllerPlayFinished() {
    if (videoView) videoView->removeFromSuperview();
    videoView.reset();
    if (btnVideo) btnVideo->setSelected(false);
}
