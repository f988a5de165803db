// `check`'s layout checks on small screens built for each case: what a person finds amiss
// speaks, and the look a screen is meant to have, which a check once took for a fault, stays
// silent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Image.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AttributedLabel.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutCheck.h"
#include "platform/ui/PopupPresenter.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace {

using ui::View;
using ui::ViewController;

// What a case builds beyond the screen, kept while it is checked (and undone after: a keyboard).
using Kept = std::vector<std::shared_ptr<void>>;

// One look of a screen built two ways: as a fault shows (`faulty`), whose lines hold `fault`, and
// as the screen is meant to look, where the check says nothing.
struct LookCase {
    // Shown in the trace of a failing run. The run of the meant look adds ", as meant" to it, so
    // the output tells which of the two looks failed.
    const char* name;
    // Part of a line the check must give for the faulty look. It is matched as a substring, so it
    // can stop before details that may vary, but the numbers it does quote tie it to the frames
    // set in `build`.
    const char* fault;
    // Builds one look on a screen already in a visible window and returns the view to check: the
    // screen's own view, or a sheet or menu laid over it. Whatever must outlive `build`, or be
    // undone after the check, goes into `kept`.
    std::function<std::shared_ptr<View>(const std::shared_ptr<ViewController>& screen, bool faulty,
                                        Kept& kept)>
        build;
};

// Runs each case twice, first with its fault and then as meant, on a fresh window and controller,
// so nothing one look adds to its screen reaches the next. The two looks should differ only by the
// `faulty` flag, so that a silent second run shows it was that difference that spoke in the first.
void expectEachLook(const std::vector<LookCase>& cases) {
    for (const LookCase& c : cases) {
        for (bool faulty : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (faulty ? "" : ", as meant"));
            ui::Device::current().setPad();  // upright, as the window
            auto window = std::make_shared<ui::Window>(gfx::Rect{0, 0, 768, 1024});
            auto screen = std::make_shared<ViewController>();
            // The screen must be in the window before `build` runs, since some cases reach the
            // window through `screen->view()->window()` to lay a sheet or a menu over it.
            window->setRootViewController(screen);
            window->makeKeyAndVisible();
            // Declared after the window and the screen, so it is destroyed before them at the end
            // of the pass. The undoing it holds, such as resigning the keyboard, thus runs after
            // the check but while the window still stands, and before the next look is built.
            Kept kept;
            const auto checked = c.build(screen, faulty, kept);
            const auto faults = ui::LayoutCheck(window).faults(checked);
            if (!faulty) {
                // The meant look must give no line at all, not merely lack this case's fault. A
                // screen built here therefore has to be free of whatever else the check reports.
                EXPECT_EQ(faults, std::vector<std::string>{});
                continue;
            }
            // The faulty look may give further lines. One that holds the fault is enough, and a
            // failure prints all that came, to compare with the text expected.
            EXPECT_TRUE(std::any_of(faults.begin(), faults.end(), [&](const std::string& f) {
                return f.find(c.fault) != std::string::npos;
            })) << ::testing::PrintToString(faults);
        }
    }
}

// A frame shorter than the font's line could itself be reported as cut text, so leave room for
// `size` when adding a case.
std::shared_ptr<ui::Label> textLine(gfx::Rect frame, const std::string& text, double size = 17) {
    auto label = std::make_shared<ui::Label>(frame);
    label->setFont(gfx::Font::systemFont(size));
    label->setText(text);
    return label;
}

std::shared_ptr<ui::ImageView> picture(gfx::Rect frame) {
    auto image = std::make_shared<ui::ImageView>(frame);
    // The image is made in the frame's own size, so it fills the view without being scaled or
    // leaving an empty margin.
    image->setImage(gfx::Image::filled(gfx::Color::whiteLevel(0.5), frame.size));
    return image;
}

// Types into `field` until the case ends: the keyboard shows over the window's lower part.
void typeInto(const std::shared_ptr<View>& field, Kept& kept) {
    // Call this once the field is in a window, as `sheetWithComment` does, since the keyboard is
    // to show over that window.
    ui::Keyboard::setFirstResponder(field);
    // A shared_ptr made with a deleter runs it even for a null pointer, so this entry carries no
    // object, only the undoing. The lambda holds `field` by shared_ptr, which keeps the view alive
    // until the keyboard has been resigned.
    kept.push_back(
        std::shared_ptr<void>(nullptr, [field](void*) { ui::Keyboard::resign(field.get()); }));
}

// A white sheet of 600 x 1024 over the window at `y`, its comment box of 60 points at
// `commentY` (in the sheet); the keyboard's top lies at 760.
std::shared_ptr<View> sheetWithComment(const std::shared_ptr<ViewController>& screen, double y,
                                       double commentY, Kept& kept) {
    // An x of 84 centres the 600 points in the window's 768. A negative `y` stands for a sheet the
    // keyboard has moved up.
    auto sheet = std::make_shared<View>(gfx::Rect{84, y, 600, 1024});
    sheet->setBackgroundColor(gfx::Color::white());
    sheet->setOutletName("sheet");
    sheet->addSubview(picture({0, 0, 600, 600}));
    auto comment = std::make_shared<ui::TextView>(gfx::Rect{20, commentY, 560, 60});
    comment->setOutletName("commentView");
    sheet->addSubview(comment);
    // Laid over the screen as a sibling of its view, not inside it, so the cases return the sheet
    // itself for the check to look at.
    screen->view()->window()->addSubview(sheet);
    typeInto(comment, kept);
    return sheet;
}

// Five rows of 50 points.
class FiveFields : public ui::TableViewDataSource {
  public:
    // Five rows of 50 points make 250, a little more than the 230 and 246 points of the tables
    // that use them, so the list scrolls and its fifth row meets the lower edge.
    int numberOfRowsInSection(ui::TableView&, int) override { return 5; }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                             const ui::IndexPath& ip) override {
        auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::Default, "row");
        cell->textLabel()->setText("Field " + std::to_string(ip.row + 1));
        return cell;
    }
};

// Three photos with their likes line at their foot.
class Photos : public ui::CollectionViewDataSource {
  public:
    int numberOfItemsInSection(ui::CollectionView&, int) override { return 3; }
    std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(
        ui::CollectionView& grid, const ui::IndexPath& ip) override {
        // The grid must have registered "Photo" before it asks for a cell, which the case using
        // this source does before setting it.
        auto cell = grid.dequeueReusableCellWithReuseIdentifier("Photo", ip);
        cell->contentView()->addSubview(picture({0, 0, 768, 460}));
        // The line lies at 470 to 494 of a 500-point item, so a bar over the item's last 50 points
        // hides it, while the photo, ending at 460, clears the bar by 40.
        cell->contentView()->addSubview(textLine({20, 470, 300, 24}, "12 likes"));
        return cell;
    }
};

// Five rows of 70 points, each with a 60-point picture.
class FivePictures : public ui::TableViewDataSource {
  public:
    // Five rows of 70 points make 350, so tables of 286 and 280 points both leave something to
    // scroll to.
    int numberOfRowsInSection(ui::TableView&, int) override { return 5; }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                             const ui::IndexPath&) override {
        auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::Default, "row");
        cell->imageView()->setImage(gfx::Image::filled(gfx::Color::whiteLevel(0.4), {60, 60}));
        return cell;
    }
};

}  // namespace

// What a check once took for a fault, beside the fault it is there for: a photo chosen in
// its button's place (a tap on it opens the choices again), a drop-down menu whose dimming runs
// on under the window's edge, a sheet the keyboard moved up as far as it needs, and a button's
// title wrapped over its label's lines.
TEST(LayoutCheck, TellsTheLookAScreenIsMeantToHaveFromTheFault) {
    const std::vector<LookCase> cases = {
        {"a photo in its button's place, against a logo over a close button",
         "hidden under ImageView 'photo'",
         [](const std::shared_ptr<ViewController>& screen, bool faulty, Kept&) {
             auto add = ui::Button::create(ui::Button::Type::Custom, {80, 76, 380, 380});
             add->setOutletName("addPhotoButton");
             add->setBackgroundColor(gfx::Color::whiteLevel(0.9));
             screen->view()->addSubview(add);
             // As meant, the photo has the button's exact frame. Moved to x 200, it covers the
             // button from 200 to 460, leaves 80 to 200 showing and sticks out to 580: one thing
             // lying over another, not taking its place.
             auto photo = picture({faulty ? 200.0 : 80.0, 76, 380, 380});
             photo->setOutletName("photo");
             // The photo takes no touches in either look, so a tap on it can go to the button
             // beneath. The two looks differ only in where the photo lies.
             photo->setUserInteractionEnabled(false);
             screen->view()->addSubview(photo);
             return screen->view();
         }},
        {"a drop-down menu whose dimming runs past the window, against its rows",
         "screen View 'menu' at 0,64 768x1024 outside the window",
         [](const std::shared_ptr<ViewController>& screen, bool faulty, Kept&) {
             // Starting at 64 with the window's full height, the menu ends at 1088, 64 points past
             // the window's edge, in both looks. What decides is whether only the dimming runs on
             // there or the rows do too.
             auto menu = std::make_shared<View>(gfx::Rect{0, 64, 768, 1024});
             menu->setOutletName("menu");
             menu->setClipsToBounds(true);
             auto shading = std::make_shared<View>(menu->bounds());
             shading->setBackgroundColor(gfx::Color::black());
             shading->setAlpha(0.75);
             menu->addSubview(shading);
             // The faulty menu's rows run on down the whole of it.
             auto rows = std::make_shared<View>(gfx::Rect{0, 0, 768, faulty ? 1024.0 : 150.0});
             rows->setBackgroundColor(gfx::Color::white());
             // The rows' tops are 0, 50 and 100, so the last ends at 150, the meant height of
             // their panel. In the faulty look the labels stay where they are and only the white
             // panel grows.
             for (int i = 0; i < 3; ++i)
                 rows->addSubview(textLine({20, 50.0 * i, 300, 50}, "Zone " + std::to_string(i)));
             menu->addSubview(rows);
             // Added to the window rather than to the screen's view, so the menu is returned for
             // the check.
             screen->view()->window()->addSubview(menu);
             return menu;
         }},
        {"a sheet the keyboard moved up as far as its comment box needs, against one moved "
         "further",
         "pushed 300 points past the window's top by the keyboard, 36 more than it needs",
         [](const std::shared_ptr<ViewController>& screen, bool faulty, Kept& kept) {
             // The box ends at 900 + 60 = 960 in the sheet, so moving up 200 brings its foot to
             // the keyboard's top at 760. The faulty 300 is measured against 264, the keyboard's
             // height (1024 - 760), which gives the 36 in the expected line.
             return sheetWithComment(screen, faulty ? -300 : -200, 900, kept);
         }},
        {"a sheet moved by the keyboard's whole height though its comment box sat above it, "
         "against one left in place",
         "pushed 264 points past the window's top by the keyboard, 264 more than its field typed "
         "into needs",
         [](const std::shared_ptr<ViewController>& screen, bool faulty, Kept& kept) {
             // The box ends at 690 + 60 = 750, already 10 points above the keyboard, so no move is
             // needed and the whole 264 counts as too much.
             return sheetWithComment(screen, faulty ? -264 : 0, 690, kept);
         }},
        {"a title wrapped over two lines inside its button, against one line to its edges",
         "has its title 0 points from its edge",
         [](const std::shared_ptr<ViewController>& screen, bool faulty, Kept&) {
             auto button = ui::Button::create(ui::Button::Type::Custom, {165, 300, 140, 44});
             button->setBackgroundColor(gfx::Color::darkGray());
             button->setFont(gfx::Font::systemFont(16));
             button->setTitleEdgeInsets({0, 6, 0, 6});
             // Zero lets the title take as many lines as it needs. The insets leave it 140 - 12 =
             // 128 points of width, too few for this text on one line at 16 points.
             button->titleLabel()->setNumberOfLines(faulty ? 1 : 0);
             button->setTitle("Connexion par e-mail, vite");
             screen->view()->addSubview(button);
             return screen->view();
         }},
    };
    expectEachLook(cases);
}

// What a person sees amiss, each beside the look that mends it: a label's last line dropped by
// its height in a list's cell that runs on below the list, the box typed into under the
// keyboard, a sheet of choices across a popup's buttons on a tablet, a title shrunk well below
// its style, a last row cut through its text although the list shows its scroll indicator, and a
// person's picture left empty.
TEST(LayoutCheck, FindsCutLinesKeyboardsSheetsShrunkTitlesCutRowsAndMissingPictures) {
    const std::vector<LookCase> cases = {
        {"a comment block a point or two short of its last line, in a cell running past the list",
         "label AttributedLabel 'comments' cuts its text",
         [](const std::shared_ptr<ViewController>& screen, bool faulty, Kept&) {
             auto list = std::make_shared<ui::ScrollView>(gfx::Rect{0, 0, 320, 500});
             list->setContentSize({320, 2000});
             screen->view()->addSubview(list);
             // The cell ends at 700 while the list shows only 500. The comments start at 450, so
             // they too run on below the list's edge, and the check must tell text cut by its own
             // label from text one can scroll to.
             auto cell = std::make_shared<View>(gfx::Rect{0, 0, 320, 700});
             list->addSubview(cell);
             gfx::TextAttributes a;
             a.font = gfx::Font::systemFont(13);
             const gfx::AttributedString text(
                 "Ann: great\nBo: nice\nCy: wow\nDee: yes\n"
                 "Eli: cool\nView all 7 comments",
                 a);
             // Measured at the label's own width of 290, so the text breaks into the same lines
             // here and in the label. Change both together.
             const double height = gfx::TextLayout(text, 290).size().height;
             // Rounding up gives the meant label room for the whole text. Two points less is
             // enough to lose the last of its six lines.
             auto comments = std::make_shared<ui::AttributedLabel>(
                 gfx::Rect{25, 450, 290, std::ceil(height) - (faulty ? 2 : 0)});
             comments->setNumberOfLines(0);
             comments->setAttributedText(text);
             comments->setOutletName("comments");
             cell->addSubview(comments);
             return screen->view();
         }},
        {"the box typed into under the keyboard, against one above it",
         "view TextView 'commentView' typed into lies under the keyboard",
         [](const std::shared_ptr<ViewController>& screen, bool faulty, Kept& kept) {
             // With the sheet in place, the box lies at 900 to 960, below the keyboard's top at
             // 760, or at 600 to 660, clear of it.
             return sheetWithComment(screen, 0, faulty ? 900 : 600, kept);
         }},
        {"a tablet's sheet of choices across its popup's Share, against choices beside it",
         "sheet ActionSheet covers button Button 'shareButton' of the popup",
         [](const std::shared_ptr<ViewController>& screen, bool faulty, Kept& kept) {
             auto result = std::make_shared<ViewController>();
             result->view()->setFrame({0, 0, 540, 820});
             result->view()->setBackgroundColor(gfx::Color::white());
             auto add = ui::Button::create(ui::Button::Type::Custom, {80, 76, 380, 380});
             add->setTitle("Add photo");
             result->view()->addSubview(add);
             auto share = ui::Button::create(ui::Button::Type::Custom, {0, 760, 540, 60});
             share->setTitle("Share");
             share->setOutletName("shareButton");
             share->setBackgroundColor(gfx::Color::black());
             result->view()->addSubview(share);
             ui::PopupPresenter::presentPopupViewController(screen, result,
                                                            ui::PopupAnimation::Fade);
             // The fade has to be over before the choices are shown, so that the check sees the
             // popup at rest.
             ui::TestDriver::advance(ui::PopupPresenter::kAnimationDuration);
             auto sheet = std::make_shared<ui::ActionSheet>(
                 "", nullptr, "Cancel", "", std::vector<std::string>{"Camera", "Photo albums"});
             // Shown in the popup's view, the choices lie across Share, at 760 to 820 of the
             // popup. Shown from the add button's rectangle, they have their place beside it.
             if (faulty)
                 sheet->showInView(result->view());
             else
                 sheet->showFromRect(add->bounds(), add, false);
             // Dismisses the sheet through its cancel button, without animation, once the look has
             // been checked, so that it is gone before the next one is built.
             kept.push_back(std::shared_ptr<void>(nullptr, [sheet](void*) {
                 sheet->dismissWithClickedButtonIndex(sheet->cancelButtonIndex(), false);
             }));
             kept.push_back(result);
             return sheet;
         }},
        {"a follow button's title shrunk to 80 % of its style, against 90 %",
         "text of Button 'followButton' shrunk to 8",
         [](const std::shared_ptr<ViewController>& screen, bool faulty, Kept&) {
             const gfx::Font style = gfx::Font::systemFont(13);
             // Measuring the title in its own style lets the button's width set the shrinking: 0.8
             // of a 110-point title gives 88 points, 0.9 gives 99. Rounding up can only make the
             // scale a little larger, so the expected line stops after the first digit, "shrunk to
             // 8".
             const double width = gfx::measure("Nicht mehr folgen", style).width;
             auto follow = ui::Button::create(
                 ui::Button::Type::Custom, {100, 300, std::ceil(width * (faulty ? 0.8 : 0.9)), 30});
             follow->setOutletName("followButton");
             follow->setFont(style);
             follow->titleLabel()->setAdjustsFontSizeToFitWidth(true);
             // The lowest scale allowed lies well below both looks, so the title shrinks to fit
             // instead of being cut off.
             follow->titleLabel()->setMinimumScaleFactor(0.5);
             follow->setTitle("Nicht mehr folgen");
             screen->view()->addSubview(follow);
             return screen->view();
         }},
        {"a last row cut through its text above a button, its scroll indicator showing, against "
         "one cut below its text",
         "cuts its last row at y 230 above Button 'Save', showing 30 of 50 points, cutting what it "
         "shows",
         [](const std::shared_ptr<ViewController>& screen, bool faulty, Kept& kept) {
             // Four rows end at 200. A height of 230 shows 30 points of the fifth, cutting through
             // its text, while 246 shows 46 of its 50, and only the space under the text is lost.
             const double height = faulty ? 230 : 246;
             auto source = std::make_shared<FiveFields>();
             // Keeps the source alive until the check is done, whatever hold the table has on it.
             // The local pointer ends with this function.
             kept.push_back(source);
             auto table = std::make_shared<ui::TableView>(gfx::Rect{0, 0, 768, height});
             table->setRowHeight(50);
             table->setDataSource(source);
             screen->view()->addSubview(table);
             // The button starts where the table ends, so the cut row meets its upper edge and the
             // expected line can name it.
             auto save = ui::Button::create(ui::Button::Type::Custom, {0, height, 768, 60});
             save->setTitle("Save");
             save->setBorderWidth(1);
             screen->view()->addSubview(save);
             return screen->view();
         }},
        {"a sliver of a last row's picture above a button, its scroll indicator showing, "
         "against a list ending on a whole row",
         "cuts its last row at y 286 above Button 'Start', showing 6 of 70 points, cutting what "
         "it shows",
         [](const std::shared_ptr<ViewController>& screen, bool faulty, Kept& kept) {
             // Four rows end at 280, so 286 shows 6 points of the fifth. A 60-point picture
             // centred in 70 has 5 points above it, so just 1 point of it would show. At 280 the
             // list ends between two rows and nothing is cut.
             const double height = faulty ? 286 : 280;
             auto source = std::make_shared<FivePictures>();
             kept.push_back(source);
             auto table = std::make_shared<ui::TableView>(gfx::Rect{0, 0, 768, height});
             table->setRowHeight(70);
             table->setDataSource(source);
             screen->view()->addSubview(table);
             auto start = ui::Button::create(ui::Button::Type::Custom, {0, height, 768, 60});
             start->setTitle("Start");
             start->setBorderWidth(1);
             screen->view()->addSubview(start);
             return screen->view();
         }},
        {"a photo scrolled to the list's bottom under the bar its inset keeps, against one "
         "scrolled to above the bar",
         "grid CollectionView scrolled to item [0, 1] leaves 50 points of its bottom in the inset",
         [](const std::shared_ptr<ViewController>& screen, bool faulty, Kept& kept) {
             auto source = std::make_shared<Photos>();
             kept.push_back(source);
             auto grid = std::make_shared<ui::CollectionView>(gfx::Rect{0, 0, 768, 700});
             grid->collectionViewLayout().itemSize = {768, 500};
             // Without spacing, item 1 lies at exactly 500 to 1000 in the content, which the
             // scroll positions below depend on.
             grid->collectionViewLayout().minimumLineSpacing = 0;
             grid->registerClass("Photo",
                                 [] { return std::make_shared<ui::CollectionViewCell>(); });
             grid->setDataSource(source);
             screen->view()->addSubview(grid);
             // The faulty inset leaves no room yet when the list scrolls.
             if (!faulty) grid->setContentInset({0, 0, 50, 0});
             // With the inset already set, the item's foot at 1000 goes to 650, the bar's top: an
             // offset of 350. Without it the foot goes to 700, an offset of 300, and the likes
             // line lands at 670 to 694, under the bar.
             grid->scrollToItemAtIndexPath({0, 1}, ui::CollectionViewScrollPosition::Bottom, false);
             // Setting the inset after the scroll leaves the list where it was, so the item's last
             // 50 points stay in the inset. The order of these calls is the whole difference
             // between the looks.
             if (faulty) grid->setContentInset({0, 0, 50, 0});
             auto bar = std::make_shared<View>(gfx::Rect{0, 650, 768, 50});
             bar->setBackgroundColor(gfx::Color::whiteLevel(0.97));
             // Added after the grid, so it lies over the grid's last 50 points, the same band the
             // inset keeps.
             screen->view()->addSubview(bar);
             return screen->view();
         }},
        {"a commenter's picture left empty, against the placeholder",
         "picture ImageView 'avatarView' of a person shows nothing",
         [](const std::shared_ptr<ViewController>& screen, bool faulty, Kept&) {
             auto avatar = std::make_shared<ui::ImageView>(gfx::Rect{20, 300, 40, 40});
             // The expected line quotes this name, so the two must change together.
             avatar->setOutletName("avatarView");
             if (!faulty)
                 avatar->setImage(gfx::Image::filled(gfx::Color::whiteLevel(0.8), {40, 40}));
             screen->view()->addSubview(avatar);
             // The name stands beside the picture in both looks, 10 points from its right edge, so
             // only the image itself differs between them.
             screen->view()->addSubview(textLine({70, 300, 200, 20}, "Cy Moreau"));
             return screen->view();
         }},
    };
    expectEachLook(cases);
}
