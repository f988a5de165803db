/*
 * Downloads missing exercise sounds and videos one file at a time behind a modal dialog. A public
 * call claims the single run through beginRun(), works out what is missing, shows the dialog and
 * sends the first request. Each done callback moves an index on and starts the next file; each
 * failed callback retries the same file or gives up the run. Success, failure and a user's stop
 * all pass through closeDownloadingAlertWithSuccess(), which drops the lists, requests and timer
 * and frees the manager before a block is called.
 */
#include "app/workouts/DownloadFileManager.h"

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <system_error>
#include <utility>

#include "app/core/CRFileUtils.h"
#include "app/look/MyNavigationController.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/Timer.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/TransitionQueue.h"
#include "platform/ui/Window.h"

// Made anew for each dialog and shared with the presentation's completion and queued dismissals,
// so a late callback acts on its own dialog even after another has replaced it here.
// closeRequested lets a dialog that is still coming up be closed on arrival; dismissIssued stops a
// second dismissal.
struct DownloadFileManager::DialogState {
    bool closeRequested = false;
    bool dismissIssued = false;
};

namespace {

// The target and whatever partial transfer sits beside it. Errors are of no interest.
void deleteQuietly(const std::string& path) {
    if (path.empty()) return;
    std::error_code ec;
    std::filesystem::remove(path, ec);
    std::filesystem::remove(GetFileRequest::partialFilePathFor(path), ec);
}

// The screen on top of everything the key window shows: presenting from it works even when
// another screen is presented already.
std::shared_ptr<ui::ViewController> topMostViewController() {
    auto window = ui::Application::shared().keyWindow();
    if (!window) return nullptr;
    auto vc = window->rootViewController();
    while (vc) {
        auto presented = vc->presentedViewController();
        // A screen already on its way out cannot be presented from, so the walk stops at the one
        // beneath it.
        if (!presented || presented->isBeingDismissed()) break;
        vc = presented;
    }
    return vc;
}

// Keeps list order; an exercise whose file another one already names is skipped.
std::vector<FitnessLesson> uniqueByPath(const std::vector<FitnessLesson>& lessons,
                                        std::string (FitnessLesson::*path)() const) {
    std::vector<FitnessLesson> out;
    std::set<std::string> seen;
    for (const auto& lesson : lessons)
        if (seen.insert((lesson.*path)()).second) out.push_back(lesson);
    return out;
}

}  // namespace

std::shared_ptr<DownloadFileManager> DownloadFileManager::sharedManager() {
    static base::SharedSlot<DownloadFileManager> slot;
    return slot.get();
}

namespace {

// Files already found playable, with the size and time they had then: probing is not free.
struct PlayableFiles {
    std::map<std::string, std::pair<std::uint64_t, std::filesystem::file_time_type>> seen;
};

std::optional<std::filesystem::file_time_type> modified(const std::string& path) {
    std::error_code ec;
    auto time = std::filesystem::last_write_time(path, ec);
    if (ec) return std::nullopt;
    return time;
}

}  // namespace

// Cheap checks come first: a file of exactly 9000 bytes is still absent, one of 9001 goes on to
// the playability check. That result is remembered for as long as the file's size and modification
// time stay the same.
bool DownloadFileManager::isFilePresent(const std::string& path, MediaKind kind) {
    static base::SharedSlot<PlayableFiles> slot;
    auto size = base::files::fileSize(path);
    if (!size || *size <= kPresentFileMinimumBytes || !CRFileUtils::fileExistsAtPath(path))
        return false;
    // When the time cannot be read, the remembered result is neither used nor stored, and the file
    // is probed on each call.
    auto time = modified(path);
    auto& seen = slot.get()->seen;
    if (auto it = seen.find(path);
        it != seen.end() && time && it->second == std::make_pair(*size, *time))
        return true;
    if (!GetFileRequest::isPlayable(path, kind)) {
        LOG_WARNING("downloads: {} does not play; fetching it again", path);
        deleteQuietly(path);
        seen.erase(path);
        return false;
    }
    if (time) seen[path] = {*size, *time};
    return true;
}

// Claims the manager for one run and resets its counters. On refusal the new caller's onFailed
// runs and the run in progress keeps its own blocks and state; callers must return at once on
// false.
bool DownloadFileManager::beginRun(Block onSuccess, Block onFailed) {
    if (running_) {
        // The dialog is modal, so this is a caller's mistake: refuse rather than mix two runs.
        LOG_WARNING("downloads: a run is in progress; refusing another");
        if (onFailed) onFailed();
        return false;
    }
    onSuccess_ = std::move(onSuccess);
    onFailed_ = std::move(onFailed);
    attemptsLeft_ = kRetries;
    currentSoundIndex_ = 0;
    currentVideoIndex_ = 0;
    running_ = true;
    return true;
}

void DownloadFileManager::downloadFilesForLessons(const std::vector<FitnessLesson>& lessons,
                                                  Block onSuccess, Block onFailed) {
    if (!beginRun(std::move(onSuccess), std::move(onFailed))) return;
    // An exercise can land in both lists, in one, or in neither, as its two files are checked
    // separately.
    std::vector<FitnessLesson> sounds;
    std::vector<FitnessLesson> videos;
    for (const auto& lesson : lessons) {
        if (!isFilePresent(lesson.soundPath(), MediaKind::Sound)) sounds.push_back(lesson);
        if (!isFilePresent(lesson.videoPath(), MediaKind::Video)) videos.push_back(lesson);
    }
    soundsDownload_ = uniqueByPath(sounds, &FitnessLesson::soundPath);
    videosDownload_ = uniqueByPath(videos, &FitnessLesson::videoPath);
    isManyDownload_ = true;

    if (!soundsDownload_->empty()) {
        // The dialog comes before the request because progress and errors are shown in it.
        showDownloadingAlertWithTitle(soundsDownload_->front().title());
        startSoundRequest(0);
    } else if (!videosDownload_->empty()) {
        showDownloadingAlertWithTitle(videosDownload_->front().title());
        startVideoRequest(0);
    } else {
        closeDownloadingAlertWithSuccess(true);
        // Called through a copy: the block may start another run, which overwrites onSuccess_
        // while the block is still executing.
        if (auto block = onSuccess_) block();
    }
}

void DownloadFileManager::downloadSoundForFitnessLesson(const FitnessLesson& lesson,
                                                        Block onSuccess, Block onFailed) {
    if (!beginRun(std::move(onSuccess), std::move(onFailed))) return;
    soundsDownload_ = std::vector<FitnessLesson>{lesson};
    isManyDownload_ = false;
    if (isFilePresent(lesson.soundPath(), MediaKind::Sound)) {
        // A null request stands for a file already here: the index goes from 0 to 1, the end of
        // the one-item list, and the run succeeds without a dialog.
        getSoundFileRequestDone(nullptr);
        return;
    }
    showDownloadingAlertWithTitle(lesson.title());
    startSoundRequest(0);
}

void DownloadFileManager::downloadVideoForFitnessLesson(const FitnessLesson& lesson,
                                                        Block onSuccess, Block onFailed) {
    if (!beginRun(std::move(onSuccess), std::move(onFailed))) return;
    videosDownload_ = std::vector<FitnessLesson>{lesson};
    isManyDownload_ = false;
    if (isFilePresent(lesson.videoPath(), MediaKind::Video)) {
        getVideoFileRequestDone(nullptr);
        return;
    }
    showDownloadingAlertWithTitle(lesson.title());
    startVideoRequest(0);
}

// Requires soundsDownload_ to be set and index to lie within it. The request is stored before
// send(), since the callbacks compare the reporting request with this member and ignore a
// mismatch.
void DownloadFileManager::startSoundRequest(std::size_t index) {
    const FitnessLesson& lesson = soundsDownload_->at(index);
    getSoundFileRequest_ = GetSoundFileRequest::create(
        weak_from_this(), std::uint64_t(lesson.soundId()), lesson.soundPath());
    getSoundFileRequest_->send();
}

void DownloadFileManager::startVideoRequest(std::size_t index) {
    const FitnessLesson& lesson = videosDownload_->at(index);
    getVideoFileRequest_ = GetVideoFileRequest::create(
        weak_from_this(), std::uint64_t(lesson.videoId()), lesson.videoPath());
    getVideoFileRequest_->send();
}

// Counts finished files, not bytes: with 3 sounds and 2 videos, two finished sounds show 2 / 5 =
// 0.4.
void DownloadFileManager::showFileFraction() {
    if (!downloadingAlert_) return;
    const std::size_t total = (soundsDownload_ ? soundsDownload_->size() : 0) +
                              (videosDownload_ ? videosDownload_->size() : 0);
    if (total == 0) return;
    downloadingAlert_->updatePercents(float(currentSoundIndex_ + currentVideoIndex_) /
                                      float(total));
}

// Moves on after a sound. With 2 sounds and 1 video, the first call starts sound 1, the second
// starts video 0. In a run for a single sound videosDownload_ is unset, so the run ends here.
void DownloadFileManager::getSoundFileRequestDone(
    const std::shared_ptr<GetSoundFileRequest>& request) {
    if (request && request != getSoundFileRequest_) return;  // a request already dropped
    if (!soundsDownload_) return;
    getSoundFileRequest_.reset();
    // Retries are counted per file, so the next one starts with the full number.
    attemptsLeft_ = kRetries;
    ++currentSoundIndex_;
    if (currentSoundIndex_ < soundsDownload_->size()) {
        startSoundRequest(currentSoundIndex_);
        showFileFraction();
        return;
    }
    if (videosDownload_ && currentVideoIndex_ < videosDownload_->size()) {
        startVideoRequest(currentVideoIndex_);
        showFileFraction();
        return;
    }
    closeDownloadingAlertWithSuccess(true);
    if (auto block = onSuccess_) block();
}

// Videos come last in a run, so the end of this list ends the run.
void DownloadFileManager::getVideoFileRequestDone(
    const std::shared_ptr<GetVideoFileRequest>& request) {
    if (request && request != getVideoFileRequest_) return;
    if (!videosDownload_) return;
    getVideoFileRequest_.reset();
    attemptsLeft_ = kRetries;
    ++currentVideoIndex_;
    if (currentVideoIndex_ < videosDownload_->size()) {
        startVideoRequest(currentVideoIndex_);
        showFileFraction();
        return;
    }
    closeDownloadingAlertWithSuccess(true);
    if (auto block = onSuccess_) block();
}

// Unlike the done callback, a null request is ignored here. attemptsLeft_ starts at 3, so three
// failures each lead to a new try and the fourth ends the run: four attempts per file.
void DownloadFileManager::getSoundFileRequestFailed(
    const std::shared_ptr<GetSoundFileRequest>& request) {
    if (!request || request != getSoundFileRequest_) return;
    if (request->failedForRoom()) return failRun(true);
    if (attemptsLeft_ > 0) {
        --attemptsLeft_;
        // Cut off before its file is deleted, so the old request neither reports again nor counts
        // as the current one.
        getSoundFileRequest_->clearDelegateAndCancel();
        getSoundFileRequest_.reset();
        deleteQuietly(soundsDownload_->at(currentSoundIndex_).soundPath());
        LOG_INFO("downloads: sound {} again, {} retries left",
                 soundsDownload_->at(currentSoundIndex_).soundId(), attemptsLeft_);
        retry(&DownloadFileManager::startSoundRequest, currentSoundIndex_);
        return;
    }
    failRun();
}

void DownloadFileManager::getVideoFileRequestFailed(
    const std::shared_ptr<GetVideoFileRequest>& request) {
    if (!request || request != getVideoFileRequest_) return;
    if (request->failedForRoom()) return failRun(true);
    if (attemptsLeft_ > 0) {
        --attemptsLeft_;
        getVideoFileRequest_->clearDelegateAndCancel();
        getVideoFileRequest_.reset();
        deleteQuietly(videosDownload_->at(currentVideoIndex_).videoPath());
        LOG_INFO("downloads: video {} again, {} retries left",
                 videosDownload_->at(currentVideoIndex_).videoId(), attemptsLeft_);
        retry(&DownloadFileManager::startVideoRequest, currentVideoIndex_);
        return;
    }
    failRun();
}

void DownloadFileManager::retry(void (DownloadFileManager::*again)(std::size_t),
                                std::size_t index) {
    // At once, on the next turn: the failed request is still reporting.
    retryTimer_ = base::Timer::scheduled(
        0, false, base::bindWeak(this, [again, index](DownloadFileManager& self) {
            if (!self.running_) return;
            (self.*again)(index);
            self.showFileFraction();
        }));
}

void DownloadFileManager::failRun(bool noRoom) {
    if (noRoom)
        LOG_WARNING("downloads: the run failed, as the disk has no room for the files");
    else
        LOG_WARNING("downloads: the run failed after {} attempts", kRetries + 1);
    // The dialog stays up with the error until the user closes it; the lists and running_ are
    // cleared first, so the block may start a new run.
    closeDownloadingAlertWithSuccess(false, noRoom);
    if (auto block = onFailed_) block();
}

void DownloadFileManager::getSoundFileRequestProgress(float fraction) {
    // Byte progress moves the bar only in a single-file run; with several files the bar belongs to
    // showFileFraction().
    if (!isManyDownload_ && downloadingAlert_) downloadingAlert_->updatePercents(fraction);
}

void DownloadFileManager::getVideoFileRequestProgress(float fraction) {
    if (!isManyDownload_ && downloadingAlert_) downloadingAlert_->updatePercents(fraction);
}

void DownloadFileManager::downloadingAlertViewControllerDidClose() {
    // Must come before the close, which drops the requests and lists that tell which file is
    // unfinished. After a failed run these are already gone, so nothing is deleted and only the
    // dialog goes.
    deleteCurrentFiles();
    // A stopped run tells its caller nothing.
    closeDownloadingAlertWithSuccess(true);
}

// Removes the file being fetched, found by which request is set, since one is in flight at a time.
// Files finished earlier in the run stay on disk.
void DownloadFileManager::deleteCurrentFiles() {
    if (getSoundFileRequest_ && soundsDownload_ && currentSoundIndex_ < soundsDownload_->size()) {
        getSoundFileRequest_->clearDelegateAndCancel();
        deleteQuietly(soundsDownload_->at(currentSoundIndex_).soundPath());
    } else if (getVideoFileRequest_ && videosDownload_ &&
               currentVideoIndex_ < videosDownload_->size()) {
        getVideoFileRequest_->clearDelegateAndCancel();
        deleteQuietly(videosDownload_->at(currentVideoIndex_).videoPath());
    }
}

void DownloadFileManager::showDownloadingAlertWithTitle(const std::string& /*title*/) {
    // The title is not displayed: the dialog asks the user to wait, whatever the file.
    const char* nib = ui::Device::current().isPad() ? DownoadingViewController::kIPadNibName
                                                    : DownoadingViewController::kIPhoneNibName;
    downloadingAlert_ = std::make_shared<DownoadingViewController>(weak_from_this(), nib);
    auto container = MyNavigationController::create(downloadingAlert_);
    dialogContainer_ = container;
    auto state = std::make_shared<DialogState>();
    dialogState_ = state;

    auto top = topMostViewController();
    // Without a window the run still goes on, just with no dialog on screen.
    if (!top) {
        LOG_WARNING("downloads: no window to show the download dialog in");
        downloadingAlert_->view();
        return;
    }
    // Weak, so the completion does not itself keep the dialog's screen alive.
    std::weak_ptr<ui::ViewController> weakContainer = container;
    top->presentViewController(container, true, [weakContainer, state] {
        // Closed while it was still coming up: it goes now.
        if (state->closeRequested) dismissExactly(weakContainer, state);
    });
}

// Dismisses this dialog and no other. It can be reached from the close, the presentation's
// completion and the transition queue, so each call checks everything afresh. Being static, it
// works from the captured state without needing the manager.
void DownloadFileManager::dismissExactly(std::weak_ptr<ui::ViewController> weakContainer,
                                         std::shared_ptr<DialogState> state) {
    if (state->dismissIssued) return;
    // Waits for the running transition and then starts over, as the screens may have changed by
    // then.
    if (ui::TransitionQueue::isBusy()) {
        ui::TransitionQueue::enqueue(
            [weakContainer, state] { dismissExactly(weakContainer, state); });
        return;
    }
    auto container = weakContainer.lock();
    if (!container) return;
    auto presenter = container->presentingViewController();
    // Not on screen (yet): the presentation's completion comes back here.
    if (!presenter || presenter->presentedViewController() != container) return;
    // Set before the dismissal, so any repeat still queued returns at the top.
    state->dismissIssued = true;
    presenter->dismissViewControllerAnimated(false);
}

// Ends the run's bookkeeping. Here success means "take the dialog away", which is why a user's
// stop passes true as well; false leaves it up with an error, and noRoom chooses which. No block
// is called here: that is left to the callers.
void DownloadFileManager::closeDownloadingAlertWithSuccess(bool success, bool noRoom) {
    if (success) {
        if (dialogState_) {
            dialogState_->closeRequested = true;
            dismissExactly(dialogContainer_, dialogState_);
        }
    } else {
        // Runs while the lists and requests still exist, as it needs both to find the partial
        // file.
        deleteCurrentFiles();
        if (downloadingAlert_) downloadingAlert_->showError(noRoom);
    }
    // With the lists and requests gone, a late report from this run is ignored by the callbacks.
    videosDownload_.reset();
    soundsDownload_.reset();
    if (getSoundFileRequest_) getSoundFileRequest_->clearDelegateAndCancel();
    if (getVideoFileRequest_) getVideoFileRequest_->clearDelegateAndCancel();
    getSoundFileRequest_.reset();
    getVideoFileRequest_.reset();
    retryTimer_.reset();
    running_ = false;
}
