#include <gtest/gtest.h>

#include "MediaTestSupport.h"
#include "platform/media/MediaProbe.h"

using namespace media;

TEST(MediaProbe, VideoGivesDurationAndPresentationSize) {
    auto info = MediaProbe::probe(media_test::videoFile());
    ASSERT_TRUE(info) << info.error().description();
    EXPECT_NEAR(info->duration, media_test::kVideoSeconds, 0.05);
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto info = MediaProbe::probe(c.path);
        ASSERT_FALSE(info);
        EXPECT_EQ(info.error().domain(), kMediaErrorDomain);
        EXPECT_EQ(info.error().code(), c.code);
    }
}

// Probes are kept per file, but a file written again under the same path is read again.
TEST(MediaProbe, AFileWrittenAgainIsProbedAgain) {
    auto bytesOf = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string path =
        media_test::writeTempFile("clip.mp4", bytesOf(media_test::videoFile()));
    auto first = MediaProbe::probe(path);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->hasVideo);
    auto again = MediaProbe::probe(path);
    ASSERT_TRUE(again);
    EXPECT_NEAR(again->duration, media_test::kVideoSeconds, 0.05);

    media_test::writeTempFile("clip.mp4", bytesOf(media_test::soundFile()));
    auto replaced = MediaProbe::probe(path);
    ASSERT_TRUE(replaced);
    EXPECT_FALSE(replaced->hasVideo);
    EXPECT_NEAR(replaced->duration, media_test::kSoundSeconds, 0.05);

    media_test::writeTempFile("clip.mp4", "");
    auto emptied = MediaProbe::probe(path);
    ASSERT_FALSE(emptied);
    EXPECT_EQ(emptied.error().code(), kMediaUnreadableError);
}
