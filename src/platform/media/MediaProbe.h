#pragma once

#include <functional>
#include <string>

#include "platform/base/Error.h"
#include "platform/media/MediaTypes.h"

namespace media {

// Reads a media file's container header with libavformat: duration, video presentation size,
// which streams it has. Only the containers the application plays are tried (MPEG-4 / QuickTime,
// MP3), and what is read to learn the streams is bounded. `probe` blocks and is safe on any
// thread; `probeInBackground` probes on a background queue and hands the result to `completion`
// on the main loop, never inside the call. A missing or unreadable file gives an
// error in kMediaErrorDomain (never an exception) and a log line. A file is read once: its
// result is kept until the file's size or modification time changes.
class MediaProbe {
  public:
    static base::Result<MediaInfo> probe(const std::string& path);
    static void probeInBackground(const std::string& path,
                                  std::function<void(const base::Result<MediaInfo>&)> completion);
};

// An error in kMediaErrorDomain about the file at `path`, with `description` as its text.
base::Error mediaError(MediaErrorCode code, const std::string& path,
                       const std::string& description);

}  // namespace media
