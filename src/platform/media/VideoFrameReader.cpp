/*
 * Decodes a video file one picture at a time through libav and converts each picture it shows to
 * RGBA. open() builds the whole decoder state in Impl or returns an error; frameAt() then moves
 * that state forward, or rewinds it first, until the picture for the asked time is in `last`. One
 * further picture is often decoded ahead and waits in `frame`, so the flags in Impl must always
 * agree with what that frame holds.
 */
#include "platform/media/VideoFrameReader.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/base/Log.h"
#include "platform/media/LibAv.h"
#include "platform/media/MediaProbe.h"
#include "platform/media/MediaTypes.h"

namespace media {

namespace {

// The colour sums can fall below 0 or above 255, and a bare cast would wrap them round to a wrong
// colour.
std::uint8_t clampByte(int v) {
    return std::uint8_t(std::clamp(v, 0, 255));
}

// Planar 8-bit YUV to RGBA, ITU-R BT.601 (limited range unless the stream says full), with
// chroma planes subsampled by 2 or not at all.
void yuvToRgba(const AVFrame& f, bool fullRange, int chromaShiftX, int chromaShiftY,
               std::vector<std::uint8_t>& out) {
    out.resize(std::size_t(f.width) * std::size_t(f.height) * 4);
    for (int y = 0; y < f.height; ++y) {
        // Rows are found by linesize, not by width, because libav may pad each row.
        const std::uint8_t* yRow = f.data[0] + std::ptrdiff_t(y) * f.linesize[0];
        const std::uint8_t* uRow = f.data[1] + std::ptrdiff_t(y >> chromaShiftY) * f.linesize[1];
        const std::uint8_t* vRow = f.data[2] + std::ptrdiff_t(y >> chromaShiftY) * f.linesize[2];
        std::uint8_t* o = out.data() + std::size_t(y) * std::size_t(f.width) * 4;
        for (int x = 0; x < f.width; ++x, o += 4) {
            // Limited-range luma starts at 16 and is stretched by 298/256: 16 becomes 0, and 126
            // becomes 110 * 298 / 256 = 128.
            int c = fullRange ? yRow[x] : (yRow[x] - 16) * 298 / 256;
            int d = uRow[x >> chromaShiftX] - 128;
            int e = vRow[x >> chromaShiftX] - 128;
            if (!fullRange) {
                // Limited-range chroma reaches 112 either side of its middle and is widened to
                // match: 112 becomes 127.
                d = d * 255 / 224;
                e = e * 255 / 224;
            }
            // The factors are 256ths, so 359 stands for about 1.402. Full-range Y 76, U 85, V 255
            // gives d = -43 and e = 127, hence red 76 + 178 = 254, green 76 - 76 = 0 and blue 76 -
            // 76 = 0.
            o[0] = clampByte(c + (359 * e) / 256);
            o[1] = clampByte(c - (88 * d + 183 * e) / 256);
            o[2] = clampByte(c + (454 * d) / 256);
            o[3] = 255;
        }
    }
}

}  // namespace

// Owns the raw libav objects and the reading position. Every libav call goes through `av`, so it
// must be set before anything else is allocated.
struct VideoFrameReader::Impl {
    const detail::LibAv* av = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    double timeBase = 0;
    // `last` is the picture shown (once haveDecoded); `frame` holds the next one decoded, when
    // hasNext, starting at nextTime; ended once the decoder has run dry.
    std::shared_ptr<VideoFrame> last = std::make_shared<VideoFrame>();
    bool haveDecoded = false;
    bool hasNext = false;
    double nextTime = 0;
    bool ended = false;

    // Also cleans up when open() gives up halfway: members not yet allocated are null, which the
    // free calls accept.
    ~Impl() {
        if (!av) return;
        av->av_frame_free(&frame);
        av->av_packet_free(&packet);
        av->avcodec_free_context(&codec);
        if (format) av->avformat_close_input(&format);
    }

    // Converts stream units to seconds: with a time base of 1/90000, timestamp 180000 is 2 s. A
    // picture without a timestamp takes the time of the one before it, so it is due at once.
    double timeOf(const AVFrame& f) const {
        std::int64_t ts =
            f.best_effort_timestamp != AV_NOPTS_VALUE ? f.best_effort_timestamp : f.pts;
        return ts == AV_NOPTS_VALUE ? last->time : double(ts) * timeBase;
    }

    bool rewind() {
        if (av->av_seek_frame(format, stream, 0, AVSEEK_FLAG_BACKWARD) < 0) return false;
        // The flush drops pictures held from the old position and lets a decoder that was already
        // drained take packets again.
        av->avcodec_flush_buffers(codec);
        av->av_frame_unref(frame);
        // With haveDecoded cleared, frameAt() takes the first picture it meets, while `last` stays
        // until that one replaces it.
        haveDecoded = hasNext = ended = false;
        return true;
    }

    // The next picture in decoding order, into `frame`; false at the end or on an error.
    bool decodeNext() {
        while (true) {
            // Asks for a picture before feeding more data, since one packet may yield none or
            // several. EAGAIN is the decoder's request for another packet.
            int got = av->avcodec_receive_frame(codec, frame);
            if (got == 0) return true;
            if (got != AVERROR(EAGAIN)) return false;  // end of stream or a broken decoder
            int read = av->av_read_frame(format, packet);
            if (read < 0) {
                av->avcodec_send_packet(codec, nullptr);  // drain what is held back
                continue;
            }
            if (packet->stream_index == stream) av->avcodec_send_packet(codec, packet);
            // Packets of other streams, such as sound, are skipped but must be released all the
            // same.
            av->av_packet_unref(packet);
        }
    }

    base::Status keep(const std::string& path) {
        const auto* desc = av->av_pix_fmt_desc_get(AVPixelFormat(frame->format));
        const bool planarYuv = desc &&
                               !(desc->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL)) &&
                               desc->nb_components >= 3 && desc->comp[0].depth == 8 &&
                               (desc->flags & AV_PIX_FMT_FLAG_PLANAR) && desc->log2_chroma_w <= 1 &&
                               desc->log2_chroma_h <= 1;
        if (!planarYuv)
            return mediaError(
                kMediaUndecodableError, path,
                std::string("unsupported picture format ") + (desc ? desc->name : "unknown"));
        // YUVJ420P and YUVJ444P mean full range by their format, even where color_range was left
        // unspecified.
        const bool full = frame->color_range == AVCOL_RANGE_JPEG ||
                          frame->format == AV_PIX_FMT_YUVJ420P ||
                          frame->format == AV_PIX_FMT_YUVJ444P;
        // A new object per picture: whoever holds the previous one keeps it unchanged.
        auto next = std::make_shared<VideoFrame>();
        next->width = frame->width;
        next->height = frame->height;
        next->time = nextTime;
        // A chroma shift of 1 halves that direction and 0 keeps it whole: 4:2:0 passes 1 and 1,
        // 4:4:4 passes 0 and 0.
        yuvToRgba(*frame, full, desc->log2_chroma_w, desc->log2_chroma_h, next->rgba);
        last = std::move(next);
        return {};
    }
};

VideoFrameReader::VideoFrameReader(std::unique_ptr<Impl> impl, std::string path)
    : impl_(std::move(impl)), path_(std::move(path)) {}

VideoFrameReader::~VideoFrameReader() = default;

base::Result<std::unique_ptr<VideoFrameReader>> VideoFrameReader::open(const std::string& path) {
    // The error_code overload reports a failed lookup as false instead of throwing.
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec))
        return mediaError(kMediaFileNotFoundError, path, "The file does not exist.");
    auto impl = std::make_unique<Impl>();
    impl->av = detail::libAv();
    if (!impl->av)
        return mediaError(kMediaUnreadableError, path, "The media libraries cannot be loaded.");
    impl->format = detail::openPlayedContainer(*impl->av, path);
    if (!impl->format)
        return mediaError(kMediaUnreadableError, path, "The file is not a media file.");
    const AVCodec* decoder = nullptr;
    // Picks the stream and its decoder together, so a video stream that has no decoder here also
    // ends in the no-video error.
    impl->stream =
        impl->av->av_find_best_stream(impl->format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (impl->stream < 0 || !decoder)
        return mediaError(kMediaNoVideoError, path, "The file has no video.");
    AVStream* stream = impl->format->streams[impl->stream];
    impl->timeBase = av_q2d(stream->time_base);
    impl->codec = impl->av->avcodec_alloc_context3(decoder);
    impl->packet = impl->av->av_packet_alloc();
    impl->frame = impl->av->av_frame_alloc();
    if (!impl->codec || !impl->packet || !impl->frame ||
        impl->av->avcodec_parameters_to_context(impl->codec, stream->codecpar) < 0)
        return mediaError(kMediaUndecodableError, path, "The video decoder cannot start.");
    impl->codec->thread_count = 1;  // one picture at a time; the same pictures on every machine
    if (impl->av->avcodec_open2(impl->codec, decoder, nullptr) < 0)
        return mediaError(kMediaUndecodableError, path, "The video decoder cannot start.");
    // The constructor is private, so make_unique cannot call it.
    return std::unique_ptr<VideoFrameReader>(new VideoFrameReader(std::move(impl), path));
}

base::Result<std::shared_ptr<const VideoFrame>> VideoFrameReader::frameAt(double seconds) {
    Impl& d = *impl_;
    // NaN would make every comparison below false and decode the file to its end; infinity would
    // do the same.
    if (!std::isfinite(seconds)) seconds = 0;
    // Times a hair before the picture's own (clock arithmetic) still mean that picture.
    constexpr double kSlack = 1e-6;
    // Decoding only runs forward, so a time before the shown picture means starting again from the
    // beginning.
    if (d.haveDecoded && seconds + kSlack < d.last->time && !d.rewind())
        return mediaError(kMediaUndecodableError, path_, "The video cannot be rewound.");
    while (true) {
        if (!d.hasNext) {
            // Once the decoder has run dry it is not asked again, and later times keep getting the
            // last picture until a rewind.
            if (d.ended || !d.decodeNext()) {
                d.ended = true;
                break;
            }
            d.hasNext = true;
            d.nextTime = d.timeOf(*d.frame);
        }
        // A picture that starts later waits, unless nothing has been shown yet.
        if (d.haveDecoded && d.nextTime > seconds + kSlack) break;
        BASE_TRY(d.keep(path_));
        d.haveDecoded = true;
        d.hasNext = false;
        // The pixels have been copied by now, so the decoder's buffer can go.
        d.av->av_frame_unref(d.frame);
        // Only a first picture can start later than asked; stopping here saves decoding the one
        // after it.
        if (d.last->time > seconds + kSlack) break;
    }
    if (!d.haveDecoded)
        return mediaError(kMediaUndecodableError, path_, "The video has no picture.");
    return std::shared_ptr<const VideoFrame>(d.last);
}

}  // namespace media
