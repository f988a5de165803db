#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "content/ContentPeer.h"
#include "platform/base/Files.h"

namespace media_test {

// The committed media of the content peer: a 4 s 320x180 video and 2.56 s spoken sounds.
inline std::string videoFile() {
    return peers::ContentPeer::defaultMediaDir() + "/video.mp4";
}
inline std::string soundFile(const std::string& code = "en") {
    return peers::ContentPeer::defaultMediaDir() + "/sound_" + code + ".mp3";
}
// A media file of the application package.
inline std::string packageFile(const std::string& name) {
    return peers::ContentPeer::defaultResourcesDir() + "/" + name;
}
constexpr double kVideoSeconds = 4.0;
constexpr double kSoundSeconds = 2.56;

// A file with the given bytes in the test's own home.
inline std::string writeTempFile(const std::string& name, const std::string& bytes) {
    std::string path = base::files::join(base::files::tmpPath(), name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

}  // namespace media_test
