/*
 * Runs a photo library over a folder of real files and checks what it lists, what it answers for a
 * URL and what it writes back. The fixture makes the folder, fills it with generated PNGs and
 * turns the library's callbacks into a plain return value by running the main loop until one of
 * them is called. A test puts its files in place first and asks by URL afterwards. Saving goes the
 * other way: a bitmap goes in, a URL comes out, and that URL is then read again or looked for in
 * the listing.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <optional>
#include <string>

#include "platform/base/AtomicFile.h"
#include "platform/base/Files.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/Image.h"
#include "platform/svc/PhotoLibrary.h"
#include "support/NamedPipe.h"

namespace {

using svc::PhotoLibrary;

// The folder has the same path under the home in each test, so a test that expects an exact
// listing needs a home that starts without pictures.
class PhotoLibraryTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(base::files::createDirectories(folder)); }
    void addPhoto(const std::string& name, int width, int height) {
        ASSERT_TRUE(gfx::Image::filled(gfx::Color(1, 0, 0, 1), {double(width), double(height)})
                        ->writePng(base::files::join(folder, name))
                        .ok());
    }
    // What the library answered for a URL: an asset, none, or a failure.
    struct Answer {
        // Both callbacks raise this one count. A count of 1 with neither asset nor failure set
        // means the library answered that there is no such photo.
        int calls = 0;
        std::optional<PhotoLibrary::Asset> asset;
        std::optional<base::Error> failure;
    };
    Answer ask(const std::string& url) {
        Answer answer;
        library.assetForURL(
            url,
            [&](std::optional<PhotoLibrary::Asset> asset) {
                ++answer.calls;
                answer.asset = std::move(asset);
            },
            [&](const base::Error& error) {
                ++answer.calls;
                answer.failure = error;
            });
        // The loop has not run yet, so a callback made inside assetForURL itself would already
        // show here.
        EXPECT_EQ(answer.calls, 0) << "answers come later";
        // A photo is decoded on a background queue.
        EXPECT_TRUE(base::RunLoop::main().runUntil([&] { return answer.calls > 0; }, 10));
        return answer;
    }

    // Has to stay above the library, whose initialiser reads it: members are built in the order
    // they are declared.
    std::string folder = base::files::join(base::files::home(), "Photos");
    PhotoLibrary library{folder};
};

TEST_F(PhotoLibraryTest, AssetURLsNameOnlyPlainImageFiles) {
    // The name is judged after the percent escapes are undone: "..%2Fsecret.png" becomes
    // "../secret.png", which would lead out of the folder, and gives no name. The extension may be
    // in capitals, as "my%20run.JPG" shows.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"assets-library://asset/asset?id=beach.png", "beach.png"},
        {"assets-library://asset/asset?id=my%20run.JPG", "my run.JPG"},
        {"assets-library://asset/asset?id=..%2Fsecret.png", std::nullopt},
        {"assets-library://asset/asset?id=%2Fetc%2Fx.png", std::nullopt},
        {"assets-library://asset/asset?id=.hidden.png", std::nullopt},
        {"assets-library://asset/asset?id=notes.txt", std::nullopt},
        {"assets-library://asset/asset?id=", std::nullopt},
        {"file:///tmp/beach.png", std::nullopt},
    };
    for (const auto& [url, name] : cases) {
        SCOPED_TRACE(url);
        EXPECT_EQ(PhotoLibrary::fileNameOfURL(url), name);
    }
    // The space has to be written into the URL in a form that the reader turns back into the same
    // name.
    EXPECT_EQ(PhotoLibrary::fileNameOfURL(PhotoLibrary::urlForFileName("a b.png")), "a b.png");
}

TEST_F(PhotoLibraryTest, ListsAndReadsAssetsWithTheirOrientation) {
    // Added in reverse, so that the order checked below comes from the names and not from when the
    // files were made.
    addPhoto("b.png", 6, 4);
    addPhoto("a.png", 3, 2);
    // A side file is named after the whole picture name, extension included. It is not listed
    // itself: the folder holds four files in the end and gives two URLs.
    ASSERT_TRUE(base::writeFileAtomically(base::files::join(folder, "b.png.json"),
                                          R"({"orientation": 3, "metadata": {"ISO": 100}})")
                    .ok());
    ASSERT_TRUE(base::writeFileAtomically(base::files::join(folder, "notes.txt"), "x").ok());
    const auto urls = library.assetURLs();
    ASSERT_EQ(urls.size(), 2u);
    EXPECT_EQ(urls[0], PhotoLibrary::urlForFileName("a.png"));

    auto b = ask(urls[1]);
    ASSERT_TRUE(b.asset);
    // The size is the stored 6 by 4 although the orientation is 3: the library reports the turn
    // and leaves applying it to its caller.
    EXPECT_EQ(b.asset->bitmap.width, 6);
    EXPECT_EQ(b.asset->bitmap.height, 4);
    EXPECT_EQ(b.asset->orientation, 3);
    EXPECT_EQ(b.asset->metadata["ISO"].intValue(), 100);
    auto a = ask(urls[0]);
    ASSERT_TRUE(a.asset);
    EXPECT_EQ(a.asset->orientation, 0);
}

TEST_F(PhotoLibraryTest, MissingUnreadableAndForeignAssets) {
    ASSERT_TRUE(base::writeFileAtomically(base::files::join(folder, "broken.png"), "not png").ok());
    // A well-formed name with no file behind it is not an error: one call, with neither asset nor
    // failure.
    auto missing = ask(PhotoLibrary::urlForFileName("gone.png"));
    EXPECT_EQ(missing.calls, 1);
    EXPECT_FALSE(missing.asset);
    EXPECT_FALSE(missing.failure);
    // Decodes to "../../passwd.png". A refused name must still be answered, and just once, or a
    // caller would wait for ever.
    auto outside = ask("assets-library://asset/asset?id=..%2F..%2Fpasswd.png");
    EXPECT_EQ(outside.calls, 1);
    EXPECT_FALSE(outside.asset);
    auto broken = ask(PhotoLibrary::urlForFileName("broken.png"));
    EXPECT_TRUE(broken.failure);
    // A photo whose header reads but whose body is cut short cannot be read either.
    base::Data png = *gfx::Image::filled(gfx::Color(1, 0, 0, 1), {40, 30})->pngData();
    png.resize(png.size() / 2);
    ASSERT_TRUE(base::writeFileAtomically(base::files::join(folder, "cut.png"), png).ok());
    auto cut = ask(PhotoLibrary::urlForFileName("cut.png"));
    EXPECT_FALSE(cut.asset);
    EXPECT_TRUE(cut.failure);
    // A library whose folder does not exist reports a failure, unlike a single file missing from a
    // folder that does.
    PhotoLibrary nowhere(base::files::join(folder, "none"));
    int failures = 0;
    nowhere.assetForURL(PhotoLibrary::urlForFileName("a.png"), nullptr,
                        [&](const base::Error&) { ++failures; });
    base::RunLoop::main().runPending();
    EXPECT_EQ(failures, 1);
}

// A named pipe (or a link to one) or a folder under a picture's name is left out of the album, and
// asked for by its address it fails at once: the picker is never held.
TEST_F(PhotoLibraryTest, WhatIsNoRegularFileIsLeftOutOfTheAlbum) {
    addPhoto("beach.png", 4, 4);
    testsupport::NamedPipe pipe(base::files::join(folder, "pipe.png"));
    ASSERT_TRUE(pipe.made());
    // The link has a picture's name and leads to the pipe, so neither the name nor the link alone
    // tells what lies behind it.
    ASSERT_EQ(::symlink(pipe.path().c_str(), base::files::join(folder, "link.jpg").c_str()), 0);
    ASSERT_TRUE(base::files::createDirectories(base::files::join(folder, "folder.png")));
    EXPECT_EQ(library.assetURLs(),
              std::vector<std::string>{PhotoLibrary::urlForFileName("beach.png")});
    // Opening a pipe for reading normally blocks until a writer comes, so these lookups must find
    // out what the file is without such an open.
    for (const char* name : {"pipe.png", "link.jpg"}) {
        SCOPED_TRACE(name);
        auto answer = ask(PhotoLibrary::urlForFileName(name));
        EXPECT_EQ(answer.calls, 1);
        EXPECT_FALSE(answer.asset);
    }
    EXPECT_FALSE(pipe.heldAReader());
}

TEST_F(PhotoLibraryTest, SideFilesThatMakeNoSenseMeanUp) {
    for (const char* json : {"", "[]", "{\"orientation\": 9}", "{\"orientation\": -1}",
                             "{\"orientation\": \"x\"}", "{\"metadata\": 3}"}) {
        SCOPED_TRACE(json);
        // Both outputs start with values that differ from the expected ones, which shows that
        // readSideFile resets them and does not just leave them alone. An orientation of 9 or -1
        // comes out as 0, not as the nearest valid number.
        int orientation = 5;
        base::Value metadata = base::Value::dictionary({{"x", 1}});
        PhotoLibrary::readSideFile(json, orientation, metadata);
        EXPECT_EQ(orientation, 0);
        EXPECT_TRUE(metadata.isNull());
    }
}

TEST_F(PhotoLibraryTest, SavedPhotosComeBackWithOrientationAndMetadata) {
    // The sides differ so that a turn would show: width 5 together with orientation 6 means the
    // pixels are kept as given and the orientation is kept beside them.
    auto bitmap = gfx::RawBitmap::fromImage(*gfx::Image::filled(gfx::Color(0, 1, 0, 1), {5, 7}));
    ASSERT_TRUE(bitmap);
    std::string url;
    library.writeImageToSavedPhotosAlbum(*bitmap, 6, base::Value::dictionary({{"Make", "Cam"}}),
                                         [&](const std::string& u, const auto& error) {
                                             EXPECT_FALSE(error);
                                             url = u;
                                         });
    base::RunLoop::main().runPending();
    ASSERT_FALSE(url.empty());
    auto saved = ask(url);
    ASSERT_TRUE(saved.asset);
    EXPECT_EQ(saved.asset->bitmap.width, 5);
    EXPECT_EQ(saved.asset->orientation, 6);
    EXPECT_EQ(saved.asset->metadata["Make"].stringValue(), "Cam");

    // From here a save has to answer once, with an error and an empty URL.
    library.setFailsWrites(true);
    int calls = 0;
    library.writeImageToSavedPhotosAlbum(*bitmap, 0, {}, [&](const std::string& u, const auto& e) {
        ++calls;
        EXPECT_TRUE(u.empty());
        EXPECT_TRUE(e);
    });
    base::RunLoop::main().runPending();
    EXPECT_EQ(calls, 1);
}

// The person's photo library may be a link to the folder their pictures are kept in: a saved photo
// goes there.
TEST_F(PhotoLibraryTest, ALibraryThatLinksToThePicturesFolderTakesSavedPhotos) {
    const std::string linked = base::files::join(base::files::home(), "Pictures");
    ASSERT_EQ(::symlink(folder.c_str(), linked.c_str()), 0);
    PhotoLibrary pictures(linked);
    auto bitmap = gfx::RawBitmap::fromImage(*gfx::Image::filled(gfx::Color(0, 1, 0, 1), {3, 3}));
    ASSERT_TRUE(bitmap);
    std::string url;
    pictures.writeImageToSavedPhotosAlbum(*bitmap, 0, {}, [&](const std::string& u, const auto& e) {
        EXPECT_FALSE(e);
        url = u;
    });
    base::RunLoop::main().runPending();
    ASSERT_FALSE(url.empty());
    // The URL made through the link equals the one listed through the real folder, so it carries
    // the file's name and not the path of the library that made it.
    EXPECT_EQ(library.assetURLs(), std::vector<std::string>{url});
}

}  // namespace
