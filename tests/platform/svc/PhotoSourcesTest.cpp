// The camera stand-in, the image picker over the photo library and the camera, and the device
// services a run sets from the environment (the location, the geocoder's place, Facebook).
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sstream>

#include "content/HostileMedia.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/Files.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/Image.h"
#include "platform/svc/Camera.h"
#include "platform/svc/ImagePickerController.h"
#include "platform/svc/LocationServices.h"
#include "platform/svc/PhotoLibrary.h"
#include "platform/svc/RecordingFacebookSession.h"
#include "platform/svc/TerminalCommands.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/TerminalFrontEnd.h"
#include "platform/ui/TestDriver.h"
#include "support/PhotoSources.h"

namespace {

using Source = svc::ImagePickerController::SourceType;

// Keeps a copy of each pick, to be looked at after the picker's call has returned, and counts
// cancels apart from picks, so that a test can tell that one came without the other.
struct Recorder : svc::ImagePickerControllerDelegate {
    void imagePickerController(svc::ImagePickerController&, const svc::PickedMedia& m) override {
        picks.push_back(m);
    }
    void imagePickerControllerDidCancel(svc::ImagePickerController&) override { ++cancels; }
    std::vector<svc::PickedMedia> picks;
    int cancels = 0;
};

TEST(Camera, TakesItsConfiguredPictureOrIsNotThere) {
    // Needs a process in which no camera picture has been set yet, by code or by environment.
    EXPECT_FALSE(svc::Camera::isAvailable());
    EXPECT_FALSE(svc::Camera::takePicture());
    svc::Camera::setPicture(base::files::join(base::files::home(), "missing.png"));
    EXPECT_FALSE(svc::Camera::isAvailable()) << "a file that is not there is no camera";

    std::string path = base::files::join(base::files::home(), "shot.png");
    ASSERT_TRUE(gfx::Image::filled(gfx::Color::green(), {30, 20})->writePng(path).ok());
    // The picture can also be named by the environment, with no path from code. The variable
    // belongs to the whole process, so it is unset at the end, or later tests would find a camera.
    setenv(svc::Camera::kPictureVariable, path.c_str(), 1);
    svc::Camera::setPicture("");
    ASSERT_TRUE(svc::Camera::isAvailable()) << "from the environment";
    auto shot = svc::Camera::takePicture();
    ASSERT_TRUE(shot && shot->image);
    EXPECT_EQ(shot->image->size(), (gfx::Size{30, 20}));
    unsetenv(svc::Camera::kPictureVariable);
}

// An empty library counts as unavailable just as a missing camera does, so the first two checks
// need a home without pictures. One picture in each source is enough to turn the answer.
TEST(ImagePicker, ASourceIsAvailableWhenItHasSomethingToGive) {
    EXPECT_FALSE(svc::ImagePickerController::isSourceTypeAvailable(Source::PhotoLibrary));
    EXPECT_FALSE(svc::ImagePickerController::isSourceTypeAvailable(Source::Camera));
    testsupport::addLibraryPicture("a.png", 10, 10);
    testsupport::setCameraPicture(10, 10);
    EXPECT_TRUE(svc::ImagePickerController::isSourceTypeAvailable(Source::PhotoLibrary));
    EXPECT_TRUE(svc::ImagePickerController::isSourceTypeAvailable(Source::Camera));
}

// What a pick hands over, from each source, with and without editing.
TEST(ImagePicker, APickHandsOverTheOriginalTheCentredSquareAndWhereItCameFrom) {
    // Wider than high, so that both the turn to upright and the cut to a square change its size.
    std::string url = testsupport::addLibraryPicture("wide.png", 80, 40);
    std::string folder = svc::PhotoLibrary::defaultFolder();
    // A side file: the photo lies on its side (orientation 3) and has metadata.
    ASSERT_TRUE(base::writeFileAtomically(base::files::join(folder, "wide.png.json"),
                                          R"({"orientation": 3, "metadata": {"Make": "X"}})")
                    .ok());
    testsupport::setCameraPicture(60, 90);
    struct Case {
        const char* name;
        Source source;
        bool editing;
        gfx::Size original;
        // None means the pick must carry no edited image at all, not one equal to the original.
        std::optional<gfx::Size> edited;
        std::string url;
    };
    // Orientation 3 is a quarter turn, so the stored 80 by 40 is handed over as 40 by 80. Editing
    // cuts a square as wide as the shorter side: 40 from 40 by 80, and 60 from the camera's 60 by
    // 90. A camera picture lies in no library and so has no reference URL.
    const Case cases[] = {
        {"library, turned upright", Source::PhotoLibrary, false, {40, 80}, std::nullopt, url},
        {"library, edited", Source::PhotoLibrary, true, {40, 80}, gfx::Size{40, 40}, url},
        {"camera", Source::Camera, false, {60, 90}, std::nullopt, ""},
        {"camera, edited", Source::Camera, true, {60, 90}, gfx::Size{60, 60}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new picker and recorder for each case, so that the count of picks starts at zero.
        auto picker = std::make_shared<svc::ImagePickerController>();
        auto recorder = std::make_shared<Recorder>();
        picker->setDelegate(recorder);
        picker->setSourceType(c.source);
        picker->setAllowsEditing(c.editing);
        if (c.source == Source::Camera) {
            // The camera hands its picture over before this call returns, so only the library
            // branch has to run the loop before the picks are counted.
            picker->takePicture();
        } else {
            picker->pickAssetWithURL(c.url);
            EXPECT_TRUE(recorder->picks.empty()) << "the library answers on the main loop";
            ASSERT_TRUE(
                base::RunLoop::main().runUntil([&] { return !recorder->picks.empty(); }, 10));
        }
        ASSERT_EQ(recorder->picks.size(), 1u);
        const auto& media = recorder->picks[0];
        ASSERT_TRUE(media.originalImage);
        EXPECT_EQ(media.originalImage->size(), c.original);
        // The size is read only if there is an edited image. Without one the optional stays empty
        // and is compared with the case's empty value.
        EXPECT_EQ(media.editedImage ? std::optional(media.editedImage->size()) : std::nullopt,
                  c.edited);
        EXPECT_EQ(media.referenceURL, c.url);
        if (c.source == Source::PhotoLibrary) {
            EXPECT_EQ(media.metadata["Make"], base::Value("X"));
        }
    }
}

// The camera's shutter shows its title whole inside the button, centred, in every language.
TEST(ImagePicker, TheShutterHoldsItsTitleInEveryLanguage) {
    testsupport::setCameraPicture(10, 10);
    for (const char* language : {"en", "de", "es", "fr", "it", "ru"}) {
        SCOPED_TRACE(language);
        (void)base::UserDefaults::standard()->set(base::UserDefaults::kAppleLanguagesKey,
                                                  base::Value::array({language}));
        // Made after the language is set, so that the button gets its title and width in that
        // language.
        auto picker = std::make_shared<svc::ImagePickerController>();
        picker->setSourceType(Source::Camera);
        std::shared_ptr<ui::Button> shutter;
        // The shutter is known by being a button without an outlet name among the direct subviews.
        // The last match is kept, so a second unnamed button added to the picker could be measured
        // in its place.
        for (const auto& v : picker->view()->subviews())
            if (auto b = std::dynamic_pointer_cast<ui::Button>(v); b && b->outletName().empty())
                shutter = b;
        ASSERT_TRUE(shutter);
        // The title's rectangle is in the button's own coordinates, so it is held against 0 and
        // the width of the bounds. The centring below uses the frame, which is in the coordinates
        // of the picker's view.
        const gfx::Rect title = shutter->titleRect();
        EXPECT_TRUE(title.x() >= 0 && title.maxX() <= shutter->bounds().width())
            << shutter->currentTitle() << " " << title.description();
        // A short title does not make the button narrower than this, while a long one has to fit
        // by the check above.
        EXPECT_GE(shutter->frame().width(), 120);
        EXPECT_DOUBLE_EQ(shutter->frame().midX(), picker->view()->bounds().width() / 2);
    }
    (void)base::UserDefaults::standard()->set(base::UserDefaults::kAppleLanguagesKey,
                                              base::Value::array({"en"}));
}

// A tapped photo is read off the main thread with the indicator running: one of many pixels comes
// at a reduced scale, one that cannot be read says so and the picker stays for another pick.
TEST(ImagePicker, ATappedPhotoThatCannotBeReadSaysSo) {
    const std::string folder = svc::PhotoLibrary::defaultFolder();
    ASSERT_TRUE(base::files::createDirectories(folder));
    // Writes the file and returns its URL, so that building the table of cases also fills the
    // folder. All four files are there before the first picker is made.
    auto put = [&](const std::string& name, const std::string& bytes) {
        EXPECT_TRUE(base::writeFileAtomically(base::files::join(folder, name), bytes).ok());
        return svc::PhotoLibrary::urlForFileName(name);
    };
    auto jpeg = gfx::Image::filled(gfx::Color::red(), {64, 48})->jpegData(0.9);
    struct Case {
        const char* name;
        std::string url;
        std::optional<gfx::Size> picked;  // none: the alert
    };
    // Both large pictures have 67,108,864 pixels (16384 x 4096 and 8192 x 8192), yet they end
    // differently: the PNG is refused, while the JPEG arrives with each side divided by four, 8192
    // / 4 = 2048, which leaves a sixteenth of the pixels.
    const Case cases[] = {
        {"a JPEG cut short",
         put("cut.jpg", std::string(jpeg->begin(), jpeg->begin() + long(jpeg->size() / 2))),
         std::nullopt},
        {"a PNG of 64 million pixels", put("wide.png", peers::hostile_media::hugePng(16384, 4096)),
         std::nullopt},
        {"a JPEG of 64 million pixels", put("big.jpg", peers::hostile_media::hugeJpeg(8192, 8192)),
         gfx::Size{2048, 2048}},
        {"a whole JPEG", put("whole.jpg", std::string(jpeg->begin(), jpeg->end())),
         gfx::Size{64, 48}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto picker = std::make_shared<svc::ImagePickerController>();
        auto recorder = std::make_shared<Recorder>();
        picker->setDelegate(recorder);
        picker->setUnreadableAlert({"Error", "This picture cannot be used.", "OK"});
        // Looked up before the tap, so that the indicator can be seen at rest first, then running,
        // then at rest again.
        std::shared_ptr<ui::ActivityIndicatorView> activity;
        for (const auto& v : picker->view()->subviews())
            if (auto a = std::dynamic_pointer_cast<ui::ActivityIndicatorView>(v)) activity = a;
        ASSERT_TRUE(activity);
        EXPECT_FALSE(activity->isAnimating());
        ui::TestDriver driver(picker->view());
        // The list shows each photo under its file name, and the driver finds the row to tap by
        // that text.
        ASSERT_TRUE(driver.tap(*svc::PhotoLibrary::fileNameOfURL(c.url)));
        // The loop has not run since the tap, so the indicator has to be started by the tap itself
        // and not by the reading.
        EXPECT_TRUE(activity->isAnimating());
        // Waits for the end of picking and not for a pick, since a photo that cannot be read never
        // brings one.
        ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return !picker->isPicking(); }, 20));
        EXPECT_FALSE(activity->isAnimating());
        auto alerts = ui::AlertView::visibleAlerts();
        if (c.picked) {
            EXPECT_TRUE(alerts.empty());
            ASSERT_EQ(recorder->picks.size(), 1u);
            ASSERT_TRUE(recorder->picks[0].originalImage);
            EXPECT_EQ(recorder->picks[0].originalImage->size(), *c.picked);
            continue;
        }
        EXPECT_TRUE(recorder->picks.empty());
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0]->title(), "Error");
        EXPECT_EQ(alerts[0]->message(), "This picture cannot be used.");
        // Visible alerts are shared by the whole process. One left open would be counted in the
        // next case, which may expect none.
        alerts[0]->dismissWithClickedButtonIndex(0, false);
        // A failed read is not a cancel: the delegate hears nothing, and the choice stays with the
        // person.
        EXPECT_EQ(recorder->cancels, 0);
    }
}

TEST(ImagePicker, TheLibraryListsAssetsByNameAndCancelOnlyTellsTheDelegate) {
    testsupport::addLibraryPicture("b.png", 10, 10);
    testsupport::addLibraryPicture("a.png", 10, 10);
    auto picker = std::make_shared<svc::ImagePickerController>();
    auto recorder = std::make_shared<Recorder>();
    picker->setDelegate(recorder);
    auto root = picker->view();
    std::vector<std::string> titles;
    // A std::function because the lambda calls itself by name. It goes depth first and takes a
    // button's title before looking inside the button, so the titles come in the order of the view
    // tree.
    std::function<void(const ui::View&)> collect = [&](const ui::View& view) {
        for (const auto& v : view.subviews()) {
            if (auto b = std::dynamic_pointer_cast<ui::Button>(v))
                titles.push_back(b->titleForState(ui::ControlState::Normal).value_or(""));
            collect(*v);
        }
    };
    collect(*root);
    // The pictures were added as b, then a, so this order is by name.
    EXPECT_EQ(titles, (std::vector<std::string>{"Cancel", "a.png", "b.png"}));
    // Cancelling tells the delegate and does no more: the same picker is used for another request
    // just below.
    picker->cancel();
    EXPECT_EQ(recorder->cancels, 1);
    EXPECT_TRUE(recorder->picks.empty());
    picker->pickAssetWithURL(svc::PhotoLibrary::urlForFileName("gone.png"));
    // The condition never holds, so the loop runs for its full time. That a pick does not come can
    // only be seen by giving it time to come.
    base::RunLoop::main().runUntil([] { return false; }, 0.05);
    EXPECT_TRUE(recorder->picks.empty()) << "a missing asset picks nothing";
}

TEST(DevicePosition, RunningManagersGetItAndDenialTakesItAway) {
    svc::LocationManager early;
    std::vector<svc::Location> heard;
    early.setUpdateHandler([&](const svc::Location& l, double) { heard.push_back(l); });
    // Started before there is a position. Setting one then reaches this manager inside the call,
    // with no turn of the loop, as the count of 1 shows.
    early.startUpdatingLocation();
    svc::LocationServices::setDevicePosition({38.72, -9.14, 0});
    EXPECT_TRUE(svc::LocationServices::locationServicesEnabled());
    EXPECT_EQ(svc::LocationServices::authorizationStatus(),
              svc::LocationServices::Authorization::Authorized);
    ASSERT_EQ(heard.size(), 1u);

    svc::LocationManager late;
    late.setUpdateHandler([&](const svc::Location& l, double) { heard.push_back(l); });
    // Here the position is known already, and the manager hears of it only when the loop runs.
    // Both managers write to the same list, so a total of 2 also means that the early one was not
    // told again.
    late.startUpdatingLocation();
    EXPECT_EQ(heard.size(), 1u) << "on the main loop, not inside the call";
    base::RunLoop::main().runPending();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1], (svc::Location{38.72, -9.14, 0}));

    svc::LocationServices::denyAccess();
    EXPECT_EQ(svc::LocationServices::authorizationStatus(),
              svc::LocationServices::Authorization::Denied);
    // Denial takes away the position as well as the permission, so no old place can be read
    // afterwards.
    EXPECT_FALSE(svc::LocationServices::devicePosition());
}

TEST(DevicePosition, TheTerminalsLocationCommand) {
    svc::registerTerminalCommands();
    std::ostringstream out;
    ui::TerminalFrontEnd terminal(out);
    struct Case {
        const char* line;
        bool ok;
        std::optional<svc::Location> position;
    };
    // The lines run in order against one shared position. A refused line must leave the position
    // of the first one in place: 91 lies beyond the highest latitude of 90, "north" is no number,
    // and a third number is one too many. Reordering the table would change the expected
    // positions.
    const Case cases[] = {
        {"location 38.72 -9.14", true, svc::Location{38.72, -9.14, 0}},
        {"location 91 0", false, svc::Location{38.72, -9.14, 0}},
        {"location north 3", false, svc::Location{38.72, -9.14, 0}},
        {"location 1 2 3", false, svc::Location{38.72, -9.14, 0}},
        {"location denied", true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(terminal.execute(c.line), c.ok);
        EXPECT_EQ(svc::LocationServices::devicePosition(), c.position);
    }
}

TEST(RunSettings, TheGeocoderAndFacebookTakeTheirAnswersFromTheEnvironment) {
    // These have to be set before the geocoder and the session are asked, since their answers come
    // from here.
    setenv(svc::Geocoder::kPlaceVariable, R"({"name": "Lisbon", "country": "Portugal"})", 1);
    setenv(svc::RecordingFacebookSession::kTokenVariable, "peer-token", 1);
    setenv(svc::RecordingFacebookSession::kMeVariable, R"({"id": "fb-2", "name": "Bo"})", 1);
    std::vector<svc::Placemark> places;
    svc::Geocoder::reverseGeocodeLocation(
        {1, 2, 0}, [&](const std::vector<svc::Placemark>& found, const auto&) { places = found; });
    // The geocoder answers through the main loop, while the graph requests below have filled their
    // result by the time they return. The coordinates asked for have no part in the answer.
    base::RunLoop::main().runPending();
    ASSERT_EQ(places.size(), 1u);
    EXPECT_EQ(places[0].name, "Lisbon");
    EXPECT_EQ(places[0].country, "Portugal");

    svc::RecordingFacebookSession facebook;
    facebook.openWithReadPermissions({"email"}, true, 0, 0, {});
    EXPECT_EQ(facebook.accessToken(), "peer-token");
    base::Value me;
    facebook.startGraphRequest("me", {}, "GET", [&](const base::Value& v, const auto&) { me = v; });
    EXPECT_EQ(me["name"], base::Value("Bo"));
    // From now on this answer takes the place of the environment's for the same path, although the
    // variable is still set.
    facebook.setGraphAnswer("me", base::Value::dictionary({{"id", "7"}}));
    facebook.startGraphRequest("me", {}, "GET", [&](const base::Value& v, const auto&) { me = v; });
    EXPECT_EQ(me["id"], base::Value("7")) << "a script set in code wins";
    // The variables outlive the test in this process, so they are taken out again.
    for (const char* name :
         {svc::Geocoder::kPlaceVariable, svc::RecordingFacebookSession::kTokenVariable,
          svc::RecordingFacebookSession::kMeVariable})
        unsetenv(name);
}

}  // namespace
