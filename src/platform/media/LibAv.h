#pragma once

// The media libraries (libavformat, libavcodec, libavutil), loaded when media is first probed or
// read rather than at start-up: most runs, and every `--version`, never need them. Internal to
// platform/media.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/display.h>
#include <libavutil/pixdesc.h>
}

#include <string>

namespace media::detail {

// Each entry point the media code calls, by its own name.
#define MEDIA_LIBAV_FUNCTIONS(X)              \
    X(avformat, av_find_input_format)         \
    X(avformat, avformat_open_input)          \
    X(avformat, avformat_find_stream_info)    \
    X(avformat, avformat_close_input)         \
    X(avformat, av_find_best_stream)          \
    X(avformat, av_read_frame)                \
    X(avformat, av_seek_frame)                \
    X(avformat, av_stream_get_side_data)      \
    X(avcodec, avcodec_alloc_context3)        \
    X(avcodec, avcodec_free_context)          \
    X(avcodec, avcodec_parameters_to_context) \
    X(avcodec, avcodec_open2)                 \
    X(avcodec, avcodec_send_packet)           \
    X(avcodec, avcodec_receive_frame)         \
    X(avcodec, avcodec_flush_buffers)         \
    X(avcodec, av_packet_alloc)               \
    X(avcodec, av_packet_free)                \
    X(avcodec, av_packet_unref)               \
    X(avutil, av_frame_alloc)                 \
    X(avutil, av_frame_free)                  \
    X(avutil, av_frame_unref)                 \
    X(avutil, av_log_set_level)               \
    X(avutil, av_dict_set)                    \
    X(avutil, av_dict_free)                   \
    X(avutil, av_display_rotation_get)        \
    X(avutil, av_pix_fmt_desc_get)

struct LibAv {
#define MEDIA_LIBAV_MEMBER(library, name) decltype(&::name) name = nullptr;
    MEDIA_LIBAV_FUNCTIONS(MEDIA_LIBAV_MEMBER)
#undef MEDIA_LIBAV_MEMBER
};

// The loaded libraries with their logging quiet, or null when they cannot be loaded (logged
// once). Loads on the first call, from any thread.
const LibAv* libAv();

// The containers the application plays, by the library's names for them: MPEG-4 / QuickTime
// (the exercise videos, ".m4a" sounds) and MP3 (the spoken sounds). A file is only ever opened as
// one of these: letting the library guess among every format it knows lets a hostile file pick
// one that inflates it (a gzip of a gigabyte read as game music).
inline constexpr const char* kPlayedContainers[] = {"mov", "mp3"};
// What opening a file may read to learn its streams.
inline constexpr int kProbeBytes = 1 << 20;

// `path` opened as the first of kPlayedContainers that reads it and finds a stream in it that can
// be played (a picture with a size, a sound with a rate and channels), its stream information
// read within kProbeBytes; null when none does. Close it with avformat_close_input.
AVFormatContext* openPlayedContainer(const LibAv& av, const std::string& path);

}  // namespace media::detail
