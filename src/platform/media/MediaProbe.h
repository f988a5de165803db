#pragma once

#include <string>

#include "platform/base/Error.h"
#include "platform/media/MediaTypes.h"

namespace media {

// Reads a media file's container header with libavformat: duration, video presentation size,
// which streams it has. Blocking; safe on any thread. A missing or unreadable file gives an
// error in kMediaErrorDomain (never an exception) and a log line. A file is read once: its
// result is kept until the file's size or modification time changes.
class MediaProbe {
  public:
    static base::Result<MediaInfo> probe(const std::string& path);
};

// An error in kMediaErrorDomain about the file at `path`, with `description` as its text.
base::Error mediaError(MediaErrorCode code, const std::string& path,
                       const std::string& description);

}  // namespace media
