#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/base/Error.h"
#include "platform/media/MediaTypes.h"

namespace media {

class AudioPlayer;

// Told about the end of play, on the main thread. Optional operations.
class AudioPlayerDelegate {
  public:
    virtual ~AudioPlayerDelegate() = default;
    virtual void audioPlayerDidFinishPlaying(AudioPlayer& /*player*/, bool /*successfully*/) {}
};

// Plays a sound file on the shared clock. Nothing is heard: play() writes the file name to the
// SoundLog, and the end falls due on the main run loop after the probed duration (so advance()
// on the manual clock reaches it). At the end the player stops, its time goes back to 0 and the
// delegate hears audioPlayerDidFinishPlaying(true). Main thread only.
class AudioPlayer : public std::enable_shared_from_this<AudioPlayer> {
  public:
    // Probes the file at once; a missing file or one without audio gives the error.
    static base::Result<std::shared_ptr<AudioPlayer>> initWithContentsOfFile(
        const std::string& path);
    ~AudioPlayer();

    const std::string& path() const { return path_; }
    double duration() const { return duration_; }

    bool prepareToPlay();
    bool play();   // from currentTime; true also when already playing
    void pause();  // keeps the time
    void stop();   // like pause, and undoes prepareToPlay; the time stays as it is
    bool isPlaying() const { return playing_; }

    double currentTime() const;
    void setCurrentTime(double seconds);  // clamped to 0...duration

    float volume() const { return volume_; }
    void setVolume(float volume);  // clamped to 0...1

    std::weak_ptr<AudioPlayerDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<AudioPlayerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

  private:
    struct Key {};

  public:
    AudioPlayer(Key, std::string path, double duration);

  private:
    void scheduleEnd();
    void cancelEnd();
    void reachedEnd();

    std::string path_;
    double duration_ = 0;
    bool prepared_ = false;
    bool playing_ = false;
    float volume_ = 1.0f;
    double startTime_ = 0;    // player time when play began, or the paused time
    double startUptime_ = 0;  // clock uptime when play began
    std::uint64_t endTask_ = 0;
    std::weak_ptr<AudioPlayerDelegate> delegate_;
};

}  // namespace media
