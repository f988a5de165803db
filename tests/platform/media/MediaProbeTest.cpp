/*
 * Runs the media probe on good and bad files and compares what it reports with the known media. A
 * probe takes a path and gives either the media's facts (tracks, duration, picture size) or an
 * error with a domain and a code, and the tests check both branches. Most call it directly. One
 * uses the background form, whose answer needs turns of the main loop. The last rewrites a file
 * between probes, so the order of its writes and probes matters.
 */
#include <gtest/gtest.h>

#include <optional>

#include "MediaTestSupport.h"
#include "content/HostileMedia.h"
#include "platform/base/RunLoop.h"
#include "platform/media/MediaProbe.h"

using namespace media;

TEST(MediaProbe, EachPlayedContainerIsRead) {
    struct Case {
        const char* name;
        std::string path;
        // Stands for both expectations: the sound flag must be its opposite, so a case holds
        // either pictures or sound, not both.
        bool video;
    };
    const Case cases[] = {
        {"MPEG-4 video", media_test::videoFile(), true},
        {"MP3 sound", media_test::soundFile("de"), false},
        {"MPEG-4 sound", media_test::packageFile("smallSvist.m4a"), false},
        {"MP3 sound with a tag", media_test::packageFile("svist.mp3"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto info = MediaProbe::probe(c.path);
        // A failed ASSERT leaves the whole test, so later cases do not run; the trace above names
        // the case that stopped it.
        ASSERT_TRUE(info) << info.error().description();
        EXPECT_EQ(info->hasVideo, c.video);
        EXPECT_EQ(info->hasAudio, !c.video);
        // Just a lower bound, since the package files have no length constant to compare with.
        EXPECT_GT(info->duration, 0.5);
    }
}

// The answer comes on the main loop, not inside the call.
TEST(MediaProbe, InTheBackgroundTheAnswerComesOnTheMainLoop) {
    // The optional tells "not called yet" apart from an answer that is itself an error.
    std::optional<base::Result<MediaInfo>> answer;
    MediaProbe::probeInBackground(media_test::videoFile(),
                                  [&](const base::Result<MediaInfo>& info) { answer = info; });
    // Fails if the callback ran inside the call above; the loop has not turned yet.
    EXPECT_FALSE(answer);
    ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return answer.has_value(); }, 10));
    // Looks at the result inside the optional: the probe must have succeeded, not merely answered.
    ASSERT_TRUE(*answer);
    EXPECT_TRUE((*answer)->hasVideo);
}

TEST(MediaProbe, VideoGivesDurationAndPresentationSize) {
    auto info = MediaProbe::probe(media_test::videoFile());
    ASSERT_TRUE(info) << info.error().description();
    EXPECT_NEAR(info->duration, media_test::kVideoSeconds, 0.05);
    // The parentheses keep the preprocessor from splitting the macro's arguments at the comma
    // inside the braces.
    EXPECT_EQ(info->presentationSize, (Size{320, 180}));
    EXPECT_TRUE(info->hasVideo);
    EXPECT_FALSE(info->hasAudio);
}

TEST(MediaProbe, EverySpokenSoundIsAudioOnlyAndAboveThePresenceThreshold) {
    for (const char* code : peers::ContentPeer::kLanguageCodes) {
        SCOPED_TRACE(code);
        auto info = MediaProbe::probe(media_test::soundFile(code));
        ASSERT_TRUE(info);
        EXPECT_NEAR(info->duration, media_test::kSoundSeconds, 0.05);
        EXPECT_TRUE(info->hasAudio);
        EXPECT_FALSE(info->hasVideo);
        EXPECT_EQ(info->presentationSize, Size{});
        // A size that cannot be read counts as 0, so a missing file fails here too.
        EXPECT_GT(base::files::fileSize(media_test::soundFile(code)).value_or(0), 9000u);
    }
    EXPECT_GT(base::files::fileSize(media_test::videoFile()).value_or(0), 9000u);
}

TEST(MediaProbe, BadFilesGiveErrorsNotCrashes) {
    struct Case {
        const char* name;
        std::string path;
        std::int64_t code;
    };
    // Two codes are told apart: a path with no file behind it, a folder included, is "not found",
    // while a file that exists but cannot be read as media is "unreadable". The temporary files
    // are written while this array is built, so they are in place before the first probe.
    const Case cases[] = {
        {"missing", base::files::join(base::files::tmpPath(), "nothing.mp4"),
         kMediaFileNotFoundError},
        {"empty path", "", kMediaFileNotFoundError},
        {"folder", base::files::tmpPath(), kMediaFileNotFoundError},
        {"empty file", media_test::writeTempFile("empty.mp4", ""), kMediaUnreadableError},
        {"text", media_test::writeTempFile("text.mp4", std::string(20000, 'x')),
         kMediaUnreadableError},
        // A real header followed by nothing: a download cut short.
        {"truncated", media_test::writeTempFile("cut.mp4", std::string(8, '\0') + "ftypisom"),
         kMediaUnreadableError},
        // Containers the application does not play, whatever another reader makes of them: 64 kB
        // of gzip that a reader of game music inflates to 64 MB, and a real sound in WAVE.
        {"gzip bomb",
         media_test::writeTempFile("sound_1.mp3", peers::hostile_media::gzippedGameMusic(64 << 20)),
         kMediaUnreadableError},
        {"wave", media_test::writeTempFile("sound_2.mp3", peers::hostile_media::waveSound()),
         kMediaUnreadableError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto info = MediaProbe::probe(c.path);
        ASSERT_FALSE(info);
        // The domain is checked along with the code, as a bare number could belong to another kind
        // of error.
        EXPECT_EQ(info.error().domain(), kMediaErrorDomain);
        EXPECT_EQ(info.error().code(), c.code);
    }
}

// Probes are kept per file, but a file written again under the same path is read again.
TEST(MediaProbe, AFileWrittenAgainIsProbedAgain) {
    // Reads the whole file as raw bytes; binary mode keeps them unchanged, and the empty braces
    // are the end-of-stream iterator.
    auto bytesOf = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string path =
        media_test::writeTempFile("clip.mp4", bytesOf(media_test::videoFile()));
    auto first = MediaProbe::probe(path);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->hasVideo);
    // Nothing was written in between, so the second answer must agree with the first, kept or not.
    auto again = MediaProbe::probe(path);
    ASSERT_TRUE(again);
    EXPECT_NEAR(again->duration, media_test::kVideoSeconds, 0.05);

    // Same name, hence the same path. A stale answer would still say video and 4 s; the new bytes
    // must give no video and 2.56 s, although the name still ends in mp4.
    media_test::writeTempFile("clip.mp4", bytesOf(media_test::soundFile()));
    auto replaced = MediaProbe::probe(path);
    ASSERT_TRUE(replaced);
    EXPECT_FALSE(replaced->hasVideo);
    EXPECT_NEAR(replaced->duration, media_test::kSoundSeconds, 0.05);

    // The file now has no bytes but still exists, so the code is "unreadable" and neither "not
    // found" nor the earlier success.
    media_test::writeTempFile("clip.mp4", "");
    auto emptied = MediaProbe::probe(path);
    ASSERT_FALSE(emptied);
    EXPECT_EQ(emptied.error().code(), kMediaUnreadableError);
}
