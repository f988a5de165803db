/*
 * Checks the controls (switches, sliders, pickers, buttons, text fields), the collection view's
 * flow layout, the stylesheet parser and the web view. Many tests run a table of cases in which
 * each row carries its input and the geometry or text expected, with SCOPED_TRACE naming the row
 * that failed. Input comes through a TestDriver on a plain root view or by calling the control
 * directly. Some state outlives a test: the current locale and the image resolver are put back by
 * the tests that set them, while rules loaded into the shared stylesheet remain, so class names
 * there should not clash.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "UiTestSupport.h"
#include "platform/base/Files.h"
#include "platform/base/Locale.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Text.h"
#include "platform/base/TimeZone.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Stylesheet.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/TextField.h"
#include "platform/ui/WebView.h"

using namespace ui;

// One counter serves all four controls and ends at 4: one each for the switch, the segment, the
// slider and the page dots. The slider's second, equal value must not add a fifth.
TEST(Controls, ValueControlsSendValueChangedOnlyOnChange) {
    auto root = std::make_shared<View>(gfx::Rect{0, 0, 320, 200});
    // Given no size, yet the tap on it below must land, so the switch has to bring a size of its
    // own.
    auto sw = std::make_shared<Switch>(gfx::Rect{10, 10, 0, 0});
    auto seg = std::make_shared<SegmentedControl>(std::vector<std::string>{"Easy", "Hard"});
    seg->setFrame({10, 60, 200, 29});
    auto slider = std::make_shared<Slider>(gfx::Rect{10, 100, 200, 23});
    auto pages = std::make_shared<PageControl>(gfx::Rect{0, 150, 320, 37});
    pages->setNumberOfPages(3);
    for (auto v : std::vector<std::shared_ptr<View>>{sw, seg, slider, pages}) root->addSubview(v);
    int changes = 0;
    for (auto c : std::vector<std::shared_ptr<Control>>{sw, seg, slider, pages}) {
        c->addAction([&](const std::shared_ptr<Control>&) { changes++; },
                     ControlEvent::ValueChanged);
    }
    TestDriver driver(root);
    EXPECT_TRUE(driver.tap(sw));
    EXPECT_TRUE(sw->isOn());
    EXPECT_TRUE(driver.tap("Hard"));
    EXPECT_EQ(seg->selectedSegmentIndex(), 1);
    slider->slideTo(5);  // clamped to the maximum
    EXPECT_EQ(slider->value(), 1);
    slider->slideTo(1);                     // no change, no event
    // The point is level with the dots, which fill y from 150 to 187. A tap to the side steps one
    // page, from 0 to 1, and does not jump to the place tapped.
    EXPECT_TRUE(driver.tapAt({300, 168}));  // right of the current dot
    EXPECT_EQ(pages->currentPage(), 1);
    EXPECT_EQ(changes, 4);
    // A disabled control still takes the touch, so the driver reports a hit, but its value must
    // not change.
    sw->setEnabled(false);
    EXPECT_TRUE(driver.tap(sw));  // swallowed
    EXPECT_TRUE(sw->isOn());
    // Out of range, so held to the last page: with 3 pages that is index 2.
    pages->setCurrentPage(99);
    EXPECT_EQ(pages->currentPage(), 2);
}

// Each wheel of the picker shows its chosen row whole, the day's ("mer. 16 déc.") too, side by
// side within the picker, in every language and mode.
TEST(Controls, DatePickerWheelsShowTheirChosenRowsWhole) {
    using Mode = DatePicker::Mode;
    for (const char* locale : {"en_US", "de_DE", "fr_FR", "es_ES", "it_IT", "ru_RU"}) {
        // The current locale is global, so it is set back once the loops are done; otherwise later
        // tests would run in the last language of the list.
        base::Locale::setCurrent(base::Locale(locale));
        for (Mode mode : {Mode::DateAndTime, Mode::Date, Mode::Time}) {
            SCOPED_TRACE(std::string(locale) + " mode " + std::to_string(int(mode)));
            DatePicker picker;
            // A fixed zone keeps the date the same on every machine. The time below is noon UTC,
            // which another zone could move to a different hour or even day.
            picker.setTimeZone(base::TimeZone::utc());
            picker.setDatePickerMode(mode);
            picker.setDate(base::Time::fromSeconds(1797422400));  // Wednesday 16 December 2026
            // The right edge of the wheel before. Each wheel must start at or after it, and after
            // the loop it is the last wheel's edge, which must lie within the picker. The 0.01
            // allows for rounding in the sums.
            double x = 0;
            for (const auto& wheel : picker.shownWheels()) {
                SCOPED_TRACE(wheel.chosen);
                EXPECT_GE(wheel.frame.x(), x - 0.01);
                // The row's text is measured in the wheel's own font; if it were wider than the
                // wheel, the row would be cut.
                EXPECT_LE(gfx::measure(wheel.chosen, wheel.font).width, wheel.frame.width());
                x = wheel.frame.maxX();
            }
            EXPECT_LE(x, picker.bounds().width() + 0.01);
        }
    }
    base::Locale::setCurrent(std::nullopt);
}

TEST(Controls, PageDotsHaveTheSystemMetricsAndAlwaysFit) {
    struct Case {
        const char* name;
        int pages;
        double width;
        std::optional<double> spacing;
        double pitch;  // between neighbouring dot centres
    };
    // A spacing is kept while the row fits: 12 dots at 19 take 11 * 19 + 7 = 216 of 320 points.
    // With 40 dots it would be 39 * 19 + 7 = 748, so the 39 gaps share what is left beside one
    // dot's width, 313 / 39, about 8.03. A single dot has no gap and its pitch is not looked at.
    const Case cases[] = {
        {"the player's 12 dots on a phone", 12, 320, 19, 19},
        {"the system's spacing", 12, 320, std::nullopt, 16},
        {"the tablet's", 12, 768, 40, 40},
        {"more dots than fit move closer", 40, 320, 19, (320 - 7) / 39.0},
        {"one dot", 1, 320, 19, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PageControl pages(gfx::Rect{0, 0, c.width, 50});
        pages.setNumberOfPages(c.pages);
        if (c.spacing) pages.setDotSpacing(*c.spacing);
        // Dot images are drawn small, in the system's dot box, whatever their own size.
        pages.setDotImages(gfx::Image::filled(gfx::Color::white(), {10, 10}),
                           gfx::Image::filled(gfx::Color::white(), {10, 10}));
        gfx::Rect first = pages.dotRect(0), last = pages.dotRect(c.pages - 1);
        EXPECT_EQ(first.size, (gfx::Size{7, 7}));
        EXPECT_GE(first.minX(), 0);
        EXPECT_LE(last.maxX(), c.width);
        // In a centred row the first and last middles are equally far from the two edges, so they
        // add up to the width. This holds for one dot too, which is then both first and last.
        EXPECT_NEAR(first.midX() + last.midX(), c.width, 1e-9) << "centred";
        if (c.pages > 1) {
            EXPECT_NEAR(pages.dotRect(1).midX() - first.midX(), c.pitch, 1e-9);
        }
    }
}

// A title is looked up by state and falls back step by step: selected with highlighted to
// selected, highlighted alone to normal. The label's text is checked beside `currentTitle`, since
// it must be brought up to date on every change of state.
TEST(Controls, ButtonTitlesFallBackPerState) {
    auto b = Button::create();
    b->setTitle("Play");
    b->setTitle("Pause", ControlState::Selected);
    b->setTitleColor(gfx::Color::white());
    EXPECT_EQ(b->currentTitle(), "Play");
    EXPECT_EQ(b->titleLabel()->text(), "Play");
    b->setSelected(true);
    EXPECT_EQ(b->currentTitle(), "Pause");
    EXPECT_EQ(b->titleLabel()->text(), "Pause") << "the title label follows the state";
    b->setHighlighted(true);
    EXPECT_EQ(b->currentTitle(), "Pause") << "selected and highlighted falls back to selected";
    b->setSelected(false);
    EXPECT_EQ(b->currentTitle(), "Play") << "highlighted falls back to normal";
    EXPECT_EQ(b->titleLabel()->text(), "Play");
    EXPECT_EQ(b->currentTitleColor(), gfx::Color::white());
    // The normal title is taken away, and with nothing left to fall back to, the label must become
    // empty rather than keep "Play".
    b->setTitle(std::nullopt);
    b->setHighlighted(false);
    EXPECT_EQ(b->titleLabel()->text(), "");
}

// A title longer than its button: one whose title label adjusts its font size (set in a layout
// file or a stylesheet) shrinks the title to the button's width, as drawn and as checked; any
// other keeps its size and runs past the edges.
TEST(Controls, ButtonTitlesShrinkToFitWhereTheirLabelAdjustsTheFontSize) {
    // The rule goes into the shared sheet, from which the "stylesheet" case applies it to its
    // button by class name.
    ASSERT_TRUE(Stylesheet::shared().loadString("Shrinking { adjusts-font-size: true; }"));
    struct Case {
        const char* name;
        std::function<void(Button&)> setUp;
        bool fits;
        // Takes the value of `fits` when a row leaves it out, as a title that fits normally does
        // so by shrinking. Only the last row needs the two to differ.
        bool shrinks = fits;
    };
    // In the last row the floor is 0.95 * 16 = 15.2 points. The title may shrink that far and no
    // further, which is still too wide for 140, so it is smaller and yet runs past the edges.
    const Case cases[] = {
        {"plain", [](Button&) {}, false},
        {"layout property",
         [](Button& b) { (void)b.setProperty("adjustsFontSizeToFitWidth", true); }, true},
        {"stylesheet", [](Button& b) { Stylesheet::shared().apply(b, "Shrinking"); }, true},
        {"a floor above what it needs",
         [](Button& b) {
             (void)b.setProperty("adjustsFontSizeToFitWidth", true);
             (void)b.setProperty("minimumScaleFactor", 0.95);
         },
         false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto button = Button::create(Button::Type::Custom, {0, 0, 140, 44});
        button->setFont(gfx::Font::systemFont(16));
        button->setTitle("Connexion par e-mail");
        c.setUp(*button);
        // The rectangle of the title as it is drawn, in the button's coordinates. A negative x or
        // a right edge beyond 140 means that the text runs out of the button.
        const gfx::Rect title = button->titleRect();
        EXPECT_EQ(title.x() >= 0 && title.maxX() <= 140, c.fits)
            << title.x() << " " << title.maxX();
        EXPECT_EQ(button->titleFont().pointSize() < 16, c.shrinks);
        // Shrinking shows in `titleFont` only. Were the label's own font changed, every new fit
        // would start from an already smaller size.
        EXPECT_EQ(button->titleLabel()->font().pointSize(), 16) << "the label keeps its font";
    }
}

// A title label of more lines than one wraps its button's title at words inside the button,
// shrinking (where it adjusts) only when its lines do not fit the height.
TEST(Controls, ButtonTitlesWrapWhereTheirLabelHasMoreLines) {
    struct Case {
        const char* title;
        int lines;
        double height;
        bool shrinks;
        bool wraps;
    };
    // With one line the title can only shrink; 0 lines means as many as it needs, and 2 are enough
    // for the same title at full size. "E-mail" fits on one line, so it neither wraps nor shrinks.
    // The long title needs more height than 44 at 16 points, so it does both.
    const Case cases[] = {
        {"Connexion par e-mail", 1, 44, true, false},
        {"Connexion par e-mail", 0, 44, false, true},
        {"Connexion par e-mail", 2, 44, false, true},
        {"E-mail", 0, 44, false, false},
        {"Connexion par e-mail avec votre adresse", 0, 44, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.title) + " " + std::to_string(c.lines));
        auto button = Button::create(Button::Type::Custom, {0, 0, 140, c.height});
        button->setFont(gfx::Font::systemFont(16));
        // The insets take 6 points from each side, which leaves 128 of the 140 for the title's
        // lines.
        button->setTitleEdgeInsets({0, 6, 0, 6});
        (void)button->setProperty("adjustsFontSizeToFitWidth", true);
        button->titleLabel()->setNumberOfLines(c.lines);
        button->setTitle(c.title);
        const gfx::Rect title = button->titleRect();
        EXPECT_TRUE(gfx::Rect(0, 0, 140, c.height).contains(title)) << title.description();
        EXPECT_EQ(button->titleFont().pointSize() < 16, c.shrinks);
        // Tells one line from several by height: a single line stays under 1.8 times the point
        // size, which is 28.8 at 16 points, and two lines go over it. The drawn font is used, as
        // the title may have been shrunk.
        EXPECT_EQ(title.height() > button->titleFont().pointSize() * 1.8, c.wraps)
            << title.height();
    }
}

// A button widened to its title shows it at its own font, whatever insets narrow its title's room.
TEST(Controls, AButtonWidenedToItsTitleShowsItUnshrunk) {
    struct Case {
        const char* name;
        gfx::EdgeInsets content;
        gfx::EdgeInsets title;
    };
    // The insets come off the title's room on both sides, so in "both" the button has to be 4 + 3
    // + 6 + 9 = 22 points wider than the title.
    const Case cases[] = {
        {"no insets", {}, {}},
        {"content insets", {0, 8, 0, 8}, {}},
        {"title insets", {}, {0, 6, 0, 6}},
        {"both", {0, 4, 0, 3}, {0, 6, 0, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto button = Button::create(Button::Type::Custom, {0, 0, 110, 30});
        button->setFont(gfx::Font::systemFont(15));
        (void)button->setProperty("adjustsFontSizeToFitWidth", true);
        button->setContentEdgeInsets(c.content);
        button->setTitleEdgeInsets(c.title);
        button->setTitle("Nicht mehr folgen");
        // The width is asked for after the font, insets and title are set, as it is worked out
        // from all three. The label may shrink its text, so a width that came out too small would
        // show as a font below 15.
        button->setFrame({0, 0, button->widthFittingTitle(110), 30});
        EXPECT_EQ(button->titleFont().pointSize(), 15);
        EXPECT_TRUE(button->titleRect().x() >= 0 &&
                    button->titleRect().maxX() <= button->frame().width());
    }
}

TEST(Controls, IconFontTextShowsByItsSymbolNames) {
    struct Case {
        const char* title;
        const char* accessibilityLabel;
        const char* shown;
    };
    // Each character of the icon font stands for a symbol with a name, and two of them give both
    // names with a space between. An accessibility label takes the place of the names, and a
    // character with no name, like "7", is shown as it is.
    const Case cases[] = {
        {"B", "", "back"},        {"A", "", "menu"},
        {"EF", "", "play pause"}, {"C", "Close the sheet", "Close the sheet"},
        {"7", "", "7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        auto b = Button::create();
        b->setFont(gfx::Font::iconFont(30));
        b->setTitle(std::string(c.title));
        b->setAccessibilityLabel(c.accessibilityLabel);
        EXPECT_EQ(b->visibleTexts(), std::vector<std::string>{c.shown});
        std::vector<std::string> parts;
        // The button's description must start with the same name, marked as an icon, so that a
        // reader of a state dump sees words and not a bare letter.
        b->describeState(parts);
        ASSERT_FALSE(parts.empty());
        EXPECT_EQ(parts.front(), std::string("icon=\"") + c.shown + "\"");

        // A label in the icon font must follow the same rules as a button, so each case is run
        // through both.
        auto label = std::make_shared<Label>();
        label->setFont(gfx::Font::iconFont(20));
        label->setText(c.title);
        label->setAccessibilityLabel(c.accessibilityLabel);
        EXPECT_EQ(label->visibleTexts(), std::vector<std::string>{c.shown});
    }
    // Other fonts show their text as it is.
    auto plain = Button::create();
    plain->setTitle("B");
    EXPECT_EQ(plain->visibleTexts(), std::vector<std::string>{"B"});
}

TEST(TextFields, TypingGoesThroughTheDelegateAndMovesTheKeyboard) {
    struct Limit : TextFieldDelegate {
        bool shouldChangeCharactersInRange(TextField& f, gfx::TextRange r,
                                           const std::string& s) override {
            // Works out the length after the edit: what is there, less the part replaced, plus
            // what comes in. With "Anna", "bell" gives 4 + 4 = 8 and is refused, while "!" gives 5
            // and passes. Lengths are in UTF-16 units, as the range's length is subtracted from
            // them.
            return base::text::utf16Length(f.text()) - r.length + base::text::utf16Length(s) <= 5;
        }
        bool textFieldShouldReturn(TextField& f) override {
            // Giving up first responder is what hides the keyboard, so the hide notifications
            // after the return key come from this line.
            f.resignFirstResponder();
            return true;
        }
    };
    auto root = std::make_shared<View>(gfx::Rect{0, 0, 320, 480});
    auto field = std::make_shared<TextField>(gfx::Rect{10, 10, 200, 30});
    field->setPlaceholder("Name");
    root->addSubview(field);
    auto limit = std::make_shared<Limit>();
    field->setDelegate(limit);
    std::vector<std::string> seen;
    double duration = 0;
    gfx::Rect end;
    auto keyboard =
        base::NotificationCenter::defaultCenter().addObserver("", [&](const base::Notification& n) {
            // Keeps other notifications out of `seen`, which is compared as a whole list below.
            if (n.name.rfind("UIKeyboard", 0) != 0) return;
            seen.push_back(n.name);
            duration = n.userInfo[Keyboard::kAnimationDurationUserInfoKey].doubleValue();
            end = Keyboard::rectFromUserInfo(n.userInfo[Keyboard::kFrameEndUserInfoKey]);
        });
    TestDriver driver(root);
    // The field is found by its placeholder. Typing has to make it first responder, which brings
    // up the keyboard with one "will show" and one "did show".
    EXPECT_TRUE(driver.type("Name", "Anna"));
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_EQ(seen, (std::vector<std::string>{Keyboard::kWillShowNotification,
                                              Keyboard::kDidShowNotification}));
    EXPECT_EQ(duration, Keyboard::kAnimationDuration);
    EXPECT_EQ(end.height(), 216);
    EXPECT_FALSE(field->insertText("bell"));       // over the limit
    EXPECT_TRUE(field->insertText("😀") == false);  // two UTF-16 units: over the limit too
    EXPECT_TRUE(field->insertText("!"));
    EXPECT_EQ(field->text(), "Anna!");
    driver.pressReturn(field);
    EXPECT_FALSE(field->isFirstResponder());
    // `end` now holds the frame of the last keyboard notification. Its top is at the screen's
    // height of 568, not at the root view's 480: the frame is given for the screen.
    EXPECT_EQ(seen.back(), Keyboard::kDidHideNotification);
    EXPECT_EQ(end.y(), 568) << "hidden below the screen";
}

TEST(Collections, FlowLayoutGridReuseAndSelection) {
    auto grid = std::make_shared<CollectionView>(gfx::Rect{0, 0, 320, 480});
    auto& layout = grid->collectionViewLayout();
    layout.itemSize = {140, 100};
    layout.minimumInteritemSpacing = 10;
    layout.minimumLineSpacing = 20;
    layout.sectionInset = {30, 10, 10, 10};
    // One object is both data source and delegate. The cells carry their index as accessibility
    // label so that the driver can find a tile by name, and `picked` starts at -1 as 0 is a real
    // item.
    struct Source : CollectionViewDataSource, CollectionViewDelegate {
        int numberOfItemsInSection(CollectionView&, int) override { return count; }
        std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView& c,
                                                                   const IndexPath& ip) override {
            auto cell = c.dequeueReusableCellWithReuseIdentifier("Tile", ip);
            cell->setAccessibilityLabel("tile " + std::to_string(ip.item()));
            return cell;
        }
        void didSelectItemAtIndexPath(CollectionView&, const IndexPath& ip) override {
            picked = ip.item();
        }
        int count = 100;
        int picked = -1;
    };
    auto source = std::make_shared<Source>();
    grid->registerClass("Tile", [] { return std::make_shared<CollectionViewCell>(); });
    grid->setDataSource(source);
    grid->setDelegate(source);
    // Two columns: 10 + 140 + 20 + 140 + 10 across 320 (the spacing grows to fill the line).
    EXPECT_EQ(grid->frameForItemAtIndexPath({0, 0}), (gfx::Rect{10, 30, 140, 100}));
    // The line has 320 - 10 - 10 = 300 points. Two items with the least gap take 290 and a third
    // would not fit, so the 20 left over by the two tiles becomes the gap: 10 + 140 + 20 = 170.
    EXPECT_EQ(grid->frameForItemAtIndexPath({0, 1}), (gfx::Rect{170, 30, 140, 100}));
    EXPECT_EQ(grid->frameForItemAtIndexPath({0, 2}), (gfx::Rect{10, 150, 140, 100}));
    // 100 items make 50 lines of 100 with 49 gaps of 20 between them, plus the insets of 30 above
    // and 10 below.
    EXPECT_EQ(grid->contentSize().height, 30 + 50 * 100 + 49 * 20 + 10);
    // Lines start at 30, 150, 270 and 390, and the next at 510 is below the 480 points shown: four
    // lines of two.
    EXPECT_EQ(grid->indexPathsForVisibleItems().size(), 8u);
    TestDriver driver(grid);
    for (int i = 0; i < 10; ++i) driver.scroll(grid, {0, 240});
    // Lines are 120 apart, so at most five of them, ten cells, touch the 480 points at one time. A
    // limit of 12 leaves room for one more line and fails if scrolling makes new cells instead of
    // reusing old ones.
    EXPECT_LE(grid->createdCellCount(), 12);
    EXPECT_TRUE(driver.tap("tile 41"));
    EXPECT_EQ(source->picked, 41);

    // The source's count is lowered before the batch, so that it agrees with the one deletion when
    // the grid asks again.
    source->count = 99;
    bool done = false;
    grid->performBatchUpdates(
        [&] {
            grid->deleteItemsAtIndexPaths({{0, 0}});
        },
        [&](bool) { done = true; });
    EXPECT_TRUE(grid->isAnimatingUpdates());
    TestDriver::advance(CollectionView::kUpdateAnimationDuration);
    EXPECT_TRUE(done);
    // The selection follows its item: with item 0 gone, the tile picked as 41 is now 40.
    EXPECT_EQ(grid->indexPathsForSelectedItems(), (std::vector<IndexPath>{{0, 40}}));
}

// A last line keeps the columns of the lines above, whether the delegate gives the items' size
// or leaves it to the layout.
TEST(Collections, ALastLineKeepsTheColumnsAbove) {
    struct Case {
        const char* name;
        double width;
        double inset;
        gfx::Size item;
        double spacing;
        int count;
        bool answersSize;
        std::vector<double> aboveX;  // the line before the last
        std::vector<double> lastX;
    };
    // The first row has 768 - 40 = 728 points, which hold three tiles of 220, and the 68 left make
    // two gaps of 34: x is 20, 274, 528. Its last line has two tiles and keeps 20 and 274 instead
    // of spreading them to the edges. A tile alone on its line is centred: 160 + (704 - 448) / 2 =
    // 288.
    const Case cases[] = {
        {"tiles on a tablet", 768, 20, {220, 150}, 10, 5, false, {20, 274, 528}, {20, 274}},
        {"tiles on a turned tablet",
         1024,
         20,
         {220, 150},
         10,
         6,
         false,
         {20, 275, 529, 784},
         {20, 275}},
        {"one full line, sized by the delegate",
         1024,
         20,
         {220, 150},
         10,
         4,
         true,
         {},
         {20, 275, 529, 784}},
        {"photos of a size the delegate gives",
         768,
         0,
         {250, 250},
         6,
         5,
         true,
         {0, 259, 518},
         {0, 259}},
        {"one wide tile a line", 1024, 160, {448, 200}, 10, 3, false, {288}, {288}},
        {"one wide photo a line, sized by the delegate",
         1024,
         160,
         {448, 200},
         10,
         3,
         true,
         {288},
         {288}},
    };
    struct Source : CollectionViewDataSource, CollectionViewDelegate {
        int numberOfItemsInSection(CollectionView&, int) override { return count; }
        std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView& c,
                                                                   const IndexPath& ip) override {
            return c.dequeueReusableCellWithReuseIdentifier("Tile", ip);
        }
        std::optional<gfx::Size> sizeForItemAtIndexPath(CollectionView&,
                                                        const IndexPath&) override {
            // Empty unless the case sets it, and an empty answer leaves the size to the layout's
            // `itemSize`. Both ways name the same size, so they must give the same columns.
            return size;
        }
        int count = 0;
        std::optional<gfx::Size> size;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto grid = std::make_shared<CollectionView>(gfx::Rect{0, 0, c.width, 700});
        auto& layout = grid->collectionViewLayout();
        layout.itemSize = c.item;
        layout.minimumInteritemSpacing = c.spacing;
        layout.sectionInset = {0, c.inset, 0, c.inset};
        auto source = std::make_shared<Source>();
        source->count = c.count;
        if (c.answersSize) source->size = c.item;
        grid->registerClass("Tile", [] { return std::make_shared<CollectionViewCell>(); });
        grid->setDataSource(source);
        grid->setDelegate(source);
        // The x of `n` items from index `from` on, rounded because shared gaps are often
        // fractions: (984 - 880) / 3 is 34.67, which puts the second tile at 274.67, given as 275
        // in the table.
        auto xs = [&](int from, std::size_t n) {
            std::vector<double> out;
            for (int i = from; i < from + int(n); ++i)
                out.push_back(std::round(grid->frameForItemAtIndexPath({0, i}).x()));
            return out;
        };
        // The index of the last line's first item. With 5 items and two on the last line it is 3,
        // and the three before it start at 0. For a case of one line `aboveX` is empty, so the
        // first check compares two empty lists.
        int lastFrom = c.count - int(c.lastX.size());
        EXPECT_EQ(xs(lastFrom - int(c.aboveX.size()), c.aboveX.size()), c.aboveX);
        EXPECT_EQ(xs(lastFrom, c.lastX.size()), c.lastX);
    }
}

TEST(Collections, SectionHeadersTakeTheirReferenceSizeAndAreReused) {
    auto grid = std::make_shared<CollectionView>(gfx::Rect{0, 0, 320, 300});
    auto& layout = grid->collectionViewLayout();
    layout.itemSize = {100, 100};
    layout.minimumInteritemSpacing = 10;
    layout.minimumLineSpacing = 10;
    layout.headerReferenceSize = {320, 60};
    // Two sections of nine items. Three items of 100 with gaps of 10 fill the 320 exactly, so each
    // section has three lines.
    struct Source : CollectionViewDataSource {
        int numberOfSectionsInCollectionView(CollectionView&) override { return 2; }
        int numberOfItemsInSection(CollectionView&, int) override { return 9; }
        std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView& c,
                                                                   const IndexPath& ip) override {
            return c.dequeueReusableCellWithReuseIdentifier("Tile", ip);
        }
        std::shared_ptr<CollectionReusableView> viewForSupplementaryElementOfKind(
            CollectionView& c, const std::string& kind, const IndexPath& ip) override {
            // Every request is noted by section, so the test can tell which headers the grid asked
            // for.
            asked.push_back(ip.section);
            if (kind != CollectionView::kElementKindSectionHeader) return nullptr;
            return c.dequeueReusableSupplementaryViewOfKind(kind, "Header", ip);
        }
        std::vector<int> asked;
    };
    auto source = std::make_shared<Source>();
    // Counts the headers really made, as opposed to those taken again from the pool.
    int made = 0;
    grid->registerClass("Tile", [] { return std::make_shared<CollectionViewCell>(); });
    grid->registerClassForSupplementaryViewOfKind(
        CollectionView::kElementKindSectionHeader, "Header", [&made] {
            ++made;
            return std::make_shared<CollectionReusableView>();
        });
    grid->setDataSource(source);
    // Each section starts with its header's height: 60 + 3 lines of 100 with 2 gaps of 10.
    EXPECT_EQ(grid->frameForItemAtIndexPath({0, 0}).minY(), 60);
    EXPECT_EQ(grid->frameForItemAtIndexPath({1, 0}).minY(), 60 + 320 + 60);
    EXPECT_EQ(grid->contentSize().height, 2 * (60 + 320));
    auto first = grid->visibleHeaderInSection(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->frame(), (gfx::Rect{0, 0, 320, 60}));
    EXPECT_EQ(first->reuseIdentifier(), "Header");
    EXPECT_EQ(first->superview(), grid);
    // The second header starts at 60 + 320 = 380, under the 300 points shown, so it must not be
    // made yet.
    EXPECT_FALSE(grid->visibleHeaderInSection(1)) << "below the visible part";

    // Scrolled past, the first header goes back to the pool and serves the second section.
    grid->setContentOffset({0, 400});
    auto second = grid->visibleHeaderInSection(1);
    ASSERT_TRUE(second);
    // The grid now shows y from 400 to 700. The header, from 380 to 440, is cut by the top edge
    // but still partly in view, so it has to be there.
    EXPECT_EQ(second->frame(), (gfx::Rect{0, 380, 320, 60}));
    EXPECT_FALSE(grid->visibleHeaderInSection(0));
    // The very same object, and the factory has run only once: the first header was returned to
    // the pool before the second was asked for.
    EXPECT_EQ(second, first);
    EXPECT_EQ(made, 1);

    // A reload asks again; no reference size, no header.
    source->asked.clear();
    grid->reloadData();
    grid->layoutIfNeeded();
    // Only section 1 has its header in view at this offset, so it is the only one asked about.
    EXPECT_EQ(source->asked, std::vector<int>{1});
    // An empty size removes the headers of both sections. `invalidateLayout` then has the grid
    // place everything anew, and the first item moves up from 60 to 0.
    grid->collectionViewLayout().headerReferenceSize = {};
    grid->invalidateLayout();
    grid->setContentOffset({0, 0});
    EXPECT_FALSE(grid->visibleHeaderInSection(0));
    EXPECT_FALSE(grid->visibleHeaderInSection(1));
    EXPECT_EQ(grid->frameForItemAtIndexPath({0, 0}).minY(), 0);
}

TEST(Stylesheets, LaterRulesOverrideAndApply) {
    auto& sheet = Stylesheet::shared();
    ASSERT_TRUE(sheet.loadString(R"(
        @accent: #fd7166;
        /* titles */ Title, Heading { font-name: HelveticaNeue-Medium; font-size: 19; font-color: @accent; }
        Title { text-align: center; corner-radius: 4 }
    )"));
    // A second load adds to the sheet: it replaces the one property it names and leaves the others
    // of Title, which is why the label below has the new size but the earlier font, colour and
    // corners.
    ASSERT_TRUE(sheet.loadString("Title { font-size: 21; }  // the tablet size"));
    // A block that is never closed makes the load fail, and the caller learns of it by the false.
    EXPECT_FALSE(sheet.loadString("Broken { font-size: 3"));
    auto label = std::make_shared<Label>(gfx::Rect{0, 0, 100, 20});
    label->setStyleClass("Title");
    sheet.applyRecursively(*label);
    EXPECT_EQ(label->font().fontName(), "HelveticaNeue-Medium");
    EXPECT_EQ(label->font().pointSize(), 21);
    EXPECT_EQ(label->textColor().hexString(), "#fd7166");
    EXPECT_EQ(label->textAlignment(), gfx::TextAlignment::Center);
    EXPECT_EQ(label->cornerRadius(), 4);
    // Title and Heading came from one rule, but each has its own copy of the properties: the later
    // size for Title must not reach Heading.
    EXPECT_EQ(sheet.propertiesFor("Heading").at("font-size"), "19");
}

TEST(Stylesheets, CommentsAreDroppedWhereverTheyStand) {
    struct Case {
        const char* sheet;
        const char* color;  // of "A", none when the rule is gone
    };
    // The removal of a comment must not harm what only looks like one: a lone slash stays in its
    // value, as in "red/", and an unclosed comment runs to the end of the text without making the
    // load fail. In the last row the later of two rules for the same class wins.
    const Case cases[] = {
        {"A { color: red; }", "red"},
        {"/* a */A/* b */{ color: /* c */red; }/* d */", "red"},
        {"// line\nA { color: red; } // end", "red"},
        {"A { color: red; // to the line's end\n }", "red"},
        {"A { link: http://x/y; color: red; }", "red"},  // "://" starts no comment
        {"A { color: red; } /* never closed", "red"},
        {"/* all */ /**/ // gone", nullptr},
        {"A { color: red/; }", "red/"},
        {"A { } B { color: red; }", nullptr},  // an empty block makes no class
        {"A { color: blue; } A, B { color: red; }", "red"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sheet);
        Stylesheet sheet;
        ASSERT_TRUE(sheet.loadString(c.sheet));
        if (!c.color) {
            EXPECT_FALSE(sheet.hasClass("A"));
            continue;
        }
        EXPECT_EQ(sheet.propertiesFor("A").at("color"), c.color);
    }
    Stylesheet urls;
    // The table checks only the colour after such an address; here the value itself must come
    // through whole, with its slashes.
    ASSERT_TRUE(urls.loadString("A { link: http://x/y; }"));
    EXPECT_EQ(urls.propertiesFor("A").at("link"), "http://x/y");
}

TEST(Stylesheets, QueuedFilesParseInOrderBeforeTheFirstRead) {
    const std::string first = base::files::tmpPath() + "/first.nss";
    const std::string second = base::files::tmpPath() + "/second.nss";
    // The second file uses `@accent` but does not define it. It can only resolve if the first file
    // was parsed before it in the same sheet.
    std::ofstream(first) << "@accent: #111111; A { color: @accent; } B { color: blue; }";
    std::ofstream(second) << "A { color: @accent; size: 2; }";
    Stylesheet sheet;
    sheet.loadFileWhenNeeded(first);
    sheet.loadFileWhenNeeded(second);
    // Rewritten before the first read: the file is read when the sheet is needed.
    std::ofstream(first) << "@accent: #222222; A { color: @accent; } B { color: blue; }";
    // Loading a string has to come after the files already queued, or their "blue" would later
    // overwrite this "red" for B.
    ASSERT_TRUE(sheet.loadString("B { color: red; }"));  // after both queued files
    // Class A is put together from both files: the colour is the rewritten file's, by way of the
    // second file's variable, and the size is the second file's own.
    EXPECT_EQ(sheet.propertiesFor("A"),
              (Stylesheet::Properties{{"color", "#222222"}, {"size", "2"}}));
    EXPECT_EQ(sheet.propertiesFor("B").at("color"), "red");

    // Clearing must drop the queue too. The queued file defines A, so finding the class here would
    // mean it was read after all.
    Stylesheet cleared;
    cleared.loadFileWhenNeeded(first);
    cleared.clear();
    EXPECT_FALSE(cleared.hasClass("A"));

    // A queued file that does not exist is passed over; rules loaded after it still take effect.
    Stylesheet missing;
    missing.loadFileWhenNeeded(base::files::tmpPath() + "/none.nss");
    ASSERT_TRUE(missing.loadString("A { color: red; }"));
    EXPECT_EQ(missing.propertiesFor("A").at("color"), "red");
}

TEST(Stylesheets, ButtonImagesComeFromThePackage) {
    const std::string path = base::files::tmpPath() + "/key.png";
    ASSERT_TRUE(gfx::Image::filled(gfx::Color::black(), {30, 20})->writePng(path));
    // Image names in a sheet are turned into paths by this resolver, which knows only "key". It is
    // static and so holds for all images, which is why the test takes it away again at the end.
    gfx::Image::setNamedResolver([path](const std::string& name, const std::string&) {
        return name == "key" ? std::optional<std::string>(path) : std::nullopt;
    });
    auto& sheet = Stylesheet::shared();
    ASSERT_TRUE(
        sheet.loadString("Key { background-image: key; } Icon { image: key; }"
                         " Missing { background-image: nothing-here; }"));
    auto key = Button::create(Button::Type::Custom);
    sheet.apply(*key, "Key");
    ASSERT_TRUE(key->currentBackgroundImage());
    // The button has neither title nor icon, so the only thing to size it by is its background
    // image of 30 by 20.
    key->sizeToFit();
    EXPECT_EQ(key->frame().size, (gfx::Size{30, 20}));
    auto icon = Button::create(Button::Type::Custom);
    sheet.apply(*icon, "Icon");
    EXPECT_TRUE(icon->currentImage());
    EXPECT_FALSE(icon->currentBackgroundImage());
    // A name the resolver does not know leaves the button without a background instead of failing
    // the whole rule.
    auto missing = Button::create(Button::Type::Custom);
    sheet.apply(*missing, "Missing");
    EXPECT_FALSE(missing->currentBackgroundImage());
    gfx::Image::setNamedResolver({});
}

// Nothing is fetched from the network: the web view notes what it was asked to load, and the test
// decides how each load ends with `finishLoad` or `failLoad`.
TEST(WebViews, RecordLoadsAndLetTestsDriveTheDelegate) {
    struct Delegate : WebViewDelegate {
        bool shouldStartLoadWithRequest(WebView&, const std::string& url,
                                        WebViewNavigationType t) override {
            // Noted before the answer is given, so refused requests are in the list too. That is
            // why three are asked about at the end while only two loads are recorded.
            asked.push_back(url);
            // Refuses only a clicked link with the app's own scheme. The kind of navigation counts
            // as well: the same address requested by code would be allowed.
            return !(t == WebViewNavigationType::LinkClicked && url.rfind("corvana://", 0) == 0);
        }
        void webViewDidFinishLoad(WebView&) override { finished++; }
        void didFailLoadWithError(WebView&, const base::Error& e) override { failed = e.code(); }
        std::vector<std::string> asked;
        int finished = 0;
        std::int64_t failed = 0;
    };
    auto web = std::make_shared<WebView>();
    auto d = std::make_shared<Delegate>();
    web->setDelegate(d);
    EXPECT_TRUE(web->loadRequest("https://example.test/offer"));
    EXPECT_TRUE(web->isLoading());
    web->finishLoad();
    EXPECT_EQ(d->finished, 1);
    EXPECT_FALSE(web->clickLink("corvana://workout/3"));  // the page's link is handled by the app
    EXPECT_TRUE(web->clickLink("https://example.test/next"));
    // The failure goes to the delegate with its code unchanged. It does not undo the load: the
    // address stays the current one and still counts among the loads.
    web->failLoad(base::Error("net", -1009));
    EXPECT_EQ(d->failed, -1009);
    EXPECT_EQ(web->loads().size(), 2u);
    EXPECT_EQ(web->currentURL(), "https://example.test/next");
    EXPECT_EQ(d->asked.size(), 3u);
}
