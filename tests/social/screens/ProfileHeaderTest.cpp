// The profile header and the tablet follow list.
#include <gtest/gtest.h>

#include "platform/base/RunLoop.h"
#include "platform/gfx/Image.h"
#include "platform/store/Context.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TestDriver.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSCoreData.h"
#include "social/core/QVSLocalizer.h"
#include "social/core/QVSUser.h"
#include "social/frame/QVSocialCustomization.h"
#include "social/screens/QVSUserFollowTableView.h"
#include "social/screens/QVSUserView.h"
#include "social/screens/QVSocialScreens.h"
#include "support/SocialPeerClient.h"

namespace {

// Looks the key up at the time of the call, so the expected text follows the language that is
// loaded at that moment.
std::string text(const std::string& key) {
    return QVSLocalizer::localizer()->localizedStringWithKey(key);
}

// A stored person with counts and a number of stored follow records each way.
struct StoredPerson {
    // The other persons stand in the order they were made: followers first, then the followed.
    QVSUser user;
    std::vector<store::ObjectPtr> others;
};

// The counts and the stored records are set apart from each other, so a test can make them
// disagree, such as a count of 35 with only 29 records. A count left out stays unset, which is not
// the same as 0.
StoredPerson storePerson(std::int64_t id, std::optional<std::int64_t> followers,
                         std::optional<std::int64_t> following, int storedFollowers,
                         int storedFollowing) {
    auto context = QVSCoreData::socialDefaultContext();
    auto person = context->insert("QVSUser");
    (void)person->set("userId", base::Value(id));
    (void)person->set("name", base::Value("Person " + std::to_string(id)));
    if (followers) (void)person->set("followerCount", base::Value(*followers));
    if (following) (void)person->set("followingCount", base::Value(*following));
    StoredPerson out{QVSUser(person), {}};
    // Makes the person at the other end of a record. The id is built from the main person's id:
    // for person 3, follower 0 gets 3000 and followed person 0 gets 3500, so persons with
    // different ids never share others while n stays below 1000.
    auto other = [&](int n) {
        auto user = context->insert("QVSUser");
        (void)user->set("userId", base::Value(std::int64_t(id * 1000 + n)));
        (void)user->set("name", base::Value("Other " + std::to_string(n)));
        out.others.push_back(user);
        return user;
    };
    // A follower's record has the other person as user and the main person as followedUser.
    for (int i = 0; i < storedFollowers; ++i) {
        auto record = context->insert("QVSFollowing");
        (void)record->setRelated("user", other(i));
        (void)record->setRelated("followedUser", person);
    }
    // The same record the other way round: the main person is now the user. Starting at 500 keeps
    // these names and ids apart from those of the followers, as long as there are no more than 500
    // of them.
    for (int i = 0; i < storedFollowing; ++i) {
        auto record = context->insert("QVSFollowing");
        (void)record->setRelated("user", person);
        (void)record->setRelated("followedUser", other(500 + i));
    }
    return out;
}

class Header : public ::testing::Test {
  protected:
    // Every test gets its own server, and the app is pointed at it before anything asks for data.
    // The device is shared state, so it is set back to a phone here, whatever the test before has
    // chosen.
    void SetUp() override {
        base::RunLoop::main();
        // Static, so the certificate authority is made once and serves all tests of this fixture
        // in the same run.
        static auto ca = peers::TestCertificateAuthority::create("Profile Header Test CA");
        peer = peers::SocialPeer::start(ca);
        ASSERT_TRUE(peer);
        testsupport::useSocialPeer(*peer);
        ui::Device::current().setPhone(568);
        QVSocialScreens::registerMakers();
        QVSocialCustomization::customization();
    }
    // Drives both clocks: the run loop for answers from the server and the test driver for timed
    // work of the interface. It gives up after 200 rounds, at most 20 on the run loop's clock and
    // 100 on the driver's, and then fails the test without stopping it.
    void waitUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 200 && !done(); ++i) {
            (void)base::RunLoop::main().runUntil(done, 0.1);
            ui::TestDriver::advance(0.5);
        }
        EXPECT_TRUE(done());
    }
    // Signing in takes two requests, and the second needs the first to be over. The header can
    // tell the own profile from another person's only once the current user is known.
    void signIn() {
        bool done = false;
        // The completion sets a local variable by reference, so this method must not return before
        // the wait is over. The flag is set on an error as well; it says only that an answer came.
        QVSAppManager::manager()->authorizeUserWithEmail(
            "ann@halvio.test", peers::SocialPeer::kSeedPassword,
            [&](const std::optional<base::Error>&) { done = true; });
        waitUntil([&] { return done; });
        bool fetched = false;
        QVSUser::getCurrentUserInfoWithCompletion(
            [&](const std::optional<base::Error>&, const QVSUser&) { fetched = true; });
        waitUntil([&] { return fetched; });
    }
    // Asks the server for the person and waits, then looks the person up again by id, so the
    // caller gets the stored data as it is after the answer.
    QVSUser fetched(std::int64_t id) {
        QVSUser user = QVSUser::userWithId(id);
        bool done = false;
        user.getUserInfoWithCompletion([&](const std::optional<base::Error>&) { done = true; });
        waitUntil([&] { return done; });
        return QVSUser::userWithId(id);
    }
    // The frame is set before the user, so the first layout already has the real width. The height
    // of 500 is only room: what the content takes is read from currentHeight.
    std::shared_ptr<QVSUserView> header(int style, const QVSUser& user, double width) {
        auto view = QVSUserView::create(style);
        view->setFrame({0, 0, width, 500});
        view->setUser(user);
        return view;
    }

    std::unique_ptr<peers::SocialPeer> peer;
};

// The signed-in person is user 1, so Ann's header is the own profile and Bo's is that of another
// person. Both come out equally high, although the own one has no follow button and its name
// starts 30 points lower.
TEST_F(Header, PhoneHeaderOfTheOwnProfileAndOfAnotherPerson) {
    signIn();
    QVSUser ann = fetched(1);
    QVSUser bo = fetched(2);
    auto own = header(QVSUserView::kStylePhone, ann, 320);
    // The count buttons end the header: their top at 174 and their height of 35 make 209.
    EXPECT_EQ(own->currentHeight(), 209);
    EXPECT_TRUE(own->followButton()->isHidden());
    EXPECT_TRUE(own->profileAbuseButton()->isHidden());
    EXPECT_EQ(own->nameLabel()->frame().minY(), 50);
    EXPECT_EQ(own->nameLabel()->text(), "Ann Lee");
    EXPECT_EQ(own->locationLabel()->text(), "Lisbon");
    EXPECT_FALSE(own->ageLabel()->isHidden());
    // Only the word is looked for, because the number of years depends on the day the test runs.
    EXPECT_NE(own->ageLabel()->text().find(text("_loc:ProfileAge")), std::string::npos);
    // Three equal columns: photos, followers, following, with the plain numbers.
    EXPECT_EQ(own->followersButton()->frame(), (gfx::Rect{106, 174, 106, 35}));
    // A third of 320 is 106.67, cut to 106. The columns start at 0, 106 and 212, and the last one
    // ends at 318.
    EXPECT_EQ(own->followingButton()->frame(), (gfx::Rect{212, 174, 106, 35}));
    EXPECT_EQ(own->photoCountLabel()->text(), "2");
    EXPECT_EQ(own->followersCountLabel()->text(), "2");
    EXPECT_EQ(own->followingCountLabel()->text(), "3");
    EXPECT_EQ(own->followersCountLabel()->frame().width(), 106) << "the count spans its button";

    auto other = header(QVSUserView::kStylePhone, bo, 320);
    EXPECT_FALSE(other->followButton()->isHidden());
    EXPECT_TRUE(other->profileAbuseButton()->isHidden()) << "never on phones";
    EXPECT_EQ(other->nameLabel()->frame().minY(), 20);
    EXPECT_EQ(other->currentHeight(), 209);
    EXPECT_EQ(other->followButton()->frame().minY(), other->locationLabel()->frame().maxY() + 14);
    // The photo comes from the server after the header is laid out, so it has to be waited for.
    waitUntil([&] { return other->profileImage()->image() != nullptr; });
}

TEST_F(Header, TabletCountTitlesAndColumns) {
    signIn();
    ui::Device::current().setPad();
    QVSUser ann = fetched(1);  // 2 followers, 3 followed
    QVSUser bo = fetched(2);   // 1 follower, 1 followed
    auto centre = header(QVSUserView::kStyleTabletCenter, ann, 245);
    EXPECT_EQ(centre->followersButton()->titleForState(ui::ControlState::Normal),
              "2 " + text("_loc:ProfileFollowers"));
    // The selected state needs the count as well, or the number would vanish while the followers
    // are the chosen list.
    EXPECT_EQ(centre->followersButton()->titleForState(ui::ControlState::Selected),
              "2 " + text("_loc:ProfileFollowers"));
    EXPECT_EQ(centre->followingButton()->titleForState(ui::ControlState::Normal),
              "3 " + text("_loc:ProfileFollowing"));
    EXPECT_FALSE(centre->editProfileButton()->isHidden()) << "the own profile edits on tablets";
    // Centred in the width: (245 - 80) / 2 is 82.5, cut to the whole point 82.
    EXPECT_EQ(centre->profileImage()->frame(), (gfx::Rect{82, 29, 80, 80}));
    // In this style the followed persons stand on the left and the followers on the right, the
    // reverse of the phone's order.
    EXPECT_EQ(centre->followersButton()->frame().minX(), 120);
    EXPECT_EQ(centre->followingButton()->frame().minX(), 10);
    EXPECT_EQ(centre->currentHeight(), centre->followButton()->frame().maxY() + 56 + 30);
    // Both buttons have the same place. That is why the height can be measured from the follow
    // button while the own profile shows the edit button.
    EXPECT_EQ(centre->editProfileButton()->frame().origin, centre->followButton()->frame().origin);

    auto left = header(QVSUserView::kStyleTabletLeft, bo, 282);
    // A count of one takes a text of its own from the language table, with no number put in front
    // of the word for many.
    EXPECT_EQ(left->followersButton()->titleForState(ui::ControlState::Normal),
              text("_loc:ProfileOneFollower"));
    EXPECT_EQ(left->followingButton()->titleForState(ui::ControlState::Normal),
              text("_loc:ProfileOneFollowing"));
    EXPECT_FALSE(left->profileAbuseButton()->isHidden()) << "another person, not reported";
    EXPECT_EQ(left->profileImage()->frame(), (gfx::Rect{14, 14, 80, 80}));
    EXPECT_EQ(left->nameLabel()->frame().minX(), 114);
    // The followers button starts at half the width, 282 / 2 = 141, and ends at 272, 10 points
    // before the edge.
    EXPECT_EQ(left->followersButton()->frame(),
              (gfx::Rect{141, left->followButton()->frame().maxY() + 60, 131, 30}));
    // A style change lays the header out again at once.
    left->setFrame({0, 0, 245, 500});
    // The width is already that of the centred style, and no layout is asked for after this call.
    // The photo can reach x = 82 only if changing the style lays the header out itself.
    left->setViewStyle(QVSUserView::kStyleTabletCenter);
    EXPECT_EQ(left->profileImage()->frame(), (gfx::Rect{82, 29, 80, 80}));
}

// The own profile has no Report button: its name takes the room up to the header's edge, and a
// new name is laid out whole.
TEST_F(Header, OnATabletTheOwnNameTakesTheRoomOfTheMissingReportButton) {
    signIn();
    ui::Device::current().setPad();
    QVSUser ann = fetched(1);
    auto left = header(QVSUserView::kStyleTabletLeft, ann, 282);
    ASSERT_TRUE(left->profileAbuseButton()->isHidden());
    (void)ann.object()->set("name", base::Value("Ann Newcomer"));
    // The name was changed on the stored object, which the header takes up when the user is set
    // again. A label still as wide as the shorter first name would cut the new one.
    left->setUser(ann);
    EXPECT_EQ(left->nameLabel()->text(), "Ann Newcomer");
    EXPECT_FALSE(ui::TestDriver::cutsText(*left->nameLabel()))
        << left->nameLabel()->frame().width();
    // The name may use the room of the hidden button but must still end inside the header's width.
    EXPECT_LE(left->nameLabel()->frame().maxX(), 282);
}

TEST_F(Header, ThePhoneCaptionAndTheTabletReportIconSitOnTheirLines) {
    signIn();
    QVSUser bo = fetched(2);
    // Phone: the photo caption starts where the count buttons' titles start.
    auto phone = header(QVSUserView::kStylePhone, bo, 320);
    // The two insets are set by hand to known values. Together they push the button's title down
    // by 7 + 3 = 10 points, and the photo caption has to follow by the same 10 under its count
    // label.
    phone->followersButton()->setContentEdgeInsets({7, 0, 0, 0});
    phone->followersButton()->setTitleEdgeInsets({3, 0, 0, 0});
    // Called directly, so the caption is placed with the new insets before it is measured.
    phone->layoutSubviews();
    EXPECT_EQ(phone->photoCountDescription()->frame().minY(),
              phone->photoCountLabel()->frame().minY() + 10);

    // Tablet: the report icon's bottom stands on the name's baseline, to a device pixel.
    ui::Device::current().setPad();
    // The two tablet styles place the name differently, so each is checked at its own width: 282
    // for the left style and 245 for the centred one.
    for (int style : {QVSUserView::kStyleTabletLeft, QVSUserView::kStyleTabletCenter}) {
        SCOPED_TRACE(style);
        auto pad = header(style, bo, style == QVSUserView::kStyleTabletLeft ? 282 : 245);
        auto report = pad->profileAbuseButton();
        ASSERT_FALSE(report->isHidden());
        EXPECT_TRUE(report->currentImage()) << "its style gives the Report button its icon";
        // An image of a known size replaces the style's icon, so the result does not depend on the
        // artwork. The layout that follows has to place the button by this new image.
        report->setImage(gfx::Image::filled(gfx::Color::black(), {18, 14}));
        pad->layoutSubviews();
        // This rectangle is in the button's own coordinates, so the button's top is added below
        // before it is compared with the baseline, which is in the header's.
        const gfx::Rect icon = report->imageRect();
        // The baseline lies one ascender below the top of the label.
        const double baseline =
            pad->nameLabel()->frame().minY() + pad->nameLabel()->font().ascender();
        // The tolerance is one device pixel: 0.5 points on a screen with a scale of 2.
        EXPECT_NEAR(report->frame().minY() + icon.maxY(), baseline,
                    1 / ui::Device::current().scale());
        // The button is moved to bring the icon to the baseline, not made higher or lower.
        EXPECT_EQ(report->frame().height(), 30);
    }
}

// Phone: each count stands above its word, the photos' word is centred in its column on the
// words' line; one photo takes the singular word on every device and in every language.
TEST_F(Header, PhoneCountsStandAboveTheirWordsAndOnePhotoIsSingular) {
    // A stored person is enough here, with no server and no sign-in. The header takes the numbers
    // 2 and 3 from the counts, although no follow records exist.
    auto person = storePerson(8, 2, 3, 0, 0);
    (void)person.user.object()->set("photoCount", base::Value(std::int64_t(2)));
    auto phone = header(QVSUserView::kStylePhone, person.user, 320);
    for (const auto& [button, count] :
         {std::pair{phone->followersButton(), phone->followersCountLabel()},
          std::pair{phone->followingButton(), phone->followingCountLabel()}}) {
        SCOPED_TRACE(button->currentTitle());
        // The title and the count label are both measured inside the button, so they compare
        // directly. The photo caption lies in the header, so the button's top has to be added to
        // the title's middle for that check.
        const gfx::Rect word = button->titleRect();
        EXPECT_LE(count->frame().maxY(), word.minY()) << "the number is not drawn on its word";
        EXPECT_TRUE(button->bounds().contains(word));
        EXPECT_NEAR(phone->photoCountDescription()->frame().midY(),
                    button->frame().minY() + word.midY(), 1)
            << "the photos' word on the line of the others";
    }
    auto caption = phone->photoCountDescription();
    EXPECT_EQ(caption->text(), text("_loc:Photo"));
    EXPECT_EQ(caption->textAlignment(), gfx::TextAlignment::Center);
    // The caption must fit in its column as a whole and must not start left of the header.
    EXPECT_FALSE(ui::TestDriver::cutsText(*caption));
    EXPECT_GE(caption->frame().minX(), 0);

    (void)person.user.object()->set("photoCount", base::Value(std::int64_t(1)));
    for (const char* language : {"en", "de", "es", "fr", "it", "ru"}) {
        SCOPED_TRACE(language);
        // The language is loaded before the text is read and before the headers are made, so both
        // sides of the comparison use the same table.
        QVSLocalizer::localizer()->reloadBundleWithLanguage(language);
        const std::string one = text("_loc:ProfileOnePhoto");
        // A key that is missing from the table comes back as the key itself, so a difference
        // proves there is a text.
        EXPECT_NE(one, "_loc:ProfileOnePhoto") << "every table has the word for one photo";
        // Set in every round, because the round before has left the device as a tablet.
        ui::Device::current().setPhone(568);
        EXPECT_EQ(
            header(QVSUserView::kStylePhone, person.user, 320)->photoCountDescription()->text(),
            one);
        ui::Device::current().setPad();
        EXPECT_EQ(header(QVSUserView::kStyleTabletLeft, person.user, 282)
                      ->photoCountDescription()
                      ->text(),
                  one);
    }
}

// A count stands where the language's text for one puts it, so one screen has one order: "folgt
// 3" beside "folgt 1" in German, "3 following" beside "1 following" in English.
TEST_F(Header, TabletCountsTakeTheOrderOfTheLanguagesTextForOne) {
    signIn();
    ui::Device::current().setPad();
    QVSUser ann = fetched(1);  // 2 followers, 3 followed
    QVSUser bo = fetched(2);   // 1 follower, 1 followed
    struct Case {
        const char* language;
        const char* three;
        const char* two;
    };
    // The order belongs to each text and not to the whole language: German puts the number after
    // "folgt" but before "Follower". A null leaves the followers unchecked for that language.
    const Case cases[] = {
        {"en", "3 following", "2 followers"},
        {"de", "folgt 3", "2 Follower"},
        {"fr", "3 abonnements", "2 abonnés"},
        {"ru", "3 подписки", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        QVSLocalizer::localizer()->reloadBundleWithLanguage(c.language);
        // Made after the language is loaded, and made again for each language, so no title from
        // the round before can be left over.
        auto many = header(QVSUserView::kStyleTabletCenter, ann, 245);
        EXPECT_EQ(many->followingButton()->titleForState(ui::ControlState::Normal), c.three);
        if (c.two)
            EXPECT_EQ(many->followersButton()->titleForState(ui::ControlState::Normal), c.two);
        // Bo follows one person, so his title is the language's text for one, unchanged. It is the
        // pattern that the title for three above has to match.
        auto one = header(QVSUserView::kStyleTabletCenter, bo, 245);
        EXPECT_EQ(one->followingButton()->titleForState(ui::ControlState::Normal),
                  text("_loc:ProfileOneFollowing"));
    }
}

// A missing count must not look like zero. The tablet shows the bare word and the phone an empty
// number, while a missing photo count does read as 0.
TEST_F(Header, UnknownCountsShowNoNumber) {
    ui::Device::current().setPad();
    auto person = storePerson(7, std::nullopt, std::nullopt, 0, 0);
    auto tablet = header(QVSUserView::kStyleTabletCenter, person.user, 245);
    EXPECT_EQ(tablet->followersButton()->titleForState(ui::ControlState::Normal),
              text("_loc:ProfileFollowers"));
    EXPECT_EQ(tablet->followingButton()->titleForState(ui::ControlState::Normal),
              text("_loc:ProfileFollowing"));
    EXPECT_EQ(tablet->photoCountLabel()->text(), "0");
    EXPECT_TRUE(tablet->ageLabel()->isHidden()) << "no birthday, no age";

    ui::Device::current().setPhone(568);
    auto phone = header(QVSUserView::kStylePhone, person.user, 320);
    EXPECT_EQ(phone->followersCountLabel()->text(), "");
    EXPECT_EQ(phone->followingCountLabel()->text(), "");
}

// The spinner shows while fewer rows are stored than the count promises, but 30 stored rows are
// enough to stop waiting. Of 35 followed, 29 rows still wait and 30 do not. One short side is
// enough, and an unknown count never waits.
TEST(TabletFollowList, TheSpinnerWaitsOnlyForShortStoredLists) {
    base::RunLoop::main();
    struct Case {
        const char* name;
        std::optional<std::int64_t> followers, following;
        int storedFollowers, storedFollowing;
        bool spins;
    };
    const Case cases[] = {
        {"29 followed of 35", 0, 35, 0, 29, true},
        {"30 followed of 35", 0, 35, 0, 30, false},
        {"lists match the counts", 2, 3, 2, 3, false},
        {"followers short", 5, 0, 3, 0, true},
        {"unknown counts, nothing stored", std::nullopt, std::nullopt, 0, 0, false},
    };
    // A new id for each case keeps the stored records apart; with the same id, the rows of one
    // case would count for the next.
    std::int64_t id = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto person =
            storePerson(id++, c.followers, c.following, c.storedFollowers, c.storedFollowing);
        // The answer depends on the person alone, so no list has to be made for it.
        EXPECT_EQ(QVSUserFollowTableView::awaitsRows(person.user), c.spins);
    }
}

// Hears the list's person taps.
struct Selected : QVSUserChangedProtocol {
    void didSelectUser(const QVSUser& user) override { names.push_back(user.name()); }
    std::vector<std::string> names;
};

// A new frame gives the table the list's bounds and its hairline header the whole width.
TEST(TabletFollowList, TheTableAndItsHeaderFollowTheListsFrame) {
    base::RunLoop::main();
    ui::Device::current().setPad();
    auto list = QVSUserFollowTableView::create();
    for (gfx::Rect frame : {gfx::Rect{0, 200, 245, 400}, gfx::Rect{10, 300, 320, 180}}) {
        SCOPED_TRACE(frame.width());
        list->setFrame(frame);
        // Setting the frame may only mark the list for layout, so the layout is run here before
        // the frames are read.
        list->layoutIfNeeded();
        EXPECT_EQ(list->table()->frame(), (gfx::Rect{0, 0, frame.width(), frame.height()}));
        auto header = list->table()->tableHeaderView();
        ASSERT_TRUE(header);
        EXPECT_EQ(header->frame(), (gfx::Rect{0, 0, frame.width(), 20}));
        ASSERT_EQ(header->subviews().size(), 1u);
        // One device pixel in points. With a scale of 2 the line is 0.5 high and starts at 19.5,
        // so it ends exactly at the header's lower edge of 20.
        const double pixel = 1 / ui::Device::current().scale();
        EXPECT_EQ(header->subviews()[0]->frame(), (gfx::Rect{0, 20 - pixel, frame.width(), pixel}))
            << "the hairline spans the header";
    }
}

TEST(TabletFollowList, ShowsTheChosenSideAndPassesTapsOn) {
    base::RunLoop::main();
    ui::Device::current().setPad();
    // Two records each way give the followers "Other 0" and "Other 1" and the followed "Other 500"
    // and "Other 501", so a shown name tells which side it comes from.
    auto person = storePerson(3, 2, 2, 2, 2);
    auto list = QVSUserFollowTableView::create();
    auto delegate = std::make_shared<Selected>();
    list->setDelegate(delegate);
    list->setFrame({0, 200, 245, 400});
    list->layoutIfNeeded();
    EXPECT_TRUE(list->table()->isHidden()) << "a new list shows nothing";

    // Names the end of the follow record that a row shows. In a follower's record that is user;
    // the other end is person 3 in every row, and so that name must not appear.
    list->setAttribute("user");
    list->setUsers(person.user.sortedFollowers());
    EXPECT_FALSE(list->table()->isHidden());
    ui::TestDriver driver(list);
    EXPECT_TRUE(driver.shows("Other 0"));
    EXPECT_TRUE(driver.shows("Other 1"));
    EXPECT_FALSE(driver.shows("Person 3"));

    // Following: the same rows now show the followed persons.
    int made = list->table()->createdCellCount();
    // Changed before the new records are set, so the rows are filled from the right end. With the
    // old value every row would show person 3.
    list->setAttribute("followedUser");
    list->setUsers(person.user.sortedFollowing());
    EXPECT_TRUE(driver.shows("Other 500"));
    EXPECT_FALSE(driver.shows("Other 0"));
    EXPECT_EQ(list->table()->createdCellCount(), made) << "rows are reused";

    // Hits the name in the row, which is what reports the person; picking the row itself, as
    // below, reports no one.
    ASSERT_TRUE(driver.tap("Other 501"));
    EXPECT_EQ(delegate->names, std::vector<std::string>{"Other 501"});
    (void)list->table()->tapRow(ui::IndexPath::forRow(0, 0));
    EXPECT_EQ(delegate->names.size(), 1u) << "selecting a row does nothing";

    // A new frame re-lays the table; the header line keeps the full width.
    list->setFrame({0, 200, 282, 300});
    list->layoutIfNeeded();
    EXPECT_EQ(list->table()->frame(), (gfx::Rect{0, 0, 282, 300}));
    EXPECT_EQ(list->table()->tableHeaderView()->frame().width(), 282);
    // An empty list takes the table away again, back to the state of a new list.
    list->setUsers({});
    EXPECT_TRUE(list->table()->isHidden());
}

}  // namespace
