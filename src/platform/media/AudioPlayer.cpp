/*
 * Simulates playing a sound file by arithmetic on the clock, with no audio output. While playing,
 * the position is startTime_ plus the uptime passed since startUptime_; otherwise startTime_ alone
 * holds it. A delayed main-loop task stands for the end of the sound: play and seek arm it, while
 * pause, stop and destruction cancel it.
 */
#include "platform/media/AudioPlayer.h"

#include <algorithm>

#include "platform/base/Clock.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/base/WeakCallback.h"
#include "platform/media/MediaProbe.h"
#include "platform/media/SoundLog.h"

namespace media {

namespace {
double uptime() {
    return base::Clock::current()->uptime();
}
}  // namespace

AudioPlayer::AudioPlayer(Key, std::string path, double duration)
    : path_(std::move(path)), duration_(duration) {}

AudioPlayer::~AudioPlayer() {
    cancelEnd();
}

base::Result<std::shared_ptr<AudioPlayer>> AudioPlayer::initWithContentsOfFile(
    const std::string& path) {
    auto info = BASE_TRY(MediaProbe::probe(path));
    if (!info.hasAudio) {
        LOG_WARNING("audio player: {} holds no sound", path);
        return mediaError(kMediaNoAudioError, path, "The file holds no sound.");
    }
    // make_shared needs a public constructor; the private Key type keeps other code from naming
    // what it takes.
    return std::make_shared<AudioPlayer>(Key{}, path, info.duration);
}

bool AudioPlayer::prepareToPlay() {
    prepared_ = true;
    return true;
}

bool AudioPlayer::play() {
    if (playing_) return true;
    prepared_ = true;
    if (startTime_ >= duration_) startTime_ = 0;
    playing_ = true;
    startUptime_ = uptime();

    SoundLogEntry entry;
    entry.kind = SoundLogEntry::Kind::AudioFile;
    entry.what = base::files::lastPathComponent(path_);
    entry.volume = volume_;
    SoundLog::shared().append(std::move(entry));

    scheduleEnd();
    return true;
}

void AudioPlayer::scheduleEnd() {
    // The earlier task goes first, or a seek while playing would leave two ends pending. With a
    // duration of 10 and startTime_ at 4, the new one falls due in 6 seconds.
    cancelEnd();
    endTask_ = base::RunLoop::main().postDelayed(
        duration_ - startTime_, base::bindWeak(weak_from_this(), &AudioPlayer::reachedEnd));
}

void AudioPlayer::pause() {
    if (!playing_) return;
    // Read before playing_ is cleared: after that, currentTime() returns the old startTime_ and
    // the time played would be lost.
    startTime_ = currentTime();
    playing_ = false;
    cancelEnd();
}

void AudioPlayer::stop() {
    pause();
    prepared_ = false;
}

double AudioPlayer::currentTime() const {
    if (!playing_) return startTime_;
    return std::min(duration_, startTime_ + (uptime() - startUptime_));
}

void AudioPlayer::setCurrentTime(double seconds) {
    startTime_ = std::clamp(seconds, 0.0, duration_);
    if (!playing_) return;
    startUptime_ = uptime();  // a seek while playing: no new sound in the log
    scheduleEnd();
}

void AudioPlayer::setVolume(float volume) {
    volume_ = std::clamp(volume, 0.0f, 1.0f);
}

void AudioPlayer::cancelEnd() {
    if (endTask_) base::RunLoop::main().cancel(endTask_);
    endTask_ = 0;
}

void AudioPlayer::reachedEnd() {
    // The task has run, so there is nothing left to cancel. All state is reset before the delegate
    // is told, which lets it call play() again from 0 inside the callback.
    endTask_ = 0;
    playing_ = false;
    startTime_ = 0;
    auto self = shared_from_this();  // the delegate may drop its player
    if (auto delegate = delegate_.lock()) delegate->audioPlayerDidFinishPlaying(*this, true);
}

}  // namespace media
