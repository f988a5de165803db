/*
 * Opens videos and asks for the picture on show at chosen times. Opening checks the container and
 * gives a reader or an error, and frameAt then gives a picture or an error of its own. One reader
 * serves several times in a row, so the order of the requests matters: it covers moving forward,
 * going back and asking twice. The error cases separate files that do not open from one that opens
 * but cannot be decoded.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "MediaTestSupport.h"
#include "platform/media/MediaTypes.h"
#include "platform/media/VideoFrameReader.h"

namespace {

using media::VideoFrameReader;

// Gives an empty string if the file cannot be opened.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The video with every byte of its pictures zeroed: the container still reads, nothing decodes.
std::string zeroedPictures() {
    std::string bytes = readAll(media_test::videoFile());
    // Finds the box that holds the picture data. Its four-letter type and everything before it
    // stay intact, and the rest of the file is zeroed, so this relies on the index the reader
    // needs for opening lying before that box. If the name is not found, the copy stays playable
    // and the test that uses it fails.
    auto at = bytes.find("mdat");
    if (at != std::string::npos)
        std::fill(bytes.begin() + std::ptrdiff_t(at + 4), bytes.end(), '\0');
    return media_test::writeTempFile("zeroed.mp4", bytes);
}

}  // namespace

TEST(VideoFrameReader, GivesThePictureOnShowAtEachTime) {
    auto reader = VideoFrameReader::open(media_test::videoFile());
    ASSERT_TRUE(reader) << reader.error().description();
    struct Case {
        double at;
        // The start of the picture that covers the asked time: 1.25 falls in the one from 1.2 to
        // 1.3. Times below zero give the first picture, and times past the end the last, at 3.9.
        double frameTime;  // ten pictures a second
    };
    // In order, then back in time (a rewind), then past the end.
    const Case cases[] = {{0, 0},      {0.05, 0},   {0.1, 0.1}, {1.25, 1.2},
                          {3.99, 3.9}, {0.35, 0.3}, {-1, 0},    {60, 3.9}};
    // The same reader is used throughout, so 0.35 after 3.99 forces a step back.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        auto frame = (*reader)->frameAt(c.at);
        ASSERT_TRUE(frame);
        const media::VideoFrame& f = **frame;
        EXPECT_NEAR(f.time, c.frameTime, 1e-3);
        EXPECT_EQ(f.width, 320);
        EXPECT_EQ(f.height, 180);
        // Four bytes a pixel with no padding between rows: 230400 bytes.
        ASSERT_EQ(f.rgba.size(), 320u * 180u * 4u);
        // The fourth byte is the first pixel's alpha, which must be opaque.
        EXPECT_EQ(f.rgba[3], 255);
    }
}

TEST(VideoFrameReader, TheSameTimeGivesTheSamePictureAfterARewind) {
    auto reader = VideoFrameReader::open(media_test::videoFile());
    ASSERT_TRUE(reader);
    auto first = (*reader)->frameAt(2.0);
    ASSERT_TRUE(first);
    // Moves the reader on, so that the next request for 2.0 has to go back.
    ASSERT_TRUE((*reader)->frameAt(3.5));
    auto again = (*reader)->frameAt(2.0);
    ASSERT_TRUE(again);
    EXPECT_EQ((*first)->rgba, (*again)->rgba);
    EXPECT_NEAR((*first)->time, 2.0, 1e-3);
    auto other = (*reader)->frameAt(0.5);
    ASSERT_TRUE(other);
    // Without this, a reader that gave one fixed picture would pass the comparison above.
    EXPECT_NE((*first)->rgba, (*other)->rgba);  // the test picture moves
}

TEST(VideoFrameReader, AskingAgainForThePictureOnShowDecodesNothing) {
    auto reader = VideoFrameReader::open(media_test::videoFile());
    ASSERT_TRUE(reader);
    // The player's clock may land a hair before a picture's own time.
    for (double at : {2.4, 2.4 - 1e-9, 2.4 + 1e-9, 1.0 - 1e-12}) {
        SCOPED_TRACE(at);
        auto first = (*reader)->frameAt(at);
        auto second = (*reader)->frameAt(at);
        ASSERT_TRUE(first && second);
        // Both results are still held, so equal addresses can't come from memory being reused.
        EXPECT_EQ(first->get(), second->get());  // the same picture object, not a new decode
    }
}

TEST(VideoFrameReader, FilesWithoutPicturesAreErrors) {
    struct Case {
        std::string path;
        std::int64_t openCode;  // 0: opens, the first picture fails
    };
    const Case cases[] = {
        {"/nonexistent/video.mp4", media::kMediaFileNotFoundError},
        {media_test::writeTempFile("text.mp4", "not a video at all"), media::kMediaUnreadableError},
        {media_test::soundFile(), media::kMediaNoVideoError},
        {zeroedPictures(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto reader = VideoFrameReader::open(c.path);
        if (c.openCode != 0) {
            ASSERT_FALSE(reader);
            EXPECT_EQ(reader.error().code(), c.openCode);
            // There is no reader to ask for a picture in these cases.
            continue;
        }
        ASSERT_TRUE(reader);
        // Opening succeeded on the container alone; the zeroed data is found out here, with a code
        // of its own.
        auto frame = (*reader)->frameAt(1.0);
        ASSERT_FALSE(frame);
        EXPECT_EQ(frame.error().code(), media::kMediaUndecodableError);
    }
}
