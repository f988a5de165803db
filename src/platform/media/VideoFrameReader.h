#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Error.h"

namespace media {

// One decoded picture: straight RGBA rows of `width` pixels, and its time in the file.
struct VideoFrame {
    int width = 0;
    int height = 0;
    double time = 0;
    std::vector<std::uint8_t> rgba;
};

// Reads the pictures of a video file's first video stream, for drawing what a player shows.
// Decodes forward from where it stands and seeks back only when asked for an earlier time, so a
// player's frames in order cost one decode each. One reader per thread.
class VideoFrameReader {
  public:
    // Errors in kMediaErrorDomain: no file, not media, no video, or a picture format we do not
    // convert (planar 4:2:0 and 4:4:4, 8 bits, are the ones exercise videos use).
    static base::Result<std::unique_ptr<VideoFrameReader>> open(const std::string& path);
    ~VideoFrameReader();
    VideoFrameReader(const VideoFrameReader&) = delete;
    VideoFrameReader& operator=(const VideoFrameReader&) = delete;

    const std::string& path() const { return path_; }
    // The picture on show at `seconds`: the last one that starts at or before it (the first
    // picture before the start, the last one past the end). Shared, not copied: the same object
    // comes back until the picture changes.
    base::Result<std::shared_ptr<const VideoFrame>> frameAt(double seconds);

  private:
    struct Impl;
    explicit VideoFrameReader(std::unique_ptr<Impl> impl, std::string path);
    std::unique_ptr<Impl> impl_;
    std::string path_;
};

}  // namespace media
