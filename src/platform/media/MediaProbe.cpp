/*
 * Turns a media file's path into its duration, display size and stream kinds, remembering the
 * answers. A probe stamps the file with its size and modification time, looks for a cached result
 * under the same stamp, and opens the container only when there is none. The background variant
 * runs the same probe on a small queue and posts the result to the main loop. The cache is shared
 * by all threads under its own mutex.
 */
#include "platform/media/MediaProbe.h"

#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>

#include "platform/base/Log.h"
#include "platform/base/OperationQueue.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SharedSlot.h"
#include "platform/media/LibAv.h"

namespace media {

base::Error mediaError(MediaErrorCode code, const std::string& path,
                       const std::string& description) {
    base::Value info = base::Value::dictionary();
    info[base::kLocalizedDescriptionKey] = base::Value(description);
    info[base::kFilePathErrorKey] = base::Value(path);
    return base::Error(kMediaErrorDomain, code, std::move(info));
}

namespace {

struct InputCloser {
    // avformat_close_input wants the pointer's address and nulls it; here that is only the local
    // copy. libAv() cannot be null at this point, since a context is opened only through it.
    void operator()(AVFormatContext* ctx) const { detail::libAv()->avformat_close_input(&ctx); }
};

// Stream durations count ticks of the stream's own time base: 450000 ticks of 1/90000 give 5
// seconds. An unknown duration gives 0, which drops out when the caller takes the maximum.
double streamSeconds(const AVStream* stream) {
    if (stream->duration == AV_NOPTS_VALUE || stream->time_base.den == 0) return 0;
    return double(stream->duration) * av_q2d(stream->time_base);
}

Size displaySize(const detail::LibAv& av, const AVStream* stream) {
    const AVCodecParameters* par = stream->codecpar;
    double width = par->width;
    double height = par->height;
    // Pixels need not be square. The stream's ratio wins over the codec's when set: 1440 × 1080 at
    // 4:3 shows as 1920 × 1080. This is applied before the rotation below, because the ratio
    // describes the picture as stored.
    AVRational sar =
        stream->sample_aspect_ratio.num ? stream->sample_aspect_ratio : par->sample_aspect_ratio;
    if (sar.num > 0 && sar.den > 0) width = width * sar.num / sar.den;
    size_t matrixSize = 0;
    const uint8_t* matrix =
        av.av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &matrixSize);
    if (matrix && matrixSize >= 9 * sizeof(int32_t)) {
        // The remainder by 180 and the absolute value bring 90 and -90 degrees both to 90, and a
        // half turn to 0. Only a quarter turn, within one degree, swaps the sides; other angles
        // keep the size.
        double rotation = std::fabs(
            std::fmod(av.av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix)), 180.0));
        if (std::fabs(rotation - 90.0) < 1.0) std::swap(width, height);
    }
    return {width, height};
}

// What identifies one version of a file: a file written again gets another size or time.
struct FileStamp {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type modified;
    bool operator==(const FileStamp&) const = default;
};

// Uses the error_code overloads, so a file that vanishes between these calls gives no stamp
// instead of an exception. Directories and an empty path give none either.
std::optional<FileStamp> stampOf(const std::string& path) {
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    FileStamp stamp;
    stamp.size = std::filesystem::file_size(path, ec);
    if (ec) return std::nullopt;
    stamp.modified = std::filesystem::last_write_time(path, ec);
    if (ec) return std::nullopt;
    return stamp;
}

// Probes of files already read: the same clip is asked for by its player item, by the screen
// that wants its length and again at every workout, and opening a container costs milliseconds.
struct ProbeCache {
    std::mutex mutex;
    std::map<std::string, std::pair<FileStamp, MediaInfo>, std::less<>> entries;

    // Returns a copy, so the result stays valid after the lock is released. An entry with another
    // stamp counts as a miss and is replaced by the next store, which keeps one entry per path.
    std::optional<MediaInfo> find(const std::string& path, const FileStamp& stamp) {
        std::lock_guard lock(mutex);
        auto it = entries.find(path);
        if (it == entries.end() || !(it->second.first == stamp)) return std::nullopt;
        return it->second.second;
    }
    void store(const std::string& path, const FileStamp& stamp, const MediaInfo& info) {
        std::lock_guard lock(mutex);
        entries.insert_or_assign(path, std::make_pair(stamp, info));
    }
};

base::SharedSlot<ProbeCache> gProbeCache;

base::OperationQueue& probeQueue() {
    static base::OperationQueue* queue = [] {
        auto* q = new base::OperationQueue;  // lives until exit: probes may still be running then
        // At most two background probes run at once; further ones wait in the queue.
        q->setMaxConcurrentOperationCount(2);
        return q;
    }();
    return *queue;
}

base::Result<MediaInfo> probeFile(const std::string& path);

}  // namespace

base::Result<MediaInfo> MediaProbe::probe(const std::string& path) {
    // Stamped before the file is read: if it is rewritten during the probe, the entry carries the
    // old stamp and the next lookup misses.
    auto stamp = stampOf(path);
    if (!stamp) {
        LOG_WARNING("media: no file at {}", path);
        return mediaError(kMediaFileNotFoundError, path, "The file does not exist.");
    }
    auto cache = gProbeCache.get();
    if (auto known = cache->find(path, *stamp)) return *known;
    auto result = probeFile(path);
    // Failures are not kept, so a bad file is opened again on each request. The cache lock is not
    // held while reading, so two threads may probe the same new file at once; the later store
    // wins.
    if (result) cache->store(path, *stamp, *result);
    return result;
}

void MediaProbe::probeInBackground(const std::string& path,
                                   std::function<void(const base::Result<MediaInfo>&)> completion) {
    // mutable lets the lambda move completion on into the main-loop task. The result travels with
    // it by value, as the worker's local is gone by then.
    probeQueue().addOperation([path, completion = std::move(completion)]() mutable {
        auto result = probe(path);
        base::postToMain([result = std::move(result), completion = std::move(completion)] {
            if (completion) completion(result);
        });
    });
}

namespace {

base::Result<MediaInfo> probeFile(const std::string& path) {
    const detail::LibAv* av = detail::libAv();
    if (!av)
        return mediaError(kMediaUnreadableError, path, "The media libraries cannot be loaded.");
    AVFormatContext* raw = detail::openPlayedContainer(*av, path);
    if (!raw) {
        LOG_WARNING("media: {} is not a video or sound we play", path);
        return mediaError(kMediaUnreadableError, path, "The file is not a media file.");
    }
    // Owns the context from here on, so every return below closes the file.
    std::unique_ptr<AVFormatContext, InputCloser> ctx(raw);

    MediaInfo info;
    const AVStream* video = nullptr;
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVStream* s = ctx->streams[i];
        if (s->disposition & AV_DISPOSITION_ATTACHED_PIC) continue;  // cover art is no video
        // The first video stream with a width sets the size; later ones are ignored.
        if (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !video && s->codecpar->width > 0)
            video = s;
        if (s->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && s->codecpar->sample_rate > 0)
            info.hasAudio = true;
    }
    if (video) {
        info.hasVideo = true;
        info.presentationSize = displaySize(*av, video);
    }
    // The container's own duration is preferred and counts in AV_TIME_BASE units, microseconds:
    // 12500000 gives 12.5 seconds. Without one, the longest stream decides, and the duration stays
    // 0 if no stream knows its length.
    if (ctx->duration != AV_NOPTS_VALUE && ctx->duration > 0) {
        info.duration = double(ctx->duration) / AV_TIME_BASE;
    } else {
        for (unsigned i = 0; i < ctx->nb_streams; ++i)
            info.duration = std::max(info.duration, streamSeconds(ctx->streams[i]));
    }
    if (!info.hasVideo && !info.hasAudio) {
        LOG_WARNING("media: {} has neither video nor audio", path);
        return mediaError(kMediaUnreadableError, path, "The file is not a media file.");
    }
    return info;
}

}  // namespace

}  // namespace media
