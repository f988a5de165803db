#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/FitnessLesson.h"
#include "app/workouts/DownoadingViewController.h"
#include "app/workouts/GetSoundFileRequest.h"
#include "app/workouts/GetVideoFileRequest.h"

namespace ui {
class ViewController;
}

// Fetches the exercise sounds and videos that are not on the device yet, one file at a time,
// behind the modal download dialog. Every run ends in exactly one of its two blocks, except a
// run the user stops, which calls neither. A failed file is tried again up to three times,
// after a short pause that grows each time. Main thread only.
class DownloadFileManager : public GetSoundFileRequestDelegate,
                            public GetVideoFileRequestDelegate,
                            public DownloadingAlertViewControllerViewDelegate,
                            public std::enable_shared_from_this<DownloadFileManager> {
  public:
    using Block = std::function<void()>;
    static constexpr int kRetries = 3;
    // A file counts as present above this size, and only when it plays as its kind.
    static constexpr std::uint64_t kPresentFileMinimumBytes = 9000;
    using MediaKind = GetFileRequest::MediaKind;

    static std::shared_ptr<DownloadFileManager> sharedManager();
    DownloadFileManager() = default;

    // Everything missing for these exercises: all sounds, then all videos. A file shared by
    // several exercises is fetched once.
    void downloadFilesForLessons(const std::vector<FitnessLesson>& lessons, Block onSuccess,
                                 Block onFailed);
    // One file; its bytes show in the dialog.
    void downloadSoundForFitnessLesson(const FitnessLesson& lesson, Block onSuccess,
                                       Block onFailed);
    void downloadVideoForFitnessLesson(const FitnessLesson& lesson, Block onSuccess,
                                       Block onFailed);

    // More than 9000 bytes at the path that play as `kind`; a larger file that does not is
    // deleted, so that it is fetched again.
    static bool isFilePresent(const std::string& path, MediaKind kind);
    bool isRunning() const { return running_; }

    // Request and dialog callbacks.
    void getSoundFileRequestDone(const std::shared_ptr<GetSoundFileRequest>& request) override;
    void getSoundFileRequestFailed(const std::shared_ptr<GetSoundFileRequest>& request) override;
    void getSoundFileRequestProgress(float fraction) override;
    void getVideoFileRequestDone(const std::shared_ptr<GetVideoFileRequest>& request) override;
    void getVideoFileRequestFailed(const std::shared_ptr<GetVideoFileRequest>& request) override;
    void getVideoFileRequestProgress(float fraction) override;
    void downloadingAlertViewControllerDidClose() override;

    // State, for the screens and tests.
    std::uint64_t currentSoundIndex() const { return currentSoundIndex_; }
    std::uint64_t currentVideoIndex() const { return currentVideoIndex_; }
    const std::optional<std::vector<FitnessLesson>>& soundsDownload() const {
        return soundsDownload_;
    }
    const std::optional<std::vector<FitnessLesson>>& videosDownload() const {
        return videosDownload_;
    }
    bool isManyDownload() const { return isManyDownload_; }
    // The dialog last shown; kept after it closes until the next one.
    const std::shared_ptr<DownoadingViewController>& downloadingAlert() const {
        return downloadingAlert_;
    }
    // The screen that wraps the dialog while it is on screen.
    std::shared_ptr<ui::ViewController> downloadingAlertContainer() const {
        return dialogContainer_.lock();
    }

  private:
    // Whether the shown dialog must go, and whether its dismissal was asked for.
    struct DialogState;

    bool beginRun(Block onSuccess, Block onFailed);
    void startSoundRequest(std::size_t index);
    void startVideoRequest(std::size_t index);
    void showFileFraction();
    void showDownloadingAlertWithTitle(const std::string& title);
    void closeDownloadingAlertWithSuccess(bool success, bool noRoom = false);
    static void dismissExactly(std::weak_ptr<ui::ViewController> container,
                               std::shared_ptr<DialogState> state);
    // `noRoom`: a file did not fit on the disk, which no retry mends; the dialog says so.
    void failRun(bool noRoom = false);
    void deleteCurrentFiles();
    // Runs `again` after the pause for the retry about to be made.
    void retry(void (DownloadFileManager::*again)(std::size_t), std::size_t index);

    Block onSuccess_;
    Block onFailed_;
    std::optional<std::vector<FitnessLesson>> soundsDownload_;
    std::optional<std::vector<FitnessLesson>> videosDownload_;
    std::uint64_t currentSoundIndex_ = 0;
    std::uint64_t currentVideoIndex_ = 0;
    std::shared_ptr<GetSoundFileRequest> getSoundFileRequest_;
    std::shared_ptr<GetVideoFileRequest> getVideoFileRequest_;
    std::shared_ptr<DownoadingViewController> downloadingAlert_;
    std::weak_ptr<ui::ViewController> dialogContainer_;
    std::shared_ptr<DialogState> dialogState_;
    bool isManyDownload_ = false;
    bool running_ = false;
    int attemptsLeft_ = kRetries;
    base::Subscription retryTimer_;
};
