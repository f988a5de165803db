// The photo collection base: merging lists by id, the queued list and the full reloads.
#include <gtest/gtest.h>

#include <map>

#include "platform/base/RunLoop.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "social/core/QVSCoreData.h"
#include "social/frame/QVSScreenMakers.h"
#include "social/screens/QVSPhotoDetailViewController.h"
#include "social/screens/QVSPhotosCollectionCell.h"
#include "social/screens/QVSPhotosViewController.h"
#include "social/screens/QVSUserViewController.h"

namespace {

// Records full reloads and refreshed photos instead of asking the server.
class Photos : public QVSPhotosViewController {
  public:
    // Does not call the base, so a refresh only leaves its id here. The ids keep the order of the
    // calls, which lets a test compare them with the order of the merged list.
    void photoUpdated(const QVSPhoto& photo) override { updated.push_back(photo.photoId()); }
    // Counts the reload and then passes the list on to the base, so the screen still ends up
    // showing it. Without that call the count would be right but the photos would not change.
    void forceMerge(std::vector<QVSPhoto> photos) override {
        ++reloads;
        QVSPhotosViewController::forceMerge(std::move(photos));
    }
    std::vector<int64_t> updated;
    int reloads = 0;
};

class PhotoMerge : public ::testing::Test {
  protected:
    // The phone size is set before the window is made, because the window takes its frame from the
    // device's screen bounds. The layout is changed on the finished screen, and the last settle
    // lets that change end before a test begins.
    void SetUp() override {
        base::RunLoop::main();
        ASSERT_TRUE(QVSCoreData::setup().ok());
        ui::Device::current().setPhone(568);
        screen = std::make_shared<Photos>();
        nav = std::make_shared<ui::NavigationController>(screen);
        window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        // A copy of the layout: changing the item size has no effect until the copy is set back on
        // the screen.
        auto layout = screen->photosLayout();
        layout.itemSize = {40, 40};  // every item on screen
        screen->setPhotosLayout(layout);
        settle();
    }
    // One call is enough for a running merge to end. Tests with a second list waiting call it
    // twice, once for the running merge and once for the queued one.
    void settle() { ui::TestDriver::advance(1); }

    static std::vector<QVSPhoto> list(std::initializer_list<int64_t> ids) {
        std::vector<QVSPhoto> out;
        // An id of 0 stands for a photo without an id and skips the lookup by id, so {1, 0} gives
        // photo 1 and one photo that cannot be matched.
        for (auto id : ids) out.push_back(id ? QVSPhoto::photoWithId(id) : QVSPhoto(0));
        return out;
    }
    // Reads the screen's own list and not the collection view, so it can be called while a batch
    // is still running.
    std::vector<int64_t> shownIds() const {
        std::vector<int64_t> out;
        for (const auto& p : screen->photos()) out.push_back(p.photoId());
        return out;
    }
    // The cell of each shown photo by id.
    std::map<int64_t, std::shared_ptr<ui::CollectionViewCell>> cellsById() {
        std::map<int64_t, std::shared_ptr<ui::CollectionViewCell>> out;
        auto& view = *screen->photosView();
        // Item i of the view is taken to be photo i of the list, so the view and the list must
        // agree: call this only after settle. A repeated id would keep only its last cell.
        for (int i = 0; i < view.numberOfItemsInSection(0); ++i)
            out[screen->photos()[std::size_t(i)].photoId()] = view.cellForItemAtIndexPath({0, i});
        return out;
    }
    // Brings the screen to a known start. The first list on an empty screen counts as a full
    // reload, so the records are cleared afterwards and a test sees only what its own calls cause.
    void show(std::initializer_list<int64_t> ids) {
        screen->mergePhotos(list(ids), false);
        settle();
        screen->reloads = 0;
        screen->updated.clear();
    }

    std::shared_ptr<Photos> screen;
    std::shared_ptr<ui::NavigationController> nav;
    std::shared_ptr<ui::Window> window;
};

// With nothing shown there is no batch to work out, so the reload happens inside mergePhotos
// itself. Only the end of the update waits for a later turn, and until then photosIsUpdating stays
// true.
TEST_F(PhotoMerge, TheFirstListReloadsInFullAndEndsOnALaterTurn) {
    screen->mergePhotos(list({1, 2, 3}), false);
    EXPECT_EQ(screen->reloads, 1);
    EXPECT_TRUE(screen->photosIsUpdating());
    EXPECT_EQ(screen->photosView()->numberOfItemsInSection(0), 3);
    settle();
    EXPECT_FALSE(screen->photosIsUpdating());
    EXPECT_EQ(screen->className(), "QVSPhotosViewController");
    EXPECT_EQ(screen->trackPageTitle(), "Photos page");
}

// From {1, 2, 3} to {3, 1}, photo 2 is deleted, 3 moves up and 1 moves down. Kept photos must keep
// the same cell object, which is why pointers are compared.
TEST_F(PhotoMerge, ABatchDeletesMovesAndKeepsTheCellsOfKeptPhotos) {
    show({1, 2, 3});
    auto before = cellsById();
    screen->mergePhotos(list({3, 1}), false);
    EXPECT_TRUE(screen->photosIsUpdating());
    settle();
    EXPECT_EQ(screen->reloads, 0);
    EXPECT_EQ(shownIds(), (std::vector<int64_t>{3, 1}));
    auto after = cellsById();
    EXPECT_EQ(after[3], before[3]);  // moved from 2 to 0
    EXPECT_EQ(after[1], before[1]);  // moved from 0 to 1
    // Kept photos are refreshed in the order of the new list, not in the order they had before.
    EXPECT_EQ(screen->updated, (std::vector<int64_t>{3, 1}));
    EXPECT_FALSE(screen->photosIsUpdating());
}

// An equal list has nothing to insert, delete or move, yet it still matters: the photos may carry
// new data under the same ids, so each one is refreshed.
TEST_F(PhotoMerge, AnEqualListKeepsEveryCellThenRefreshesThePhotos) {
    show({1, 2, 3});
    auto before = cellsById();
    screen->mergePhotos(list({1, 2, 3}), false);
    settle();
    EXPECT_EQ(screen->reloads, 0);
    EXPECT_EQ(cellsById(), before);
    EXPECT_EQ(screen->updated, (std::vector<int64_t>{1, 2, 3}));
}

TEST_F(PhotoMerge, InsertedPhotosAreNotRefreshedAndAnEmptyListDeletesAll) {
    show({1, 2});
    auto before = cellsById();
    screen->mergePhotos(list({4, 1, 2, 5}), false);
    settle();
    EXPECT_EQ(shownIds(), (std::vector<int64_t>{4, 1, 2, 5}));
    EXPECT_EQ(cellsById()[1], before[1]);
    EXPECT_EQ(cellsById()[2], before[2]);
    // Photos 4 and 5 got their cells in this batch, so only the two that were already shown are
    // refreshed.
    EXPECT_EQ(screen->updated, (std::vector<int64_t>{1, 2}));
    screen->mergePhotos({}, false);
    settle();
    EXPECT_EQ(screen->reloads, 0);
    EXPECT_EQ(screen->photosView()->numberOfItemsInSection(0), 0);
}

// The first list starts a batch and is at once the shown list. {9} has to wait, and {2, 3} then
// takes its place, since there is room for one waiting list only.
TEST_F(PhotoMerge, ListsArrivingDuringAMergeCollapseToTheLast) {
    show({1, 2, 3});
    screen->mergePhotos(list({3, 2, 1}), false);
    screen->mergePhotos(list({9}), false);
    screen->mergePhotos(list({2, 3}), false);
    // Holds a value only while a list waits. The size of 2 tells {2, 3} from the dropped {9}.
    ASSERT_TRUE(screen->photosToMerge());
    EXPECT_EQ(screen->photosToMerge()->size(), 2u);
    EXPECT_EQ(shownIds(), (std::vector<int64_t>{3, 2, 1}));
    settle();
    settle();
    EXPECT_EQ(shownIds(), (std::vector<int64_t>{2, 3}));
    EXPECT_FALSE(screen->photosToMerge());
    EXPECT_EQ(screen->reloads, 0);  // 9 was never shown
}

// Here the running update is a full reload, not a batch. The waiting {2, 1} has the same ids as
// the shown list, so it goes in as a batch and the count of reloads stays at 1.
TEST_F(PhotoMerge, AListDuringAFullReloadIsMergedOnceAfterIt) {
    screen->mergePhotos(list({1, 2}), false);
    screen->mergePhotos(list({2, 1}), false);
    EXPECT_EQ(shownIds(), (std::vector<int64_t>{1, 2}));
    settle();
    settle();
    EXPECT_EQ(shownIds(), (std::vector<int64_t>{2, 1}));
    EXPECT_EQ(screen->reloads, 1);
    EXPECT_FALSE(screen->photosIsUpdating());
}

// A batch matches photos by id, so it needs every id to be present and unique in both lists. Each
// case breaks this once, except the last, where the lists are fine and the caller asks for the
// reload.
TEST_F(PhotoMerge, RepeatedOrMissingIdsAndForceReloadInFull) {
    struct Case {
        const char* name;
        std::initializer_list<int64_t> shown, next;
        bool force;
    };
    const Case cases[] = {
        {"repeated id in the new list", {1, 2}, {1, 1, 2}, false},
        {"photo without an id in the new list", {1, 2}, {1, 0}, false},
        {"repeated id in the shown list", {1, 1}, {1, 2}, false},
        {"force", {1, 2}, {2, 1}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left, so show() starts from an empty screen and the shown
        // list goes in by a full reload, even with a repeated id.
        screen->mergePhotos({}, true);
        settle();
        show(c.shown);
        screen->mergePhotos(list(c.next), c.force);
        settle();
        EXPECT_EQ(screen->reloads, 1);
        EXPECT_EQ(screen->photosView()->numberOfItemsInSection(0), int(c.next.size()));
        // A full reload does not refresh photos one by one, even those that were shown before.
        EXPECT_TRUE(screen->updated.empty());
    }
}

TEST_F(PhotoMerge, ARemovedPhotoLeavesByABatch) {
    show({1, 2, 3});
    auto before = cellsById();
    screen->didRemovePhoto(screen->photos()[1]);
    settle();
    EXPECT_EQ(shownIds(), (std::vector<int64_t>{1, 3}));
    EXPECT_EQ(cellsById()[3], before[3]);
    EXPECT_EQ(screen->reloads, 0);
}

// Removing an id works by merging the list without it. An unknown id gives an equal list, and the
// only photo gives an empty one; neither needs a reload.
TEST_F(PhotoMerge, ARemovedIdLeavesByABatchEvenAsTheOnlyPhoto) {
    show({1, 2, 3});
    screen->removePhotoWithId(4);  // not shown: an equal list
    settle();
    EXPECT_EQ(shownIds(), (std::vector<int64_t>{1, 2, 3}));
    screen->removePhotoWithId(2);
    settle();
    EXPECT_EQ(shownIds(), (std::vector<int64_t>{1, 3}));
    // Forced, and without show() afterwards, so this reload stays in the count checked at the end.
    screen->mergePhotos(list({5}), true);
    settle();
    screen->removePhotoWithId(5);
    settle();
    EXPECT_TRUE(shownIds().empty());
    EXPECT_EQ(screen->reloads, 1);  // only the forced list
}

// The caller passes only the new page. {3, 4} joins the shown {1, 2} to make one list of four,
// which goes through the same merge, so the first page keeps its cells.
TEST_F(PhotoMerge, AddPhotosAppendsAPage) {
    show({1, 2});
    auto before = cellsById();
    screen->addPhotos(list({3, 4}));
    settle();
    EXPECT_EQ(shownIds(), (std::vector<int64_t>{1, 2, 3, 4}));
    EXPECT_EQ(cellsById()[2], before[2]);
    EXPECT_EQ(screen->reloads, 0);
}

TEST_F(PhotoMerge, CellCallsOpenTheProfileTheDetailAndTheLikers) {
    show({1, 2, 3});
    // The photos screen gets the likers screen from this replaceable function. The title carries
    // the photo's id, so the check at the end shows which photo was passed on.
    QVSScreenMakers::shared()->likersMaker = [](const QVSPhoto& photo) {
        auto likers = std::make_shared<ui::ViewController>();
        likers->setTitle("likers " + std::to_string(photo.photoId()));
        return likers;
    };
    screen->didSelectPhoto(screen->photos()[1]);
    settle();
    // The cast gives null if another kind of screen is on top, so the type is checked before the
    // index. The detail gets the whole list and the place of the chosen photo in it.
    auto detail = std::dynamic_pointer_cast<QVSPhotoDetailViewController>(nav->topViewController());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->currentIndex(), 1);
    EXPECT_EQ(detail->photos().size(), 3u);
    // Popped without animation, so the photos screen is on top again before the next call pushes
    // from it.
    nav->popViewControllerAnimated(false);
    screen->didSelectUser(QVSUser::userWithId(7));
    settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<QVSUserViewController>(nav->topViewController()));
    nav->popViewControllerAnimated(false);
    screen->didSelectLikers(screen->photos()[2]);
    settle();
    EXPECT_EQ(nav->topViewController()->title(), "likers 3");
}

}  // namespace
