/*
 * Checks the table cells that show or edit a value beside a caption: the text offered for editing,
 * the characters accepted while typing, and the widths given to caption, value and unit. The text
 * rules are static functions and are tested on tables of inputs. The layout tests first set the
 * frames of the cell and its content view, then trigger the layout and compare the frames of the
 * subviews.
 */
#include <gtest/gtest.h>

#include "platform/base/Files.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "qv/QVEditableRecommendedValueTableViewCell.h"
#include "qv/QVEditableValueTableViewCell.h"
#include "qv/QVValueTableViewCell.h"
#include "qv/QvTestSupport.h"

namespace {

TEST(QVEditableValueTableViewCellTest, EditingDropsOnlyZeroDecimalsAtTheEnd) {
    // Decimals go only when all of them are zero: "12.00" becomes "12", but "12.50" stays whole. A
    // value that is zero altogether becomes empty, so "0.00" leaves nothing to delete before
    // typing. Zeros without a separator, as in "100", are kept.
    const std::pair<const char*, const char*> cases[] = {
        {"12.00", "12"}, {"12.0", "12"},       {"12.05", "12.05"}, {"12.50", "12.50"},
        {"5'00", "5"},   {"5'0", "5"},         {"0", ""},          {"0.00", ""},
        {"0.0", ""},     {"10.005", "10.005"}, {"", ""},           {"100", "100"},
    };
    for (auto [value, editing] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(QVEditableValueTableViewCell::valueForEditing(value), editing);
    }
}

TEST(QVEditableValueTableViewCellTest, TypingKeepsToTheSet) {
    std::optional<std::u32string> digits = U"0123456789.";
    struct Case {
        const char* typed;
        bool withSet;
        bool allowed;
    };
    // An empty replacement is a deletion and is allowed. The two bytes c3 a9 are one valid
    // character outside the set, while ff alone is not valid UTF-8. Both are refused. Without a
    // set, letters pass as well.
    const Case cases[] = {
        {"12", true, true},   {"12a", true, false},      {"", true, true},
        {"12a", false, true}, {"\xc3\xa9", true, false}, {"\xff", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(QVEditableValueTableViewCell::allowsReplacement(c.withSet ? digits : std::nullopt,
                                                                  c.typed),
                  c.allowed);
    }
}

TEST(QVEditableValueTableViewCellTest, StartingToEditTrimsTheFieldAndTellsTheDelegate) {
    struct Recorder : QVEditableValueTableViewCellDelegate {
        int began = 0, ended = 0;
        void didBeginEditingInQVEditableValueTableViewCell(QVEditableValueTableViewCell&) override {
            ++began;
        }
        void didEndEditingInQVEditableValueTableViewCell(QVEditableValueTableViewCell&) override {
            ++ended;
        }
    };
    auto recorder = std::make_shared<Recorder>();
    auto cell = QVEditableValueTableViewCell::create(recorder, "weight");
    cell->setFrame({0, 0, 320, 44});
    cell->textLabel()->setText("Weight");
    cell->valueTextField()->setText("72.00");
    cell->setValidCharacterSet(U"0123456789.");
    // Becoming first responder starts the editing, which cuts "72.00" to "72" before anything is
    // typed.
    ASSERT_TRUE(cell->valueTextField()->becomeFirstResponder());
    EXPECT_EQ(cell->valueTextField()->text(), "72");
    // The refused letter leaves the text alone, so ".5" is then added to "72" and gives "72.5".
    EXPECT_FALSE(cell->valueTextField()->insertText("x"));
    EXPECT_TRUE(cell->valueTextField()->insertText(".5"));
    EXPECT_EQ(cell->valueTextField()->text(), "72.5");
    // Return ends the editing, which accounts for the one end message counted below.
    cell->valueTextField()->pressReturn();
    EXPECT_EQ(recorder->began, 1);
    EXPECT_EQ(recorder->ended, 1);
    EXPECT_TRUE(cell->autoSizes());
    // Giving the caption a width by hand switches the automatic sizing off.
    cell->setLabelWidth(80);
    EXPECT_FALSE(cell->autoSizes());
}

// Fixed text widths: 10 points a character.
class MeasuredCell : public QVEditableValueTableViewCell {
  public:
    double textWidth(const std::string& text, const gfx::Font&) const override {
        // Counts bytes, not characters, so the texts used with this cell have to be plain ASCII.
        return 10.0 * double(text.size());
    }
};

TEST(QVEditableValueTableViewCellTest, AutomaticWidthsShareTheRow) {
    // A caption of 20 letters measures 200 and the value "12" measures 20. With balancing, the
    // caption may pass its half because the value needs less than 135, and the value gets the
    // remaining 270 - 200 = 70. When both are too long, each gets 135. The unit "kg" takes 30 from
    // the space, its own 20 and 10 more, which leaves the value 40.
    struct Case {
        const char* name;
        std::string caption, value, unit;
        bool balance;
        double captionWidth, valueWidth;
    };
    // Row 300 wide, offset 10: without a unit the space is 270, half 135.
    const Case cases[] = {
        {"long caption, short value", std::string(20, 'c'), "12", "", true, 200, 70},
        {"both long", std::string(20, 'c'), std::string(20, 'v'), "", true, 135, 135},
        {"short caption", "cc", std::string(20, 'v'), "", true, 20, 250},
        {"not balanced", std::string(20, 'c'), "12", "", false, 135, 135},
        {"with a unit", std::string(20, 'c'), "12", "kg", true, 200, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto cell = std::make_shared<MeasuredCell>();
        // The cell is built directly instead of through create, so the initializer has to be
        // called by hand.
        cell->initWithDelegate({}, "x");
        cell->setFrame({0, 0, 300, 44});
        cell->contentView()->setFrame({0, 0, 300, 44});
        cell->textLabel()->setText(c.caption);
        cell->valueTextField()->setText(c.value);
        cell->dimensionLabel()->setText(c.unit);
        // Without balancing both sides get their half of 135, even when the value would fit in far
        // less.
        cell->adjustSizes(c.balance);
        EXPECT_EQ(cell->textLabel()->frame(), gfx::Rect(10, 0, c.captionWidth, 44));
        EXPECT_EQ(cell->valueTextField()->frame().width(), c.valueWidth);
    }
}

// Widths cut to whole points still hold the measured texts, which would otherwise end in "…".
TEST(QVEditableValueTableViewCellTest, AutomaticWidthsHoldTheirTexts) {
    auto cell = QVEditableValueTableViewCell::create({}, "x");
    cell->setFrame({0, 0, 320, 44});
    cell->contentView()->setFrame({0, 0, 320, 44});
    for (const char* caption : {"Weight", "Height", "Waist"}) {
        for (const char* unit : {"kg", "cm", "in"}) {
            SCOPED_TRACE(std::string(caption) + " " + unit);
            cell->textLabel()->setText(caption);
            cell->dimensionLabel()->setText(unit);
            cell->adjustSizes(true);
            // A width rounded down would fall short by a fraction of a point, enough to shorten
            // the text. This test measures with the labels' real fonts.
            for (const auto& label : {cell->textLabel(), cell->dimensionLabel()})
                EXPECT_GE(label->frame().width(), gfx::measure(label->text(), label->font()).width);
        }
    }
}

TEST(QVEditableRecommendedValueTableViewCellTest, EditingEmptiesAndCutsOnlyDecimalPoints) {
    // Stricter than the plain editable cell: the apostrophe form "5'00" is left alone and a bare
    // "0" stays. "0.0" still ends up empty.
    const std::pair<const char*, const char*> cases[] = {
        {"12.00", "12"}, {"12.05", "12.05"}, {"5'00", "5'00"}, {"0", "0"}, {"0.0", ""},
    };
    for (auto [value, editing] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(QVEditableRecommendedValueTableViewCell::valueForEditing(value), editing);
    }
}

TEST(QVEditableRecommendedValueTableViewCellTest, FixedWidthsSideBySide) {
    // The bundle and its picture have to exist before the cell is created, because the background
    // image is read straight after create.
    qvtest::TempBundle bundle;
    ASSERT_TRUE(gfx::Image::filled(gfx::Color::white(), {40, 40})
                    ->writePng(base::files::join(bundle.root(), "food_edit_background.png"))
                    .ok());
    auto cell = QVEditableRecommendedValueTableViewCell::create({}, "food");
    // The framed background stretches between 14-point caps.
    auto background = cell->valueBackgroundImageView()->image();
    ASSERT_TRUE(background);
    EXPECT_EQ(background->leftCapWidth(), 14);
    EXPECT_EQ(background->topCapHeight(), 14);
    cell->setFrame({0, 0, 320, 44});
    cell->contentView()->setFrame({0, 0, 320, 44});
    cell->setDimensionWidth(20);
    cell->setRecommendedWidth(50);
    cell->layoutSubviews();
    // Everything to the right is measured from this edge. The background runs from 5 to 105 and
    // the field sits 10 inside it, from 15 to 95. The unit starts 5 after the background at 110
    // and is 21 wide, one more than was set. Another gap of 5 puts the recommended value at 136.
    double captionRight = cell->textLabel()->frame().maxX();
    EXPECT_EQ(cell->textLabel()->frame().width(), 60);
    EXPECT_EQ(cell->valueBackgroundImageView()->frame(), gfx::Rect(captionRight + 5, 6, 100, 32));
    EXPECT_EQ(cell->valueTextField()->frame(), gfx::Rect(captionRight + 15, 6, 80, 32));
    EXPECT_EQ(cell->dimensionLabel()->frame().x(), captionRight + 110);
    EXPECT_EQ(cell->dimensionLabel()->frame().width(), 21);
    EXPECT_EQ(cell->recommendedLabel()->frame().x(), captionRight + 136);
    // The unit and the recommended value fill the cell's height and grow with it.
    for (int height : {44, 60}) {
        cell->setFrame({0, 0, 320, double(height)});
        cell->contentView()->setFrame({0, 0, 320, double(height)});
        // Frames follow a new height only after a layout pass, so it is run again for each height.
        cell->layoutSubviews();
        EXPECT_EQ(cell->dimensionLabel()->frame().height(), height);
        EXPECT_EQ(cell->recommendedLabel()->frame().height(), height);
    }
}

TEST(QVValueTableViewCellTest, CaptionAndValueWidths) {
    auto cell = QVValueTableViewCell::create("value");
    cell->setFrame({0, 0, 320, 44});
    cell->contentView()->setFrame({0, 0, 320, 44});
    cell->textLabel()->setText("Height");
    cell->layoutSubviews();
    gfx::Rect caption = cell->textLabel()->frame();
    EXPECT_EQ(caption.width(), 60);
    EXPECT_EQ(caption.y(), 4);
    // The caption keeps 4 points free above and below: 44 - 2 * 4 = 36.
    EXPECT_EQ(caption.height(), 36);
    EXPECT_EQ(cell->detailTextLabel()->frame().x(), caption.maxX() + 5);
    cell->setAutoSize(true);
    cell->layoutSubviews();
    // With automatic sizing the value stretches to the right and stops 15 points before the
    // accessory button.
    EXPECT_EQ(cell->detailTextLabel()->frame().maxX(), cell->accessoryButton()->frame().x() - 15);
}

}  // namespace
