/*
 * Fetches a URL into a side file and moves it onto the target path once the checks pass. `send`
 * starts the transfer and a one-shot deadline timer; whichever ends first leads to `finished`,
 * which checks the length and, if a subclass names a media kind, has the file probed in the
 * background. `concluded` then moves or deletes the side file and calls `onDone` or `onFailed`.
 * The flags `cancelled_`, `checking_` and the handle `request_` tell late callbacks and the
 * destructor which stage the request is in.
 */
#include "app/workouts/GetFileRequest.h"

#include <cmath>
#include <filesystem>
#include <system_error>

#include "platform/base/AtomicFile.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/Timer.h"
#include "platform/base/WeakCallback.h"
#include "platform/media/MediaProbe.h"
#include "platform/net/HttpClient.h"
#include "platform/net/URLCache.h"

namespace {

void removeQuietly(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

}  // namespace

GetFileRequest::GetFileRequest(std::string call, std::string downloadFilePath)
    : call_(std::move(call)), path_(std::move(downloadFilePath)) {}

// After `clearDelegateAndCancel` the side file is already gone. Skipping it here avoids deleting
// one that a newer request for the same path may have begun. After `concluded`, neither `request_`
// nor `checking_` is set, so nothing is touched.
GetFileRequest::~GetFileRequest() {
    // A request dropped mid-transfer must not leave its bytes behind.
    if ((request_ || checking_) && !cancelled_) {
        if (request_) request_->cancel();
        removeQuietly(partialFilePath());
    }
}

bool GetFileRequest::isPlayable(const std::string& path, MediaKind kind) {
    return isPlayable(media::MediaProbe::probe(path), kind);
}

bool GetFileRequest::isPlayable(const base::Result<media::MediaInfo>& probed, MediaKind kind) {
    if (!probed) return false;
    return kind == MediaKind::Video ? probed->hasVideo : probed->hasAudio;
}

void GetFileRequest::send() {
    // One object makes one transfer: a second call does nothing, and a request cancelled
    // beforehand never starts.
    if (sent_ || cancelled_) return;
    sent_ = true;
    removeQuietly(partialFilePath());

    net::HttpRequest http(call_);
    http.setCachePolicy(net::CachePolicy::ReturnCacheDataElseLoad);
    http.setTimeoutInterval(kTimeoutSeconds);
    http.setMaxReplyBytes(kMaxFileBytes);
    http.setDownloadPath(partialFilePath(), false);

    net::HttpClient::Handlers handlers;
    handlers.completion =
        base::bindWeak(this, [](GetFileRequest& self, const net::HttpResponse& response,
                                const std::optional<base::Error>& error) {
            if (self.cancelled_) return;
            if (error) LOG_INFO("content: {} failed: {}", self.call_, error->description());
            // Set before `finished`, because `onFailed` can run inside that call and may ask
            // `failedForRoom`.
            self.failedForRoom_ = error && base::isStorageFull(*error);
            self.finished(!error, response.expectedContentLength);
        });
    handlers.downloadProgress =
        base::bindWeak(this, [](GetFileRequest& self, std::int64_t done, std::int64_t expected) {
            if (self.cancelled_) return;
            // Without a positive expected length there is nothing to divide by, so the
            // indeterminate value goes out instead.
            if (expected <= 0) {
                self.onProgress(kIndeterminateProgress);
                return;
            }
            float fraction = float(done) / float(expected);
            if (!std::isfinite(fraction)) fraction = kIndeterminateProgress;
            // With 3 of 4 bytes the fraction is 0.75; with 5 of 4 it is capped at 1.
            self.onProgress(fraction > 1.0f ? 1.0f : fraction);
        });
    // Redirects are followed as proposed.
    handlers.redirect = [](const net::HttpResponse&, const net::HttpRequest& proposed) {
        return std::optional<net::HttpRequest>(proposed);
    };
    request_ = net::HttpClient::shared()->send(std::move(http), std::move(handlers));
    deadline_ = base::Timer::scheduled(kDeadlineSeconds, false,
                                       base::bindWeak(this, &GetFileRequest::deadlinePassed));
}

// A server that trickles keeps the transfer alive for ever: the file has a deadline.
void GetFileRequest::deadlinePassed() {
    // `finished` clears `request_`, so a tick that comes after the transfer has ended does
    // nothing.
    if (cancelled_ || !request_) return;
    LOG_WARNING("content: {} took longer than {} s", call_, kDeadlineSeconds);
    request_->cancel();
    // The length -1 means "not announced"; it is not consulted anyway when the transfer failed.
    finished(false, -1);
}

void GetFileRequest::finished(bool transferOk, std::int64_t expectedLength) {
    request_.reset();
    deadline_.reset();
    const std::string partial = partialFilePath();
    bool ok = transferOk;
    if (ok) {
        auto size = base::files::fileSize(partial);
        if (!size) {
            LOG_WARNING("content: {} left no file", call_);
            // Clears `ok` but leaves `transferOk` true, here and at the length check, so that
            // `concluded` also drops the cached reply.
            ok = false;
        } else if (expectedLength >= 0 && *size != std::uint64_t(expectedLength)) {
            LOG_WARNING("content: {} announced {} bytes but {} arrived", call_, expectedLength,
                        *size);
            ok = false;
        }
    }
    const auto kind = expectedMedia();
    // A failed transfer, or a subclass that names no kind, needs no probe and ends at once.
    if (!ok || !kind) return concluded(ok, transferOk);
    // A file from outside is read off the main thread: the screen stays live whatever it holds.
    checking_ = true;
    media::MediaProbe::probeInBackground(
        partial, base::bindWeak(this, [kind](GetFileRequest& self,
                                             const base::Result<media::MediaInfo>& probed) {
            // Cleared before the cancel test, so the destructor no longer takes the probe for
            // running.
            self.checking_ = false;
            if (self.cancelled_) return;
            const bool playable = isPlayable(probed, *kind);
            if (!playable)
                LOG_WARNING("content: {} is not a file of the kind asked for", self.call_);
            self.concluded(playable, true);
        }));
}

void GetFileRequest::concluded(bool ok, bool transferOk) {
    const std::string partial = partialFilePath();
    if (ok) {
        // Replaces a leftover at the path.
        if (auto moved = base::files::moveIntoPlace(partial, path_); !moved) {
            LOG_ERROR("content: cannot move the download into place: {}", path_);
            // Overwrites the value from the transfer, since the disk may fill up only at this
            // step.
            failedForRoom_ = base::isStorageFull(moved.error());
            ok = false;
        }
    }
    if (!ok) {
        removeQuietly(partial);
        // A refused reply must not come back from the cache on the next try.
        if (transferOk) {
            if (auto cache = net::HttpClient::shared()->urlCache())
                cache->removeCachedResponseForRequest(net::HttpRequest(call_));
        }
        onFailed();
        return;
    }
    onDone();
}

void GetFileRequest::clearDelegateAndCancel() {
    // Set before `cancel`, so that a completion it may trigger returns early and reports nothing.
    cancelled_ = true;
    deadline_.reset();
    if (request_) request_->cancel();
    request_.reset();
    removeQuietly(partialFilePath());
}
