#pragma once

#include <cstdint>

namespace media {

// Points, as the layers use them. Kept here so that media needs nothing from gfx or ui.
struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const Rect&) const = default;
};

// What probing a media file found.
struct MediaInfo {
    double duration = 0;    // seconds
    Size presentationSize;  // display size of the video (pixel aspect and rotation applied)
    bool hasVideo = false;
    bool hasAudio = false;
};

constexpr const char* kMediaErrorDomain = "CorvanaMediaErrorDomain";
enum MediaErrorCode : std::int64_t {
    kMediaFileNotFoundError = 1,     // no file at the path
    kMediaUnreadableError = 2,       // not a container libavformat can read
    kMediaNoVideoError = 3,          // readable, but no video stream
    kMediaNoAudioError = 4,          // readable, but no audio stream
    kMediaUnknownCategoryError = 5,  // an audio session category we do not know
    kMediaUndecodableError = 6,      // the pictures cannot be decoded or converted
};

}  // namespace media
