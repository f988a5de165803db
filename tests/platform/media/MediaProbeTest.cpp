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
