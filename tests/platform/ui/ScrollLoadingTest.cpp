/*
 * Drags scroll views by code and checks what they load, where they come to rest and what their
 * delegates hear. Pull-to-refresh and infinite scrolling share one pattern: a drag that starts at
 * the edge calls the action once, the indicator stays loading, and further drags are ignored until
 * the test stops it. The helpers read an indicator's state from its subviews, as a user would see
 * it. The later tests check the offsets a collection view scrolls to for an item, and the stretch
 * and spring back of a drag past an edge.
 */
#include <gtest/gtest.h>

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TestDriver.h"

using namespace ui;

namespace {

// A 320 × 400 view over 1,000 points of content.
std::shared_ptr<ScrollView> makeList() {
    // With no indicators added, the offset runs from 0 to 1000 - 400 = 600.
    auto list = std::make_shared<ScrollView>(gfx::Rect{0, 0, 320, 400});
    list->setContentSize({320, 1000});
    return list;
}

// Returns the first label that is not hidden itself. Whether the indicator view is hidden is not
// looked at, so a title can be read while idle. An empty result means either no visible label or
// one with empty text.
std::string shownTitle(const ScrollLoadingView& view) {
    for (auto& sub : view.subviews()) {
        auto label = std::dynamic_pointer_cast<Label>(sub);
        if (label && !label->isHidden()) return label->text();
    }
    return "";
}

// The first spinner among the direct subviews decides; with none there the answer is false.
bool spinning(const ScrollLoadingView& view) {
    for (auto& sub : view.subviews()) {
        if (auto spinner = std::dynamic_pointer_cast<ActivityIndicatorView>(sub))
            return spinner->isAnimating();
    }
    return false;
}

}  // namespace

TEST(PullToRefresh, AnUpwardDragAtTheTopLoadsOnceUntilStopped) {
    auto list = makeList();
    int pulls = 0;
    list->addPullToRefreshWithActionHandler([&] { ++pulls; });
    auto pull = list->pullToRefreshView();
    EXPECT_TRUE(pull->isHidden()) << "nothing above the content while idle";

    // Two drags of 50 bring the offset from 100 to 50 and then to 0. Only the third starts at the
    // top, and that one is the pull.
    list->setContentOffset({0, 100});
    list->drag({0, -50});
    EXPECT_EQ(pulls, 0) << "a drag that starts below the top only scrolls";
    list->drag({0, -50});
    EXPECT_EQ(pulls, 0) << "reaching the top is not a pull";
    list->drag({0, -50});
    EXPECT_EQ(pulls, 1);
    EXPECT_TRUE(pull->isLoading());
    EXPECT_FALSE(pull->isHidden());
    // While loading, the content rests 60 points lower, so the indicator, whose frame sits at -60
    // above the content, is in view.
    EXPECT_EQ(list->contentOffset().y, -ScrollLoadingView::kHeight) << "the content makes room";
    EXPECT_EQ(pull->frame(), (gfx::Rect{0, -60, 320, 60}));
    EXPECT_EQ(shownTitle(*pull), "Loading...");
    EXPECT_TRUE(spinning(*pull));

    list->drag({0, -50});
    EXPECT_EQ(pulls, 1) << "no second load while one runs";
    pull->stopAnimating();
    EXPECT_EQ(list->contentOffset().y, 0) << "the room is given back";
    EXPECT_TRUE(pull->isHidden());
    // Works again from the top because stopping reset both the loading state and the offset.
    list->drag({0, -50});
    EXPECT_EQ(pulls, 2);

    pull->stopAnimating();
    list->setShowsPullToRefresh(false);
    list->drag({0, -50});
    // Hiding blocks the direct trigger as well as the drag.
    list->triggerPullToRefresh();
    EXPECT_EQ(pulls, 2) << "hidden, nothing starts it";
}

// Content of 100 points in a 400-point view has nothing to scroll. A pull then needs both flags:
// bouncing regardless of size, and bouncing at all.
TEST(PullToRefresh, ContentThatFitsPullsOnlyWhenItBouncesRegardless) {
    auto list = std::make_shared<ScrollView>(gfx::Rect{0, 0, 320, 400});
    list->setContentSize({320, 100});
    int pulls = 0;
    list->addPullToRefreshWithActionHandler([&] { ++pulls; });
    list->drag({0, -50});
    EXPECT_EQ(pulls, 0);
    list->setAlwaysBounceVertical(true);
    list->setBounces(false);
    list->drag({0, -50});
    EXPECT_EQ(pulls, 0) << "a view that never bounces cannot be pulled";
    list->setBounces(true);
    list->drag({0, -50});
    EXPECT_EQ(pulls, 1);
}

TEST(PullToRefresh, EachStateShowsItsTitleOrItsCustomView) {
    auto list = makeList();
    list->addPullToRefreshWithActionHandler([] {});
    auto pull = list->pullToRefreshView();
    using S = ScrollLoadingView::State;
    pull->setTitle("Pull", S::Stopped);
    pull->setTitle("Release", S::Triggered);
    pull->setTitle("", S::Loading);
    EXPECT_EQ(shownTitle(*pull), "Pull");
    EXPECT_EQ(pull->titleForState(S::Triggered), "Release");

    // One view for two states, as a spinner of the caller's own.
    auto loader = std::make_shared<View>(gfx::Rect{0, 0, 60, 1});
    pull->setCustomView(loader, S::Triggered);
    pull->setCustomView(loader, S::Loading);
    // Starts a load without a drag and ends in the Loading state, so the view set for that state
    // is the one shown.
    list->triggerPullToRefresh();
    EXPECT_EQ(loader->superview(), pull);
    EXPECT_EQ(shownTitle(*pull), "");
    EXPECT_FALSE(spinning(*pull)) << "the custom view stands in for the spinner";
    pull->layoutIfNeeded();
    // Centred in the 320 × 60 indicator: (320 - 60) / 2 = 130 and (60 - 1) / 2 = 29.5.
    EXPECT_EQ(loader->frame(), (gfx::Rect{130, 29.5, 60, 1})) << "centred";

    pull->stopAnimating();
    // The Stopped state has no custom view, so the loader is taken out again and the title comes
    // back.
    EXPECT_EQ(loader->superview(), nullptr);
    EXPECT_EQ(shownTitle(*pull), "Pull");
    pull->setCustomView(nullptr, S::Loading);
    pull->startAnimating();
    // The loader is still set for Triggered; a state looks only at its own entry.
    EXPECT_EQ(loader->superview(), nullptr) << "an empty view gives the state its title back";
    EXPECT_TRUE(spinning(*pull));
}

TEST(InfiniteScrolling, ADownwardDragAtTheEndLoadsTheNextPage) {
    auto list = makeList();
    int pages = 0;
    list->addInfiniteScrollingWithActionHandler([&] { ++pages; });
    auto more = list->infiniteScrollingView();
    // The indicator adds its 60 points to the scroll range while it is enabled, even when idle, so
    // the end lies at 660 and not at 600.
    EXPECT_EQ(list->maximumContentOffset().y, 1000 + 60 - 400) << "room below the content";
    EXPECT_EQ(more->frame(), (gfx::Rect{0, 1000, 320, 60}));

    list->drag({0, 300});
    list->drag({0, 300});
    EXPECT_EQ(list->contentOffset().y, 600);
    EXPECT_EQ(pages, 0) << "a drag that starts above the end only scrolls";
    // This drag goes from 600 to the end at 660, and the next one, which starts there, asks for
    // the page.
    list->drag({0, 300});
    list->drag({0, 300});
    EXPECT_EQ(pages, 1);
    EXPECT_TRUE(more->isLoading());
    EXPECT_FALSE(more->isHidden());
    EXPECT_TRUE(spinning(*more));
    list->drag({0, 300});
    EXPECT_EQ(pages, 1) << "no second page while one loads";

    // The page arrives: the indicator follows the content and stops.
    list->setContentSize({320, 1500});
    EXPECT_EQ(more->frame().y(), 1500);
    more->stopAnimating();
    EXPECT_TRUE(more->isHidden()) << "it draws nothing while stopped";
    // The longer content moves the end to 1500 + 60 - 400 = 1160. A drag of 300 from 660 reaches
    // only 960, so no page is asked for.
    list->drag({0, 300});
    EXPECT_EQ(pages, 1);

    list->setShowsInfiniteScrolling(false);
    EXPECT_EQ(list->maximumContentOffset().y, 1500 - 400) << "hidden, it takes no room";
    list->setContentOffset(list->maximumContentOffset());
    list->drag({0, 300});
    list->triggerInfiniteScrolling();
    EXPECT_EQ(pages, 1);
    list->setShowsInfiniteScrolling(true);
    // The direct trigger does not depend on the scroll position, only on the indicator being
    // shown.
    list->triggerInfiniteScrolling();
    EXPECT_EQ(pages, 2);
}

TEST(InfiniteScrolling, TheDriverPullsAtTheTopAndPagesAtTheEnd) {
    auto root = std::make_shared<View>(gfx::Rect{0, 0, 320, 480});
    auto list = makeList();
    root->addSubview(list);
    std::vector<std::string> heard;
    list->addPullToRefreshWithActionHandler([&] { heard.push_back("refresh"); });
    list->addInfiniteScrollingWithActionHandler([&] { heard.push_back("page"); });
    TestDriver driver(root);
    // Given no view, the driver finds the scroll view under its root by itself. At the top, a page
    // up becomes a pull, and the result tells whether anything happened.
    EXPECT_TRUE(driver.scrollPage(nullptr, TestDriver::Direction::Up));
    EXPECT_FALSE(driver.scrollPage(nullptr, TestDriver::Direction::Up)) << "already loading";
    list->pullToRefreshView()->stopAnimating();
    // The assertion also guards the loop: if a page down did nothing, the offset would stay put
    // and the loop would not end.
    while (list->contentOffset().y < list->maximumContentOffset().y)
        ASSERT_TRUE(driver.scrollPage(nullptr, TestDriver::Direction::Down));
    EXPECT_EQ(heard, (std::vector<std::string>{"refresh"})) << "reaching the end loads nothing";
    EXPECT_TRUE(driver.scrollPage(list, TestDriver::Direction::Down));
    EXPECT_FALSE(driver.scrollPage(list, TestDriver::Direction::Down));
    EXPECT_EQ(heard, (std::vector<std::string>{"refresh", "page"}));
}

// Twenty rows of 100 make 2,000 points of content in a 400-point view, so offsets run from 0 to
// 1600. Item 10 covers 1000 to 1100: at the top that is offset 1000, at the bottom 1100 - 400 =
// 700, and centred 1050 - 200 = 850.
TEST(Collections, ScrollToAnItemPutsItWhereAsked) {
    auto grid = std::make_shared<CollectionView>(gfx::Rect{0, 0, 320, 400});
    grid->collectionViewLayout().itemSize = {320, 100};
    grid->collectionViewLayout().minimumLineSpacing = 0;
    struct Source : CollectionViewDataSource {
        int numberOfItemsInSection(CollectionView&, int) override { return 20; }
        std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView& c,
                                                                   const IndexPath& ip) override {
            // The identifier must be the one registered below, as the cell is made by the function
            // registered under it.
            return c.dequeueReusableCellWithReuseIdentifier("Row", ip);
        }
    };
    auto source = std::make_shared<Source>();
    grid->registerClass("Row", [] { return std::make_shared<CollectionViewCell>(); });
    grid->setDataSource(source);
    using P = CollectionViewScrollPosition;
    struct Case {
        int item;
        P position;
        double from, offset;
    };
    // None moves as little as possible. From 0 the item comes in at the bottom edge, from 1500 at
    // the top edge, and from 950 the view already spans 950 to 1350. Item 19 at the top would need
    // 1900 and is held to 1600.
    const Case cases[] = {
        {10, P::Top, 0, 1000},     {10, P::Bottom, 0, 700}, {10, P::CenteredVertically, 0, 850},
        {10, P::None, 0, 700},      // just into view, from above
        {10, P::None, 1500, 1000},  // from below
        {10, P::None, 950, 950},    // already in view
        {19, P::Top, 0, 1600},      // never past the end
        {0, P::Bottom, 800, 0},     // nor above the top
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        grid->setContentOffset({0, c.from});
        grid->scrollToItemAtIndexPath({0, c.item}, c.position, false);
        EXPECT_EQ(grid->contentOffset().y, c.offset);
    }
    // Inside the inset a bar over each end keeps, the last item too.
    grid->setContentInset({20, 0, 50, 0});
    // The insets leave 400 - 20 - 50 = 330 points. Top gives 1000 - 20 = 980 and bottom 1100 - 350
    // = 750. The middle of the free part lies 20 + 165 = 185 down, so centred gives 1050 - 185 =
    // 865. The limits widen to -20 and 1650.
    const Case inset[] = {
        {10, P::Top, 0, 980},     {10, P::Bottom, 0, 750}, {10, P::CenteredVertically, 0, 865},
        {19, P::Bottom, 0, 1650}, {0, P::Top, 800, -20},
    };
    for (const auto& c : inset) {
        SCOPED_TRACE("inset, " + std::to_string(c.item));
        grid->setContentOffset({0, c.from});
        grid->scrollToItemAtIndexPath({0, c.item}, c.position, false);
        EXPECT_EQ(grid->contentOffset().y, c.offset);
    }
    grid->setContentInset({});
    grid->setContentOffset({0, 0});
    // Lays out at the top first, where item 19 is far out of view, so its cell has to come from
    // the scroll and the layout after it.
    grid->layoutIfNeeded();
    grid->scrollToItemAtIndexPath({0, 19}, P::Bottom, false);
    grid->layoutIfNeeded();
    EXPECT_TRUE(grid->cellForItemAtIndexPath({0, 19})) << "the item's cell is made";
}

namespace {

// The offsets a delegate sees, and whether a finger was down at each.
struct ScrollRecorder : ScrollViewDelegate {
    void scrollViewDidScroll(ScrollView& view) override {
        // Taken at the time of the call, as the offset changes again when the drag is let go.
        seen.push_back({view.contentOffset().y, view.isDragging()});
    }
    std::vector<std::pair<double, bool>> seen;
};

}  // namespace

// Each row lists the callbacks in order. A drag past an edge gives two: the stretched offset with
// the finger down, then the edge itself after release. A drag inside the content gives one.
TEST(Bounce, ADragPastAnEdgeStretchesWhileDraggingAndSpringsBack) {
    using Seen = std::vector<std::pair<double, bool>>;
    struct Case {
        const char* name;
        double content;  // height, in a 400-point view
        double start;
        double dy;
        bool bounces;
        bool alwaysBounceVertical;
        Seen seen;
    };
    // In these rows the part beyond the edge counts half: 50 past gives 25, and from 20 a drag of
    // 60 goes 40 past and gives 20. The stretch of the long drag stops at 60, so 300 past the end
    // shows 660. Where no bounce is allowed the offset does not change and no callback comes.
    for (const auto& c : {
             Case{"within the content", 1000, 100, 50, true, false, {{150, true}}},
             Case{"past the top", 1000, 0, -50, true, false, {{-25, true}, {0, false}}},
             Case{"to and past the top", 1000, 20, -60, true, false, {{-20, true}, {0, false}}},
             Case{"far past the end", 1000, 600, 300, true, false, {{660, true}, {600, false}}},
             Case{"without bounce", 1000, 0, -50, false, false, {}},
             Case{"content that fits", 100, 0, -50, true, false, {}},
             Case{"content that fits, bouncing regardless",
                  100,
                  0,
                  -50,
                  true,
                  true,
                  {{-25, true}, {0, false}}},
         }) {
        SCOPED_TRACE(c.name);
        auto list = std::make_shared<ScrollView>(gfx::Rect{0, 0, 320, 400});
        list->setContentSize({320, c.content});
        list->setBounces(c.bounces);
        list->setAlwaysBounceVertical(c.alwaysBounceVertical);
        // Done before the recorder is attached, so setting the start position is not among the
        // recorded offsets.
        list->setContentOffset({0, c.start});
        auto recorder = std::make_shared<ScrollRecorder>();
        list->setDelegate(recorder);
        list->drag({0, c.dy});
        EXPECT_EQ(recorder->seen, c.seen);
    }
}
