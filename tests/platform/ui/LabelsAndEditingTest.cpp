/*
 * Exercises labels, table rows, text views and text fields mostly through what a user sees or
 * does: markup turned into styled runs, taps on links, rendered pixels, terminal commands, typing
 * and scroll offsets. Recorder delegates and cells keep what they were told in vectors, which the
 * tests then compare in order. The table editing tests share a fixture that joins a data source, a
 * table and a window, and drive it both directly and through the terminal front end, which finds
 * rows, fields and buttons by name.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "platform/base/RunLoop.h"
#include "platform/ui/AttributedLabel.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SpanLabel.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TerminalFrontEnd.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace {

using Piece = ui::SpanLabel::Piece;

TEST(SpanLabel, MarkupSplitsIntoStyledPieces) {
    struct Case {
        std::string markup;
        std::vector<Piece> pieces;
    };
    // Either kind of quote works, while a class without quotes leaves the whole tag as text. In
    // the nested case the first close tag ends the outer span, so the inner open tag becomes part
    // of its text. Empty markup gives no pieces, not one empty piece.
    const Case cases[] = {
        {"Total: <span class='number'>01:00:00</span>", {{"Total: ", ""}, {"01:00:00", "number"}}},
        {"<span class=\"a\">x</span>y<span class='b'>z</span>",
         {{"x", "a"}, {"y", ""}, {"z", "b"}}},
        {"no tags", {{"no tags", ""}}},
        {"<b>bold</b>", {{"<b>bold</b>", ""}}},     // other tags stay as text
        {"<span class='a'>open", {{"open", "a"}}},  // unclosed span runs to the end
        {"a</span>b", {{"a</span>b", ""}}},         // a close without an open is text
        {"<span class='a'><span class='b'>x</span>", {{"<span class='b'>x", "a"}}},  // no nesting
        {"<span class=a>x</span>", {{"<span class=a>x</span>", ""}}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(ui::SpanLabel::parse(c.markup), c.pieces) << c.markup;
}

TEST(SpanLabel, PiecesTakeTheirStyleOrTheDefault) {
    ui::SpanLabel label;
    const ui::SpanLabel::Style plain{gfx::Font::systemFont(16), gfx::Color::black()};
    const ui::SpanLabel::Style number{gfx::Font::boldSystemFont(16), gfx::Color::white()};
    label.setDefaultStyle(plain);
    label.setStyle("number", number);
    label.setMarkup("n: <span class='number'>3</span> <span class='other'>x</span>");
    EXPECT_EQ(label.text(), "n: 3 x");
    ASSERT_TRUE(label.attributedText());
    // Offsets count characters of the text without its tags: in "n: 3 x" the 3 is at 3 and the x
    // at 5.
    const auto& text = *label.attributedText();
    EXPECT_EQ(text.attributesAt(0).foregroundColor, gfx::Color::black());
    EXPECT_EQ(text.attributesAt(3).foregroundColor, gfx::Color::white());
    EXPECT_EQ(text.attributesAt(5).foregroundColor, gfx::Color::black());  // no style: default
    // A style set later redraws the text.
    label.setStyle("number", plain);
    // The attributed text is fetched again because the reference taken above may no longer be the
    // text the label holds after the redraw.
    EXPECT_EQ(label.attributedText()->attributesAt(3).foregroundColor, gfx::Color::black());
}

TEST(RichTextLabel, FontAndLinkTagsBecomeAttributes) {
    gfx::TextAttributes base;
    base.font = gfx::Font::systemFont(14);
    auto text = ui::RichTextLabel::parse(
        "a<font face='Helvetica-Bold' size=20>B<a href='http://x/c.zip'>link</a></font>c<br>"
        "<i>d</i><a href=\"q\">e",
        base);
    // The br tag turns into a line break and the i tag adds no characters. That puts a at 0, B at
    // 1, link at 2 to 5, c at 6, the break at 7, d at 8 and e at 9, which the offsets below rely
    // on.
    EXPECT_EQ(text.string(), "aBlinkc\nde");
    EXPECT_EQ(text.attributesAt(0).effectiveFont().pointSize(), 14);
    EXPECT_EQ(text.attributesAt(1).effectiveFont().pointSize(), 20);
    EXPECT_EQ(text.attributesAt(2).link, "http://x/c.zip");
    // The link lies inside the font tag and keeps its size of 20, so an inner tag adds to the
    // outer one. At offset 6 both have been closed and the base size of 14 is back.
    EXPECT_EQ(text.attributesAt(2).effectiveFont().pointSize(), 20);
    EXPECT_EQ(text.attributesAt(6).link, "");
    EXPECT_EQ(text.attributesAt(6).effectiveFont().pointSize(), 14);
    EXPECT_EQ(text.attributesAt(9).link, "q");  // unclosed to the end
}

// Keeps the addresses in the order of the calls, so a test sees a doubled or an unwanted call as
// an extra entry.
class LinkRecorder : public ui::RichTextLabelDelegate {
  public:
    void richTextLabelDidSelectLink(ui::RichTextLabel&, const std::string& url) override {
        urls.push_back(url);
    }
    std::vector<std::string> urls;
};

TEST(RichTextLabel, TapOnALinkTellsTheDelegateAndElsewhereNothing) {
    auto label = std::make_shared<ui::RichTextLabel>(gfx::Rect{0, 0, 300, 200});
    auto recorder = std::make_shared<LinkRecorder>();
    label->setDelegate(recorder);
    label->setMarkup("Get it here:\n<a href='http://x/c.zip'>the package</a>\nthen unpack it.");
    const gfx::Size best = label->optimumSize(300);
    EXPECT_GT(best.height, 0);
    EXPECT_LE(best.width, 300);
    // With the frame cut to the height of the text, the point (2, 2) used below falls on the first
    // line, beside the link, and not in empty space.
    label->setFrame({0, 0, 300, best.height});
    ASSERT_EQ(label->links().size(), 1u);
    EXPECT_EQ(label->links()[0].text, "the package");
    auto frame = label->linkFrame("the package");
    // linkFrame gives an empty result for a text that is no link, so it must be checked before its
    // centre is used.
    ASSERT_TRUE(frame);
    EXPECT_TRUE(label->handleTap(frame->center()));
    EXPECT_FALSE(label->handleTap({2, 2}));
    // A single entry also shows that the second tap reported nothing.
    EXPECT_EQ(recorder->urls, std::vector<std::string>{"http://x/c.zip"});
    EXPECT_FALSE(label->linkFrame("nothing"));
}

class AddressRecorder : public ui::AttributedLabelDelegate {
  public:
    void attributedLabelDidSelectLinkWithURL(ui::AttributedLabel&,
                                             const std::string& url) override {
        urls.push_back(url);
    }
    std::vector<std::string> urls;
};

// Makes a label without a limit on its lines and with its text at the top. For a short text the
// 200-point frame leaves empty room below, where a tap must hit nothing.
std::shared_ptr<ui::AttributedLabel> linkedLabel(const std::string& text) {
    auto label = std::make_shared<ui::AttributedLabel>(gfx::Rect{0, 0, 300, 200});
    label->setNumberOfLines(0);
    label->setVerticalAlignment(ui::AttributedLabel::VerticalAlignment::Top);
    gfx::TextAttributes look;
    look.font = gfx::Font::systemFont(14);
    label->setAttributedText(gfx::AttributedString(text, look));
    return label;
}

TEST(AttributedLabel, ATapReportsTheAddressOfTheLinkUnderIt) {
    auto label = linkedLabel("Ann, Bob and Cy");
    auto recorder = std::make_shared<AddressRecorder>();
    label->setDelegate(recorder);
    // A range is a start and a length: in "Ann, Bob and Cy" Bob starts at 5 and is 3 long. The
    // text has 15 characters, so the range starting at 40 adds no link and two remain.
    label->addLinkToURL("action://like/0", {0, 3});
    label->addLinkToURL("action://like/1", {5, 3});
    label->addLinkToURL("far", {40, 2});  // outside the text: nothing
    ASSERT_EQ(label->links().size(), 2u);
    // Bob is tapped before Ann, so the recorded order has to come from the taps and not from the
    // order in which the links were added.
    for (const char* name : {"Bob", "Ann"}) {
        auto frame = label->linkFrame(name);
        ASSERT_TRUE(frame) << name;
        EXPECT_TRUE(label->handleTap(frame->center()));
    }
    EXPECT_EQ(recorder->urls, (std::vector<std::string>{"action://like/1", "action://like/0"}));
    // Top alignment: the first line sits at the top, a tap below the text takes nothing.
    EXPECT_LT(label->linkFrame("Ann")->y(), 1);
    EXPECT_FALSE(label->handleTap({150, 190}));
    // The whole text comes first, then the text of each link in the order of adding.
    EXPECT_EQ(label->visibleTexts(), (std::vector<std::string>{"Ann, Bob and Cy", "Ann", "Bob"}));
}

TEST(AttributedLabel, OverlappingLinksAndNoDetection) {
    // "Anna" holds "Ann": both links cover the shared characters, the first added takes the tap.
    auto label = linkedLabel("Anna visit www.example.com");
    auto recorder = std::make_shared<AddressRecorder>();
    label->setDelegate(recorder);
    label->addLinkToURL("anna", {0, 4});
    label->addLinkToURL("ann", {0, 3});
    ASSERT_TRUE(label->linkFrame("Anna"));
    EXPECT_TRUE(label->handleTap(label->linkFrame("Anna")->center()));
    // A link that is wholly covered by an earlier one has no area left to tap, so it has no frame
    // either.
    EXPECT_FALSE(label->linkFrame("Ann"));  // every character of it goes to "anna"
    EXPECT_EQ(recorder->urls, std::vector<std::string>{"anna"});
    // The address in the text was not added as a link, and it does not become one by itself.
    EXPECT_FALSE(label->linkFrame("www.example.com"));
}

TEST(AttributedLabel, ANewTextDropsTheLinksAndLinkAttributesStandApart) {
    auto label = linkedLabel("Ann");
    gfx::TextAttributes linkLook;
    linkLook.font = gfx::Font::boldSystemFont(14);
    linkLook.foregroundColor = gfx::Color(0, 0, 1, 1);
    label->setLinkAttributes(linkLook);
    label->addLinkToURL("a", {0, 3});
    // The link look goes into the shown text, while the text handed in keeps its own font. Code
    // that reads attributedText therefore never meets the bold font here.
    EXPECT_EQ(label->shownText().attributesAt(0).font, linkLook.font);
    EXPECT_EQ(label->attributedText()->attributesAt(0).font, gfx::Font::systemFont(14));
    // A link is a range into one particular text, so replacing that text must drop it; otherwise
    // it would point at unrelated characters.
    label->setAttributedText(gfx::AttributedString("Bob"));
    EXPECT_TRUE(label->links().empty());
    // Added again so that setText has a link to drop, as the first one is already gone.
    label->addLinkToURL("b", {0, 3});
    label->setText("plain");
    EXPECT_TRUE(label->links().empty());
}

TEST(AttributedLabel, SizeThatFitsGrowsWithTheTextAtAWidth) {
    std::string text;
    for (int i = 0; i < 12; ++i) text += "Name" + std::to_string(i) + " wrote a long comment\n";
    auto label = linkedLabel(text);
    // The label has no line limit, so its own method reports the full height and goes past the 30
    // points it was given. The static function gets the same text and also 0 lines, yet stops at a
    // height of 30.
    gfx::Size unbounded = label->sizeThatFits({200, 30});
    gfx::Size bounded =
        ui::AttributedLabel::sizeThatFitsAttributedString(*label->attributedText(), {200, 30}, 0);
    EXPECT_GT(unbounded.height, 12 * 14);  // every line, not cut to 30 points
    EXPECT_LE(unbounded.width, 200);
    EXPECT_EQ(bounded.height, 30);
    // An empty text measures zero both ways; it does not take up the height of one line.
    EXPECT_EQ(
        ui::AttributedLabel::sizeThatFitsAttributedString(gfx::AttributedString(), {200, 0}, 0),
        (gfx::Size{0, 0}));
}

TEST(Label, ATextColourRecoloursAttributedTextWhole) {
    gfx::AttributedString title;
    gfx::TextAttributes grey;
    grey.foregroundColor = gfx::Color::gray();
    title.append("G", grey);
    gfx::TextAttributes white;
    white.foregroundColor = gfx::Color::white();
    title.append("  Home", white);
    ui::Label label;
    label.setAttributedText(title);
    // One colour replaces those of both runs, the grey G and the white rest, while the characters
    // and the attributed text itself stay.
    label.setTextColor(gfx::Color::red());
    ASSERT_TRUE(label.attributedText());
    EXPECT_EQ(label.attributedText()->string(), "G  Home");
    for (const auto& run : label.attributedText()->runs())
        EXPECT_EQ(run.attributes.foregroundColor, gfx::Color::red());
    EXPECT_EQ(label.textColor(), gfx::Color::red());
}

// A label's lines lie where its letters are drawn, whatever its alignment, lines or shrinking.
TEST(Label, ItsLinesLieWhereItsLettersAreDrawn) {
    struct Case {
        const char* name;
        const char* text;
        gfx::TextAlignment alignment;
        int lines;
        bool shrinks;
    };
    const Case cases[] = {
        {"left", "Push-Ups", gfx::TextAlignment::Left, 1, false},
        {"centred", "Push-Ups", gfx::TextAlignment::Center, 1, false},
        {"right", "Push-Ups", gfx::TextAlignment::Right, 1, false},
        {"centred, two lines", "Keep your back straight and breathe", gfx::TextAlignment::Center, 2,
         false},
        {"shrunk to fit", "Liegestütz mit Drehung und Armheben", gfx::TextAlignment::Right, 1,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The label sits 10 points into the holder on both axes. Its line rectangles are in its
        // own coordinates, so 10 is added below to compare them with pixels. Rendering at scale 1
        // makes a point one pixel.
        auto holder = std::make_shared<ui::View>(gfx::Rect{0, 0, 300, 80});
        holder->setBackgroundColor(gfx::Color::white());
        auto label = std::make_shared<ui::Label>(gfx::Rect{10, 10, 220, 60});
        label->setFont(gfx::Font::systemFont(17));
        label->setText(c.text);
        label->setTextAlignment(c.alignment);
        label->setNumberOfLines(c.lines);
        label->setAdjustsFontSizeToFitWidth(c.shrinks);
        holder->addSubview(label);
        const auto lines = label->lineRects();
        // Each case must fill exactly the lines it allows: the long centred text wraps onto two,
        // and the shrinking one has to stay on one.
        ASSERT_EQ(lines.size(), std::size_t(c.lines));
        auto image = ui::Renderer::render(holder, 1);
        for (const gfx::Rect& line : lines) {
            // The ink in the line's rows, in the holder.
            int left = 300, right = -1;
            // Dark pixels widen the bounds from both sides. The right bound is one past the last
            // dark column, so that it can be compared with maxX. A line without ink leaves it at
            // -1, which the assertion after the loop catches.
            for (int y = int(line.minY()) + 10; y < int(line.maxY()) + 10; ++y)
                for (int x = 0; x < 300; ++x)
                    if (image->pixel(x, y).r() < 0.5) {
                        left = std::min(left, x);
                        right = std::max(right, x + 1);
                    }
            ASSERT_GE(right, 0);
            // Glyphs have some blank space at their sides and smoothed edges, so the ink does not
            // meet the rectangle exactly and 3 points of difference are let through.
            EXPECT_NEAR(left, line.minX() + 10, 3);
            EXPECT_NEAR(right, line.maxX() + 10, 3);
        }
    }
}

TEST(TableViewCell, TheSelectedBackgroundShowsWhileSelectedOrPressed) {
    const auto pink = gfx::Color::from8Bit(233, 233, 236);
    struct Case {
        const char* name;
        ui::TableViewCell::SelectionStyle style;
        bool withView;
        bool selected;
        bool pressed;
        gfx::Color expected;
    };
    const auto grey = gfx::Color::whiteLevel(0.85);
    const auto white = gfx::Color::white();
    // Pressed counts the same as selected. Selection style None wins over a background view that
    // was set, and a cell without such a view falls back to the grey of level 0.85.
    const Case cases[] = {
        {"own view, selected", ui::TableViewCell::SelectionStyle::Default, true, true, false, pink},
        {"own view, pressed", ui::TableViewCell::SelectionStyle::Default, true, false, true, pink},
        {"own view, idle", ui::TableViewCell::SelectionStyle::Default, true, false, false, white},
        {"own view, style none", ui::TableViewCell::SelectionStyle::None, true, true, false, white},
        {"no view, selected", ui::TableViewCell::SelectionStyle::Default, false, true, false, grey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::Default, "row");
        cell->setSelectionStyle(c.style);
        if (c.withView) {
            auto background = std::make_shared<ui::View>();
            background->setBackgroundColor(pink);
            cell->setSelectedBackgroundView(background);
        }
        // Selected before it is on screen, as a table may hand it out.
        cell->setSelected(c.selected);
        cell->setHighlighted(c.pressed);
        auto holder = std::make_shared<ui::View>(gfx::Rect{0, 0, 320, 44});
        holder->addSubview(cell);
        cell->textLabel()->setText("Row");
        cell->layoutIfNeeded();
        auto image = ui::Renderer::render(holder, 1);
        // The point (300, 20) is far to the right of the short text, so it shows the background
        // alone.
        EXPECT_TRUE(image->pixel(300, 20).isClose(c.expected))
            << image->pixel(300, 20).r() << " " << image->pixel(300, 20).b();
        // The content stays in front of the background.
        int dark = 0;
        // This area covers the start of the row's text. A background drawn over the content would
        // leave no dark pixel in it.
        for (int x = 15; x < 60; ++x)
            for (int y = 10; y < 34; ++y) dark += image->pixel(x, y).r() < 0.5;
        EXPECT_GT(dark, 0);
    }
}

// Rows that remember the edit states the table gave them.
class StateCell : public ui::TableViewCell {
  public:
    // Each call adds an entry, even when the state is the same as before, so a repeated notice
    // cannot go unseen.
    void willTransitionToState(unsigned mask) override { masks.push_back(mask); }
    std::vector<unsigned> masks;
};

// Serves as the table's data source and as the window's root controller in one. Every row may be
// moved, but b may not be edited, which gives the swipe test a row that refuses.
class EditedList : public ui::TableViewDataSource, public ui::ViewController {
  public:
    int numberOfRowsInSection(ui::TableView&, int) override { return int(rows.size()); }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                             const ui::IndexPath& ip) override {
        // Builds a new cell for each request and reuses none, so the vector grows in the order of
        // the requests. After a reload an index into it need not equal the row number unless the
        // vector was cleared first.
        auto cell = std::make_shared<StateCell>();
        cell->textLabel()->setText(rows[ip.row]);
        auto field = std::make_shared<ui::TextField>(gfx::Rect{200, 5, 80, 30});
        // Gives each field a name such as "a field", by which the terminal commands and the driver
        // find it.
        field->setAccessibilityLabel(rows[ip.row] + " field");
        cell->addSubview(field);
        cells.push_back(cell);
        return cell;
    }
    bool canMoveRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return true; }
    void moveRowAtIndexPath(ui::TableView&, const ui::IndexPath& from,
                            const ui::IndexPath& to) override {
        // The target row counts positions after the removal. Moving row 2 to 0 in a, b, c first
        // leaves a, b and then puts c in front.
        auto row = rows[from.row];
        rows.erase(rows.begin() + from.row);
        rows.insert(rows.begin() + to.row, row);
    }
    bool canEditRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) override {
        return rows[ip.row] != "b";
    }
    bool answersCommitEditingStyle(ui::TableView&) override { return deletes; }
    void commitEditingStyle(ui::TableView& t, ui::TableViewEditingStyle,
                            const ui::IndexPath& ip) override {
        // The data changes before the table is told, so that numberOfRowsInSection already gives
        // the smaller count when the table handles the deletion.
        rows.erase(rows.begin() + ip.row);
        t.deleteRowsAtIndexPaths({ip}, ui::TableViewRowAnimation::Fade);
    }
    std::vector<std::string> rows{"a", "b", "c"};
    std::vector<std::shared_ptr<StateCell>> cells;
    // When false, the data source says it takes no commits, and the table then refuses to offer
    // Delete.
    bool deletes = true;
};

class EditingTable : public ::testing::Test {
  protected:
    void SetUp() override {
        list = std::make_shared<EditedList>();
        table = std::make_shared<ui::TableView>(gfx::Rect{0, 0, 320, 480});
        table->setDataSource(list);
        list->view()->addSubview(table);
        window = std::make_shared<ui::Window>(gfx::Rect{0, 0, 320, 480});
        window->setRootViewController(list);
        window->makeKeyAndVisible();
        // Loading and laying out here creates the first cells, which the tests read with
        // cells.at(0) right at their start.
        table->reloadData();
        table->layoutIfNeeded();
    }
    std::shared_ptr<EditedList> list;
    std::shared_ptr<ui::TableView> table;
    std::shared_ptr<ui::Window> window;
    std::ostringstream out;
};

TEST_F(EditingTable, RowsHearTheEditStateAsTheTableEntersAndLeavesEditing) {
    auto first = list->cells.at(0);
    table->setEditing(true);
    table->setEditing(true);  // no change, no call
    table->setEditing(false);
    // 1 is the state while editing and 0 the plain one. Two entries for three calls show that the
    // repeated setEditing(true) was not passed on.
    EXPECT_EQ(first->masks, (std::vector<unsigned>{1, 0}));
    // A row made while the table edits hears it too.
    table->setEditing(true);
    // Without this, front() would still be a cell from the set-up and not one made by the reload.
    list->cells.clear();
    table->reloadData();
    table->layoutIfNeeded();
    ASSERT_FALSE(list->cells.empty());
    EXPECT_EQ(list->cells.front()->masks, std::vector<unsigned>{1});
}

TEST_F(EditingTable, TerminalMovesARowOfTheListBeingEditedAndClearsAField) {
    ui::TerminalFrontEnd front(out);
    EXPECT_FALSE(front.execute("move 3 1"));  // not editing
    table->setEditing(true);
    table->layoutIfNeeded();
    // The command counts rows from 1, so "move 3 1" takes row 2 to row 0 and a, b, c becomes c, a,
    // b.
    EXPECT_TRUE(front.execute("move 3 1")) << out.str();
    EXPECT_EQ(list->rows, (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_FALSE(front.execute("move 4 1"));
    EXPECT_NE(out.str().find("the list has 3 rows"), std::string::npos);

    table->layoutIfNeeded();
    // The quotes keep a name of two words apart from the text to type. The clear command takes no
    // text, so all that follows it is the name.
    ASSERT_TRUE(front.execute("type \"a field\" 123"));
    ASSERT_TRUE(front.execute("clear a field"));
    auto field = std::dynamic_pointer_cast<ui::TextField>(ui::TestDriver().find("a field"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), "");
    // These have too few or too many numbers, a row 0 although counting starts at 1, a word in
    // place of a number, or no field to clear.
    for (const char* bad : {"move", "move 1", "move 0 1", "move 1 x", "move 1 2 3", "clear"})
        EXPECT_FALSE(ui::TerminalCommand::parse(bad).ok()) << bad;
}

TEST_F(EditingTable, ALeftSwipeOffersDeleteOnRowsThatCanGo) {
    ui::TerminalFrontEnd front(out);
    auto first = list->cells.at(0);
    EXPECT_FALSE(front.execute("swipe left b")) << "b cannot be edited";
    EXPECT_FALSE(table->deleteConfirmationRow());
    ASSERT_TRUE(front.execute("swipe left a")) << out.str();
    EXPECT_EQ(table->deleteConfirmationRow(), ui::IndexPath::forRow(0, 0));
    // The swipe gives the row a state of its own, and nothing was recorded for it before that.
    EXPECT_EQ(first->masks,
              std::vector<unsigned>{ui::TableViewCell::kStateShowingDeleteConfirmationMask});
    auto button = ui::TestDriver().find("Delete");
    ASSERT_TRUE(button);
    EXPECT_EQ(button->frame().maxX(), 320);
    // The tap leads to commitEditingStyle, which takes a out of the rows and then out of the
    // table.
    ASSERT_TRUE(front.execute("tap Delete")) << out.str();
    EXPECT_EQ(list->rows, (std::vector<std::string>{"b", "c"}));
    EXPECT_FALSE(ui::TestDriver().find("Delete"));
    // Lets the time of the row animation pass before the next layout and swipe.
    ui::TestDriver::advance(ui::TableView::kUpdateAnimationDuration);

    // By row number (from 1); a tap beside the button takes it away and deletes nothing.
    table->layoutIfNeeded();
    // The rows are now b and c, so number 2 means c at row 1, which can be edited.
    ASSERT_TRUE(front.execute("swipe left 2")) << out.str();
    EXPECT_EQ(table->deleteConfirmationRow(), ui::IndexPath::forRow(1, 0));
    ASSERT_TRUE(ui::TestDriver().tap("b"));
    EXPECT_FALSE(table->deleteConfirmationRow());
    EXPECT_FALSE(ui::TestDriver().find("Delete"));
    EXPECT_EQ(list->rows.size(), 2u);

    // Not while editing, nor when the data source takes no deletions.
    table->setEditing(true);
    // Row 1 is still c, which may be edited, so the two refusals come from the editing mode and
    // then from the data source. The same call succeeds once both are out of the way.
    EXPECT_FALSE(table->swipeToDeleteRow(ui::IndexPath::forRow(1, 0)));
    table->setEditing(false);
    list->deletes = false;
    EXPECT_FALSE(table->swipeToDeleteRow(ui::IndexPath::forRow(1, 0)));
    list->deletes = true;
    EXPECT_TRUE(table->swipeToDeleteRow(ui::IndexPath::forRow(1, 0)));
    table->reloadData();
    EXPECT_FALSE(table->deleteConfirmationRow()) << "a reload takes the button away";
}

TEST(TextViews, TheInsetPlacesTheTextAndTheCaretFollowsIt) {
    auto view = std::make_shared<ui::TextView>(gfx::Rect{0, 0, 200, 60});
    view->setFont(gfx::Font::systemFont(14));
    // The inset has 4 above, 10 below and 6 on either side. With an empty text the caret therefore
    // stands at (6, 4) and the content is 4 + 10 = 14 high.
    view->setTextContainerInset({4, 6, 10, 6});
    EXPECT_EQ(view->caretRect().minX(), 6);
    EXPECT_EQ(view->caretRect().minY(), 4);
    EXPECT_NEAR(view->contentSize().height, 14, 0.01) << "the insets alone";

    view->setText("one");
    gfx::Rect oneLine = view->caretRect();
    EXPECT_GT(oneLine.minX(), 6);
    EXPECT_EQ(oneLine.minY(), 4);
    // A line break puts the caret at the start of the next line.
    view->setText("one\n");
    gfx::Rect next = view->caretRect();
    // The caret is back at the left inset and one line lower, at 4 plus its own height. The break
    // counts even though no text follows it yet.
    EXPECT_EQ(next.minX(), 6);
    EXPECT_NEAR(next.minY(), 4 + oneLine.height(), 1);

    // Many lines grow the content past the frame; the caret's rectangle scrolls into view.
    std::string text;
    for (int i = 0; i < 8; ++i) text += "line " + std::to_string(i) + "\n";
    view->setText(text + "end");
    EXPECT_GT(view->contentSize().height, 60);
    gfx::Rect caret = view->caretRect();
    // The caret is on the last line, so the content ends 10 points below it, at the bottom inset.
    EXPECT_NEAR(view->contentSize().height, caret.maxY() + 10, 1);
    view->scrollRectToVisible(caret, false);
    // Scrolling goes just far enough for the caret's lower edge to meet the bottom of the 60-point
    // frame.
    EXPECT_NEAR(view->contentOffset().y, caret.maxY() - 60, 0.01);
}

}  // namespace

namespace {

// A field with a 29-point view on the left and a 28-point button on the right.
struct SideViews {
    std::shared_ptr<ui::TextField> field =
        std::make_shared<ui::TextField>(gfx::Rect{0, 0, 200, 30});
    std::shared_ptr<ui::View> left = std::make_shared<ui::View>(gfx::Rect{0, 0, 29, 20});
    std::shared_ptr<ui::View> right = std::make_shared<ui::View>(gfx::Rect{0, 0, 28, 28});
    SideViews() {
        field->setLeftView(left);
        field->setRightView(right);
    }
};

}  // namespace

TEST(TextField, SideViewsShowAsTheirModesSayAndNarrowTheText) {
    using Mode = ui::TextFieldViewMode;
    struct Case {
        Mode mode;
        bool editing;
        bool shown;
    };
    // The two flags cover each mode both idle and while editing. The left view stays on Always, so
    // a change in the text's width comes from the right view alone.
    const Case cases[] = {
        {Mode::Never, false, false},        {Mode::Never, true, false},
        {Mode::Always, false, true},        {Mode::Always, true, true},
        {Mode::WhileEditing, false, false}, {Mode::WhileEditing, true, true},
        {Mode::UnlessEditing, false, true}, {Mode::UnlessEditing, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.mode)) + (c.editing ? " editing" : ""));
        base::RunLoop::main();
        SideViews f;
        auto window = std::make_shared<ui::Window>(gfx::Rect{0, 0, 320, 480});
        window->addSubview(f.field);
        f.field->setLeftViewMode(Mode::Always);
        f.field->setRightViewMode(c.mode);
        if (c.editing) {
            ASSERT_TRUE(f.field->becomeFirstResponder());
        }
        f.field->layoutIfNeeded();
        EXPECT_EQ(!f.right->isHidden(), c.shown);
        // Centring in the height of 30 gives (30 - 20) / 2 = 5 here and (30 - 28) / 2 = 1 for the
        // right view, which starts at 200 - 28 = 172. Both frames are checked even when the right
        // view is hidden.
        EXPECT_EQ(f.left->frame(), (gfx::Rect{0, 5, 29, 20})) << "left end, centred";
        EXPECT_EQ(f.right->frame(), (gfx::Rect{172, 1, 28, 28})) << "right end, centred";
        // The text starts after the 29 points of the left view. With the right view shown, 200 -
        // 29 - 28 = 143 points remain; when it is hidden, its 28 points go back to the text and
        // make 171.
        EXPECT_EQ(f.field->textRect(), (gfx::Rect{29, 0, c.shown ? 143.0 : 171.0, 30}));
        (void)f.field->resignFirstResponder();
        // No layout is asked for in between, so leaving the field must bring the view's visibility
        // up to date by itself.
        EXPECT_EQ(!f.right->isHidden(), c.mode == Mode::Always || c.mode == Mode::UnlessEditing)
            << "after editing";
    }
}

TEST(TextField, AnAttributedPlaceholderIsAlsoThePlainOneUntilAPlainOneReplacesIt) {
    ui::TextField field({0, 0, 200, 30});
    gfx::TextAttributes grey;
    grey.foregroundColor = gfx::Color::whiteLevel(0.6);
    field.setAttributedPlaceholder(gfx::AttributedString("Search people", grey));
    EXPECT_EQ(field.placeholder(), "Search people");
    ASSERT_TRUE(field.attributedPlaceholder());
    EXPECT_EQ(field.visibleTexts(), std::vector<std::string>{"Search people"});
    // The plain placeholder clears the attributed one, so the field never holds two that differ.
    field.setPlaceholder("Name");
    EXPECT_FALSE(field.attributedPlaceholder());
    EXPECT_EQ(field.placeholder(), "Name");
}

// Typing keeps the field in sight: a list that shrank under it (a keyboard came up) scrolls to
// the field being typed into.
TEST(TextField, TypingScrollsTheListItLiesInToIt) {
    auto scroll = std::make_shared<ScrollView>(gfx::Rect(0, 0, 320, 200));
    scroll->setContentSize({320, 600});
    auto field = std::make_shared<TextField>(gfx::Rect(10, 400, 300, 40));
    scroll->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    // Taking the focus does not scroll; the first typed text does.
    EXPECT_EQ(scroll->contentOffset().y, 0);
    ASSERT_TRUE(field->insertText("Eve"));
    // The field ends at 400 + 40 = 440 and the list shows 200 points, so 440 - 200 = 240 just
    // brings its lower edge into sight.
    EXPECT_EQ(scroll->contentOffset().y, 240);
    EXPECT_EQ(field->text(), "Eve");
}

// The keyboard (the driver's and the terminal's typing) capitalises as the box asks, after what
// the box already holds; a selected text is typed over from its start.
TEST(TextField, TypingCapitalisesAsTheBoxAsks) {
    using Cap = ui::TextAutocapitalizationType;
    struct Case {
        Cap type;
        std::string before;
        bool selected;
        std::string typed;
        std::string shown;
    };
    // The last column is the typed part alone. A full stop starts a sentence only when a space
    // follows, hence "E.g. This", and a digit uses up the start, so "3 laps" stays. With Words, an
    // apostrophe or a hyphen starts no new word. Letters beyond ASCII change too, and ß becomes
    // SS, so the result can be longer than what was typed.
    const Case cases[] = {
        {Cap::None, "", false, "bob@mail.org", "bob@mail.org"},
        {Cap::Sentences, "", false, "great run. again! ok?  yes", "Great run. Again! Ok?  Yes"},
        {Cap::Sentences, "Done.", false, " next", " Next"},
        {Cap::Sentences, "Done", false, " next", " next"},
        {Cap::Sentences, "", false, "e.g. this", "E.g. This"},
        {Cap::Sentences, "", false, "3 laps", "3 laps"},
        {Cap::Sentences, "", false, "élan", "Élan"},
        {Cap::Sentences, "old text", true, "new", "New"},
        {Cap::Words, "Ann", false, " lee smith", " Lee Smith"},
        {Cap::Words, "", false, "o'neil-ray", "O'neil-ray"},
        {Cap::AllCharacters, "ab", false, "cd straße", "CD STRASSE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before + "|" + c.typed);
        auto window = std::make_shared<ui::Window>(gfx::Rect{0, 0, 320, 480});
        auto field = std::make_shared<ui::TextField>(gfx::Rect{10, 10, 300, 30});
        auto view = std::make_shared<ui::TextView>(gfx::Rect{10, 50, 300, 100});
        window->addSubview(field);
        window->addSubview(view);
        field->setAutocapitalizationType(c.type);
        view->setAutocapitalizationType(c.type);
        field->setText(c.before);
        ui::TestDriver driver;
        ASSERT_TRUE(field->becomeFirstResponder());
        if (c.selected) field->selectAll();
        ASSERT_TRUE(driver.type(field, c.typed));
        // A selected text is replaced, so the field then holds the typed part alone; otherwise the
        // earlier text stays in front, unchanged.
        EXPECT_EQ(field->text(), c.selected ? c.shown : c.before + c.shown);
        // The selected case is checked on the field only; the text view takes the cases that add
        // to a text.
        if (c.selected) continue;
        view->setText(c.before);
        ASSERT_TRUE(driver.type(view, c.typed));
        EXPECT_EQ(view->text(), c.before + c.shown) << "text view";
    }
}

TEST(TextField, TheTerminalTypesWhatAFieldWithoutCapitalisationIsGiven) {
    base::RunLoop::main();
    auto screen = std::make_shared<ui::ViewController>();
    auto plain = std::make_shared<ui::TextField>(gfx::Rect{10, 10, 300, 30});
    // The terminal commands below name the fields by these outlet names.
    plain->setOutletName("plainField");
    auto words = std::make_shared<ui::TextField>(gfx::Rect{10, 50, 300, 30});
    words->setOutletName("wordsField");
    words->setAutocapitalizationType(ui::TextAutocapitalizationType::Words);
    screen->view()->addSubview(plain);
    screen->view()->addSubview(words);
    auto window = std::make_shared<ui::Window>(gfx::Rect{0, 0, 320, 480});
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    EXPECT_EQ(plain->autocorrectionType(), ui::TextAutocorrectionType::Default);
    std::ostringstream out;
    ui::TerminalFrontEnd terminal(out);
    // The first word names the field and the rest is typed, spaces included. Both fields get the
    // same text, so the difference comes from their capitalisation setting, which the first one
    // leaves untouched.
    ASSERT_TRUE(terminal.execute("type plainField ann lee")) << out.str();
    ASSERT_TRUE(terminal.execute("type wordsField ann lee")) << out.str();
    EXPECT_EQ(plain->text(), "ann lee");
    EXPECT_EQ(words->text(), "Ann Lee");
}
