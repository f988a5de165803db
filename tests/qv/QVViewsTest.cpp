// The library's small views: segmented view, badge, page dots, view and label additions.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "platform/base/Bundle.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "qv/QVBadgeView.h"
#include "qv/QVPageView.h"
#include "qv/QVSegmentedView.h"
#include "qv/UIViewAdditions.h"

namespace {

// Hands out the same two images for every index, so the tests tell a segment's state by comparing
// image pointers. Both are 100 by 30, which is where the 100-point segment widths below come from.
// The indexes reported by the view are kept in order of arrival.
class Segments : public QVSegmentedViewDelegate {
  public:
    std::shared_ptr<gfx::Image> normal = gfx::Image::filled(gfx::Color::black(), {100, 30});
    std::shared_ptr<gfx::Image> selected = gfx::Image::filled(gfx::Color::white(), {100, 30});
    std::vector<int> touched;
    std::shared_ptr<gfx::Image> normalImageForItemAtIndex(QVSegmentedView&, int) override {
        return normal;
    }
    std::shared_ptr<gfx::Image> selectedImageForItemAtIndex(QVSegmentedView&, int) override {
        return selected;
    }
    void didSelectItemAtIndex(QVSegmentedView&, int index) override { touched.push_back(index); }
};

// Collects the button frames in item order, so that a whole layout is compared with one
// expectation.
std::vector<gfx::Rect> frames(const QVSegmentedView& view) {
    std::vector<gfx::Rect> out;
    for (const auto& b : view.itemButtons()) out.push_back(b->frame());
    return out;
}

// With auto width the segments share 320 points: 320 / 3 is rounded down to 106, and the last
// takes the remainder, 320 - 212 = 108. With one segment disabled the other two get 320 / 2 = 160
// each, while the disabled one is expected in its image-width slot, at 100 or 200, overlapping its
// neighbours.
TEST(QVSegmentedViewTest, SegmentsTakeImageWidthsOrShareTheViewsWidth) {
    struct Case {
        const char* name;
        bool autoWidth;
        int disabled;  // -1: none
        std::vector<gfx::Rect> frames;
    };
    const Case cases[] = {
        {"image widths", false, -1, {{0, 0, 100, 30}, {100, 0, 100, 30}, {200, 0, 100, 30}}},
        {"auto width", true, -1, {{0, 0, 106, 30}, {106, 0, 106, 30}, {212, 0, 108, 30}}},
        {"auto, middle disabled", true, 1, {{0, 0, 160, 30}, {100, 0, 100, 30}, {160, 0, 160, 30}}},
        {"auto, last disabled", true, 2, {{0, 0, 160, 30}, {160, 0, 160, 30}, {200, 0, 100, 30}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto segments = std::make_shared<Segments>();
        auto view = QVSegmentedView::create({10, 10, 0, 0});
        view->setDelegate(segments);
        view->setSegmentAutoWidth(c.autoWidth);
        view->setCount(3);
        // Setting the count sizes the view to three images, 3 * 100 = 300, in both modes. The
        // origin and the height of 0 stay as they were.
        EXPECT_EQ(view->frame(), gfx::Rect(10, 10, 300, 0));
        // White titles with a grey shadow one point above.
        auto title = view->itemButtons()[0]->titleLabel();
        EXPECT_EQ(title->shadowColor(), gfx::Color::gray());
        EXPECT_EQ(title->shadowOffset(), (gfx::Size{0, -1}));
        // 320 rather than 300, because a third of 300 is 100, the image width, and the two modes
        // would give the same frames.
        view->setFrame({10, 10, 320, 30});
        if (c.disabled >= 0) view->disableItemAtIndex(c.disabled);
        view->layoutIfNeeded();
        EXPECT_EQ(frames(*view), c.frames);
        if (c.disabled >= 0) {
            // Hiding goes with auto width, which is why the overlapping frame of the disabled
            // segment does not show.
            EXPECT_EQ(view->itemButtons()[std::size_t(c.disabled)]->isHidden(), c.autoWidth);
        }
    }
}

TEST(QVSegmentedViewTest, StretchableImageCapsAtHalfLessOnePoint) {
    struct Case {
        gfx::Size size;
        int left, top;
    };
    // Each cap is half the side, less one, in whole points: 100 gives 49, 30 gives 14, 41 gives 19
    // and 9 gives 3. A side of 1 would come out negative and is held at 0.
    const Case cases[] = {{{100, 30}, 49, 14}, {{41, 9}, 19, 3}, {{1, 1}, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size.width);
        auto image =
            QVSegmentedView::stretchableImage(gfx::Image::filled(gfx::Color::black(), c.size));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->leftCapWidth(), c.left);
        EXPECT_EQ(image->topCapHeight(), c.top);
        EXPECT_EQ(image->size(), c.size);
    }
    // No image in gives no image out.
    EXPECT_FALSE(QVSegmentedView::stretchableImage(nullptr));
}

// The steps build on each other: the selection goes from 1 to 2 by touch, stays at 2 through the
// refused changes, then returns to 1 before the count shrinks.
TEST(QVSegmentedViewTest, SelectionSwapsImagesAndOnlyTouchesTellTheDelegate) {
    auto segments = std::make_shared<Segments>();
    auto view = QVSegmentedView::create();
    view->setDelegate(segments);
    view->setCount(4);
    const auto& b = view->itemButtons();
    view->selectItemAtIndex(1);
    EXPECT_TRUE(segments->touched.empty());
    // The selected look is made by replacing the image for the Normal state, so that state is the
    // one read here.
    EXPECT_EQ(b[1]->backgroundImageForState(ui::ControlState::Normal), segments->selected);
    b[2]->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    EXPECT_EQ(segments->touched, std::vector<int>{2});
    EXPECT_EQ(b[2]->backgroundImageForState(ui::ControlState::Normal), segments->selected);
    // A new selection must also undo the old one: button 1 gets its normal image back and loses
    // its selected flag.
    EXPECT_EQ(b[1]->backgroundImageForState(ui::ControlState::Normal), segments->normal);
    EXPECT_FALSE(b[1]->isSelected());
    b[2]->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);  // already selected
    EXPECT_EQ(segments->touched.size(), 1u);
    view->disableItemAtIndex(2);  // the selected one stays enabled
    EXPECT_TRUE(b[2]->isEnabled());
    view->disableItemAtIndex(3);
    // Neither a disabled segment nor, below, an index past the four segments changes the
    // selection; both calls leave button 2 selected.
    view->selectItemAtIndex(3);
    EXPECT_EQ(view->selectedButton(), b[2]);
    view->selectItemAtIndex(9);
    EXPECT_EQ(view->selectedButton(), b[2]);

    // Fewer segments: the selection is forgotten, though the button still looks selected.
    auto kept = b[1];
    // Selected from code, so the delegate hears nothing and its last entry is still 2. The 1 found
    // at the end can therefore only come from the touch on the kept button.
    view->selectItemAtIndex(1);
    view->setCount(2);
    EXPECT_EQ(view->itemButtons().size(), 2u);
    EXPECT_FALSE(view->selectedButton());
    EXPECT_TRUE(kept->isSelected());
    // With no selection remembered, this touch counts as a new one and is reported, although the
    // button itself says it is selected.
    kept->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    EXPECT_EQ(segments->touched.back(), 1);
}

// The frame starts at (88, 40) and is 24 by 20, so its centre is (100, 50). A single digit leaves
// the width at 24; a long number widens the badge to its measured text, and the origin has to move
// left by half the growth to hold the centre.
TEST(QVBadgeViewTest, WidensAroundItsCentre) {
    auto badge = QVBadgeView::create();
    badge->badgeImageView()->setImage(gfx::Image::filled(gfx::Color::black(), {24, 20}));
    badge->setFrame({88, 40, 24, 20});
    badge->setValue(7);
    EXPECT_EQ(badge->frame().width(), 24);
    EXPECT_EQ(badge->center(), (gfx::Point{100, 50}));
    badge->setValue(-3);
    EXPECT_EQ(badge->valueLabel()->text(), "-3");
    badge->setValue(123456789);
    double text = gfx::measure("123456789", badge->valueLabel()->font()).width;
    // Makes sure the digits really are wider than the starting width, as otherwise the next check
    // would say nothing about widening.
    ASSERT_GT(text, 24);
    EXPECT_EQ(badge->frame().width(), text);
    EXPECT_EQ(badge->center(), (gfx::Point{100, 50}));
}

TEST(QVPageViewTest, DotsStandTenPointsApartInTheMiddle) {
    // The dot image comes from the application's resources, so the main bundle is set before the
    // view is made.
    base::Bundle::setMain(base::Bundle::atPath(CORVANA_RESOURCES_DIR));
    QVPageView view({0, 0, 200, 20});
    ASSERT_TRUE(view.normalImage());
    EXPECT_TRUE(view.dotOrigins().empty());
    view.setCount(5);
    std::vector<gfx::Point> expected;
    // A step of 18 is a dot of 8 and a gap of 10. Five dots take 5 * 8 + 4 * 10 = 80 points, so
    // the first stands at (200 - 80) / 2 = 60, and the height gives (20 - 8) / 2 = 6.
    for (double x : {60, 78, 96, 114, 132}) expected.push_back({x, 6});
    EXPECT_EQ(view.dotOrigins(), expected);
    // The main bundle is shared by the whole process, so it is taken out again for the tests that
    // follow.
    base::Bundle::setMain(nullptr);
}

// The origins add up along the parents: 5 + 10 = 15 and 5 + 20 = 25. A scroll view on the way
// takes off its content offset, 25 - 100 = -75. A view's origin in itself is (0, 0).
TEST(UIViewAdditionsTest, SubviewOriginThroughScrollViews) {
    struct Case {
        const char* name;
        bool scrolled;
        gfx::Point expected;
    };
    for (const Case& c : {Case{"plain", false, {15, 25}}, Case{"scrolled", true, {15, -75}}}) {
        SCOPED_TRACE(c.name);
        auto root = std::make_shared<ui::View>(gfx::Rect{0, 0, 300, 300});
        std::shared_ptr<ui::View> middle;
        if (c.scrolled) {
            auto scroll = std::make_shared<ui::ScrollView>(gfx::Rect{5, 5, 200, 200});
            // Content taller than the 200-point view leaves room for the offset of 100.
            scroll->setContentSize({200, 1000});
            scroll->setContentOffset({0, 100});
            middle = scroll;
        } else {
            middle = std::make_shared<ui::View>(gfx::Rect{5, 5, 200, 200});
        }
        root->addSubview(middle);
        auto leaf = std::make_shared<ui::View>(gfx::Rect{10, 20, 5, 5});
        middle->addSubview(leaf);
        EXPECT_EQ(UIViewAdditions::subviewOrigin(*root, *leaf), c.expected);
        EXPECT_EQ(UIViewAdditions::subviewOrigin(*root, *root), (gfx::Point{0, 0}));
    }
}

TEST(UIViewAdditionsTest, AdjustFrameSizeKeepsTheEdgeTheAlignmentNames) {
    gfx::Font font = gfx::Font::systemFont(17);
    ui::Label probe({0, 0, 200, 100});
    probe.setFont(font);
    probe.setText("Hello");
    // The expected width is measured with the same font, text and limits as the labels below, so
    // the test does not depend on the metrics of one font.
    gfx::Size need = probe.sizeThatFits({200, 100});
    struct Case {
        gfx::TextAlignment alignment;
        double x;
    };
    // Left keeps x at 10, and Right keeps the right edge at 210. Center puts half of the spare
    // width before the text, rounded down to a whole point: a text 41 wide leaves 159, half is
    // 79.5, and x becomes 10 + 79 = 89.
    const Case cases[] = {{gfx::TextAlignment::Left, 10},
                          {gfx::TextAlignment::Right, 10 + 200 - need.width},
                          {gfx::TextAlignment::Center, 10 + std::floor((200 - need.width) / 2)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.alignment));
        ui::Label label({10, 10, 200, 100});
        label.setFont(font);
        label.setText("Hello");
        label.setTextAlignment(c.alignment);
        UIViewAdditions::adjustFrameSize(label);
        EXPECT_DOUBLE_EQ(label.frame().x(), c.x);
        EXPECT_DOUBLE_EQ(label.frame().width(), need.width);
        EXPECT_LE(label.frame().height(), 100);
        EXPECT_GT(label.frame().height(), 0);
    }
    // Never taller than it was; one word too wide stays on one line at the frame's width.
    auto tall = UIViewAdditions::adjustedLabelInFrame({0, 0, 60, 10}, font, gfx::Color::black(),
                                                      "one two three four five six");
    EXPECT_EQ(tall->frame().height(), 10);

    ui::Label empty({0, 0, 100, 100});
    EXPECT_EQ(UIViewAdditions::contentHeight(empty), 0);
    // At ten points wide, 400 words wrap onto hundreds of lines, yet the reported height must stop
    // at 2000.
    ui::Label longText({0, 0, 10, 100});
    std::string words;
    for (int i = 0; i < 400; ++i) words += "word ";
    longText.setText(words);
    EXPECT_LE(UIViewAdditions::contentHeight(longText), 2000);
}

}  // namespace
