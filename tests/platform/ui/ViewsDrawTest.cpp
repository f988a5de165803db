/*
 * Renders views off screen and judges them by the pixels that come out, mostly at scale 1, where
 * one point is one pixel. The first test walks the view registry and needs a sample from
 * viewsWithContent() for each platform class that is not a container, counting with drawnPixels()
 * what the sample adds to a plain ground. The others build one control per row of a case table,
 * render it, and scan for a known colour to find where a picture, text, accessory, separator, blur
 * or scroll bar lies. Colours are compared with a tolerance, as smoothed edges blend with what is
 * behind them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <typeinfo>

#include "UiTestSupport.h"
#include "platform/gfx/Image.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/CustomAlertView.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutLoader.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Slider.h"
#include "platform/ui/SpanLabel.h"
#include "platform/ui/StoreProductViewController.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/ViewRegistry.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"

using namespace ui;

namespace {

struct Wheel : PickerViewDataSource, PickerViewDelegate {
    int numberOfRowsInComponent(PickerView&, int) override { return 5; }
    std::optional<std::string> titleForRow(PickerView&, int row, int) override {
        return "Row " + std::to_string(row);
    }
};

// A view of each class showing what its description tells: text, an image, a value, a choice.
std::map<std::string, std::function<std::shared_ptr<View>()>> viewsWithContent() {
    // Static, so the lambdas can use it without capturing it and it outlives the pickers that
    // refer to it.
    static auto wheel = std::make_shared<Wheel>();
    return {
        {"Label",
         [] {
             auto v = std::make_shared<Label>(gfx::Rect{0, 0, 200, 40});
             v->setText("Plank");
             return v;
         }},
        {"SpanLabel",
         [] {
             auto v = std::make_shared<SpanLabel>(gfx::Rect{0, 0, 200, 40});
             v->setStyle("number", {gfx::Font::boldSystemFont(17), gfx::Color::white()});
             v->setMarkup("Total <span class='number'>01:00:00</span>");
             return v;
         }},
        {"RichTextLabel",
         [] {
             auto v = std::make_shared<RichTextLabel>(gfx::Rect{0, 0, 200, 40});
             v->setMarkup("Get <font size=20><a href='http://x'>the package</a></font>");
             return v;
         }},
        {"Button",
         [] {
             auto v = Button::create(Button::Type::System, {0, 0, 200, 40});
             v->setTitle("Start");
             return v;
         }},
        {"ImageView",
         [] {
             auto v = std::make_shared<ImageView>(gfx::Rect{0, 0, 40, 40});
             v->setImage(gfx::Image::filled(gfx::Color::red(), {40, 40}));
             return v;
         }},
        {"TextField",
         [] {
             auto v = std::make_shared<TextField>(gfx::Rect{0, 0, 200, 40});
             v->setText("Anna");
             return v;
         }},
        {"TextView",
         [] {
             auto v = std::make_shared<TextView>(gfx::Rect{0, 0, 200, 80});
             v->setText("Notes for the week");
             return v;
         }},
        {"Switch",
         [] {
             auto v = std::make_shared<Switch>();
             v->setOn(true);
             return v;
         }},
        {"Slider",
         [] {
             auto v = std::make_shared<Slider>(gfx::Rect{0, 0, 200, 30});
             v->setValue(0.5);
             return v;
         }},
        {"SegmentedControl",
         [] {
             auto v = std::make_shared<SegmentedControl>(std::vector<std::string>{"Kg", "Lb"});
             // The constructor takes the titles and no frame, so the size is given afterwards.
             v->setFrame({0, 0, 200, 30});
             v->setSelectedSegmentIndex(1);
             return v;
         }},
        {"PageControl",
         [] {
             auto v = std::make_shared<PageControl>(gfx::Rect{0, 0, 200, 30});
             v->setNumberOfPages(3);
             v->setCurrentPage(1);
             return v;
         }},
        {"ProgressView",
         [] {
             auto v = std::make_shared<ProgressView>(gfx::Rect{0, 0, 200, 10});
             v->setProgress(0.5);
             return v;
         }},
        {"ActivityIndicatorView",
         [] {
             auto v = std::make_shared<ActivityIndicatorView>(ActivityIndicatorView::Style::Gray);
             v->startAnimating();
             return v;
         }},
        {"DatePicker",
         [] {
             auto v = std::make_shared<DatePicker>();
             v->setDatePickerMode(DatePicker::Mode::Date);
             // A fixed moment instead of the clock, so the picker's content does not change from
             // day to day.
             v->setDate(base::Time::fromSeconds(1e9));
             return v;
         }},
        {"PickerView",
         [] {
             auto v = std::make_shared<PickerView>();
             v->setDelegate(wheel);
             v->setDataSource(wheel);
             // Row 2 of component 0, the third of the wheel's five rows, titled Row 2. The data
             // source is set first, so the row exists when it is selected.
             v->selectRow(2, 0);
             return v;
         }},
        {"WebView",
         [] {
             auto v = std::make_shared<WebView>();
             v->loadHTMLString("<h1>Welcome</h1><p>Move more</p>");
             return v;
         }},
        {"TableViewCell",
         [] {
             auto v = std::make_shared<TableViewCell>(TableViewCell::Style::Default, "Cell");
             v->setFrame({0, 0, 320, 44});
             v->textLabel()->setText("Row");
             return v;
         }},
    };
}

// Classes whose own content is what other views show inside them.
const std::set<std::string> kContainers = {"View",      "Control",        "ScrollView",
                                           "TableView", "CollectionView", "CollectionViewCell"};

// Pixels that differ between the view, without its background colour, on a coloured ground
// (white and black content both show on it) and the ground alone.
int drawnPixels(const std::shared_ptr<View>& view) {
    // The ground reaches from the origin to the far corner of the frame, so a view that does not
    // start at 0, 0 is still rendered whole.
    const gfx::Rect frame = view->frame();
    // Without this a view that merely fills its background would count as drawing content.
    view->setBackgroundColor(gfx::Color::clear());
    auto ground = [&] {
        auto root = std::make_shared<View>(gfx::Rect{0, 0, frame.maxX(), frame.maxY()});
        root->setBackgroundColor(gfx::Color::from8Bit(90, 160, 110));
        return root;
    };
    auto with = ground();
    with->addSubview(view);
    auto drawn = Renderer::render(with, 1);
    // ground() builds a new root each time, so this one has the same size and colour but no view
    // in it.
    auto plain = Renderer::render(ground(), 1);
    int n = 0;
    for (int y = 0; y < drawn->pixelHeight(); ++y)
        for (int x = 0; x < drawn->pixelWidth(); ++x)
            n += !drawn->pixel(x, y).isClose(plain->pixel(x, y));
    return n;
}

}  // namespace

TEST(ViewsDraw, EveryViewThatDescribesContentDrawsIt) {
    // Gives the views a main bundle of the test's own while they are created and drawn.
    uitest::TestBundle bundle;
    const auto cases = viewsWithContent();
    for (const auto& name : ViewRegistry::registeredNames()) {
        SCOPED_TRACE(name);
        if (kContainers.count(name)) continue;
        // Classes other tests registered are not the platform's (namespace ui).
        auto made = ViewRegistry::create(name);
        if (!made) continue;
        // typeid on a reference to the object names its actual class; on the pointer it would name
        // the pointer type.
        const ui::View& madeView = *made;
        // With the Itanium naming used by GCC and Clang, a class in namespace ui has a type name
        // that begins with N2ui, for example N2ui5LabelE. rfind with position 0 tests just that
        // prefix.
        if (std::string(typeid(madeView).name()).rfind("N2ui", 0) != 0) continue;
        auto make = cases.find(name);
        // A newly registered platform class fails here until it gets a sample above or is listed
        // as a container.
        ASSERT_NE(make, cases.end()) << "a view class without a drawing case here";
        // The registry's object served to find the class; what is drawn is the sample, which has
        // content set.
        auto view = make->second();
        // The threshold asks for more than a few stray pixels, and the description tells on
        // failure what the view claims to show.
        EXPECT_GT(drawnPixels(view), 20) << Renderer::describe(view);
    }
}

TEST(ViewsDraw, AButtonDrawsItsPictureWithinItsFrame) {
    // A picture larger than its button (an icon file at its own size), and one smaller.
    auto big = gfx::Image::filled(gfx::Color::red(), {160, 180});
    auto small = gfx::Image::filled(gfx::Color::red(), {10, 10});
    struct Case {
        const char* what;
        std::shared_ptr<gfx::Image> image;
        std::string title;
        // The 25 point height limits the large picture: 160 x 180 scaled by 25 / 180 is about 22.2
        // x 25. The small one is not enlarged.
        gfx::Size shown;  // the picture's size on the button
    } cases[] = {
        {"larger: shrunk, proportions kept", big, "", {25.0 * 160 / 180, 25}},
        {"smaller: its own size", small, "", {10, 10}},
        {"larger beside a title", big, "Ann", {25.0 * 160 / 180, 25}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The button stands 40 points in from the corner of a 200 point root, so a picture
        // spilling over any side would land on visible ground and be counted.
        auto button = std::make_shared<Button>(gfx::Rect{40, 40, 25, 25});
        button->setImage(c.image, ControlState::Normal);
        if (!c.title.empty()) button->setTitle(c.title, ControlState::Normal);
        EXPECT_NEAR(button->imageRect().width(), c.shown.width, 1e-9);
        EXPECT_NEAR(button->imageRect().height(), c.shown.height, 1e-9);
        auto root = std::make_shared<View>(gfx::Rect{0, 0, 200, 200});
        root->setBackgroundColor(gfx::Color::white());
        root->addSubview(button);
        auto drawn = Renderer::render(root, 1);
        int outside = 0, inside = 0;
        for (int y = 0; y < drawn->pixelHeight(); ++y)
            for (int x = 0; x < drawn->pixelWidth(); ++x) {
                // Pixels are tested at their centres: column 64 lies at 64.5, inside a button that
                // spans 40 to 65, while column 65 lies at 65.5, outside.
                if (!drawn->pixel(x, y).isClose(gfx::Color::red(), 0.1)) continue;
                (gfx::Rect{40, 40, 25, 25}.contains({x + 0.5, y + 0.5}) ? inside : outside) += 1;
            }
        EXPECT_EQ(outside, 0);
        // The smallest picture covers 100 pixels, so 50 leaves room for blended edges yet fails if
        // the picture is missing.
        EXPECT_GT(inside, 50);
    }
}

TEST(ViewsDraw, TheStorePageDrawsItsDoneButton) {
    auto page = std::make_shared<StoreProductViewController>();
    auto view = page->view();
    auto done = view->subviews().back();
    // The button is found by its place as the last subview; this makes sure that the area scanned
    // below belongs to it.
    ASSERT_EQ(Renderer::describe(done).find("Done") != std::string::npos, true);
    auto drawn = Renderer::render(view, 1);
    // The frame is in the coordinates of the page's view, which is what gets rendered, so at scale
    // 1 it can serve as pixel bounds directly.
    const gfx::Rect f = done->frame();
    int inked = 0;
    for (int y = int(f.minY()); y < int(f.maxY()); ++y)
        for (int x = int(f.minX()); x < int(f.maxX()); ++x)
            inked += !drawn->pixel(x, y).isClose(gfx::Color::white(), 0.05);
    EXPECT_GT(inked, 20) << "the title shows on the white page";
}

namespace {

// The leftmost and rightmost columns with dark ink, in pixels.
std::pair<int, int> inkColumns(const gfx::Image& image) {
    // The range starts out reversed, so an image without ink returns its width and -1; callers can
    // recognise that by first being greater than last.
    int first = image.pixelWidth(), last = -1;
    for (int y = 0; y < image.pixelHeight(); ++y)
        for (int x = 0; x < image.pixelWidth(); ++x) {
            // The red channel alone is enough for dark text on white.
            if (image.pixel(x, y).r() > 0.5) continue;
            first = std::min(first, x);
            last = std::max(last, x);
        }
    return {first, last};
}

}  // namespace

TEST(ViewsDraw, OneLineTextsLieWhereTheirAlignmentSaysInTheirWholeWidth) {
    struct Case {
        const char* what;
        bool field;
        gfx::TextAlignment alignment;
    } cases[] = {
        {"field, left", true, gfx::TextAlignment::Left},
        {"field, right", true, gfx::TextAlignment::Right},
        {"field, centred", true, gfx::TextAlignment::Center},
        {"clipped label, right", false, gfx::TextAlignment::Right},
        {"clipped label, centred", false, gfx::TextAlignment::Center},
    };
    const double width = 240;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::shared_ptr<View> text;
        if (c.field) {
            auto field = std::make_shared<TextField>(gfx::Rect{0, 0, width, 30});
            field->setText("Female");
            field->setTextAlignment(c.alignment);
            text = field;
        } else {
            auto label = std::make_shared<Label>(gfx::Rect{0, 0, width, 30});
            label->setText("Female");
            // Puts the label in its clipping mode, the one these rows are about.
            label->setLineBreakMode(gfx::LineBreakMode::Clip);
            label->setTextAlignment(c.alignment);
            text = label;
        }
        // inkColumns() takes dark pixels for ink, so the text needs a light ground.
        text->setBackgroundColor(gfx::Color::white());
        auto [first, last] = inkColumns(*Renderer::render(text, 1));
        // Stops here if no text was drawn, since the reversed range would make the checks below
        // meaningless.
        ASSERT_LE(first, last);
        // The blank columns on both sides together. Ink in columns 100 to 139 of 240 leaves 100 +
        // 100 = 200, and centred text then starts at half of that, 100.
        const double free = first + (width - 1 - last);
        // The margins of 10 and 12 columns leave room for an inset and for blank space beside the
        // glyphs. Text aligned within a narrower box than the view's width would miss the right or
        // centre check.
        if (c.alignment == gfx::TextAlignment::Left) EXPECT_LT(first, 10);
        if (c.alignment == gfx::TextAlignment::Right) EXPECT_GT(last, width - 12);
        if (c.alignment == gfx::TextAlignment::Center) EXPECT_NEAR(first, free / 2, 3);
    }
}

TEST(ViewsDraw, CellsDrawTheirAccessoryBesideANarrowerContent) {
    using A = TableViewCell::Accessory;
    struct Case {
        const char* what;
        A accessory;
        gfx::Color colour;  // of the mark; none for no accessory
        // What remains of the 320 points beside the accessory: the checkmark takes 39, the
        // disclosure mark 33 and the detail button 67.
        double contentWidth;
    } cases[] = {
        {"none", A::None, gfx::Color::clear(), 320},
        {"checkmark", A::Checkmark, gfx::Color::systemBlue(), 281},
        {"disclosure", A::DisclosureIndicator, gfx::Color::from8Bit(199, 199, 204), 287},
        {"detail", A::DetailDisclosureButton, gfx::Color::systemBlue(), 253},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto table = std::make_shared<TableView>(gfx::Rect{0, 0, 320, 44});
        table->setSeparatorColor(gfx::Color::clear());
        auto cell = std::make_shared<TableViewCell>(TableViewCell::Style::Default);
        // The cell is placed in the table by hand, without a data source, so that it has a table
        // whose separator colour applies to it.
        table->addSubview(cell);
        cell->setAccessoryType(c.accessory);
        cell->textLabel()->setText("Pounds");
        // The content view gets its narrower width during layout, which has to happen before the
        // frame is read.
        cell->layoutIfNeeded();
        EXPECT_EQ(cell->contentView()->frame().width(), c.contentWidth);
        auto drawn = Renderer::render(cell, 1);
        // marks counts pixels near the accessory's colour, other the remaining ones that are not
        // white. In the row without an accessory the clear colour sends them all to other, which
        // must stay 0; in the remaining rows other is left unchecked, since smoothed edges produce
        // in-between shades.
        int marks = 0, other = 0;
        for (int y = 0; y < drawn->pixelHeight(); ++y)
            for (int x = 240; x < drawn->pixelWidth(); ++x) {
                auto p = drawn->pixel(x, y);
                if (p.isClose(gfx::Color::white(), 0.02)) continue;
                (!c.colour.isClear() && p.isClose(c.colour, 0.25) ? marks : other) += 1;
            }
        // Nothing else there: no separator in a table whose separators are clear.
        EXPECT_EQ(other > 0 && c.colour.isClear(), false) << other;
        if (!c.colour.isClear()) EXPECT_GT(marks, 10);
        if (c.accessory != A::None)
            EXPECT_NE(Renderer::describe(cell).find("accessory="), std::string::npos);
    }
}

// A row's separator runs from the table's left separator inset to its right one: 15 points in by
// default, as on the phone platform; a layout file may set it.
TEST(ViewsDraw, SeparatorsKeepToTheTablesSeparatorInset) {
    struct Case {
        const char* what;
        std::optional<gfx::EdgeInsets> inset;  // none: the default
        const char* layout;                    // a table from a layout file instead
        // In points and inclusive: a right inset of 20 ends the line at 300, so its last column is
        // 299.
        int first, last;                       // the separator's first and last columns
    } cases[] = {
        {"default", std::nullopt, nullptr, 15, 319},
        {"zero", gfx::EdgeInsets{}, nullptr, 0, 319},
        {"both sides", gfx::EdgeInsets{0, 10, 0, 20}, nullptr, 10, 299},
        {"from a layout file", std::nullopt,
         R"({"class": "TableView", "frame": [0, 0, 320, 44], "separatorInset": [0, 0, 0, 0]})", 0,
         319},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::shared_ptr<TableView> table;
        if (c.layout) {
            auto loaded = LayoutLoader::loadFromString(c.layout, "Separators", nullptr);
            // The result is dereferenced next, so a layout that failed to load must end the test
            // here.
            ASSERT_TRUE(loaded);
            table = std::dynamic_pointer_cast<TableView>(*loaded);
            // The cast gives null if the loader built some other class than the one the layout
            // names.
            ASSERT_TRUE(table);
        } else {
            table = std::make_shared<TableView>(gfx::Rect{0, 0, 320, 44});
        }
        // Left alone when the row gives no inset, so that the table's default or the layout file's
        // value is what gets measured.
        if (c.inset) table->setSeparatorInset(*c.inset);
        table->setSeparatorColor(gfx::Color::black());
        auto cell = std::make_shared<TableViewCell>(TableViewCell::Style::Default);
        cell->setFrame({0, 0, 320, 44});
        table->addSubview(cell);
        // Two pixels to the point, so the 44 point cell is 88 pixels high and the bottom row, 87,
        // covers its lowest half point, where the separator is looked for.
        auto drawn = Renderer::render(cell, 2);
        const int y = drawn->pixelHeight() - 1;
        int first = -1, last = -1;
        for (int x = 0; x < drawn->pixelWidth(); ++x)
            if (drawn->pixel(x, y).isClose(gfx::Color::black(), 0.1)) {
                if (first < 0) first = x;
                last = x;
            }
        // Back from pixels to points: columns 30 and 639 become 15 and 319. Were no line found,
        // both would be -1 and divide to 0, so it is the check of the last column that fails then.
        EXPECT_EQ(first / 2, c.first);
        EXPECT_EQ(last / 2, c.last);
    }
}

// Over a sharp pattern, a custom alert with a blurred background shows it blurred: in a part of
// the alert with nothing of its own (a clear content view), neighbouring pixels barely differ.
TEST(ViewsDraw, ACustomAlertBlursWhatLiesBeneathIt) {
    auto window = std::make_shared<Window>(gfx::Rect{0, 0, 320, 568});
    auto root = std::make_shared<ViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    root->view()->setBackgroundColor(gfx::Color::white());
    // A chequerboard of 4 point squares: rows start at 0 and 4 in turn and step by 8, so side by
    // side pixels jump from black to white at each square's edge.
    for (int y = 0; y < 568; y += 4)
        for (int x = (y / 4) % 2 * 4; x < 320; x += 8) {
            auto square = std::make_shared<View>(gfx::Rect{double(x), double(y), 4, 4});
            square->setBackgroundColor(gfx::Color::black());
            root->view()->addSubview(square);
        }
    // The largest step between neighbouring pixels inside a rect of the window, in grey levels.
    auto sharpness = [&](gfx::Rect r) {
        // Each call renders the window afresh, so it sees the alert as it stands at that moment.
        // Only horizontal neighbours are compared, and one channel does, as the pattern is grey.
        auto drawn = Renderer::render(window, 1);
        double most = 0;
        for (int y = int(r.y()); y < int(r.maxY()); ++y)
            for (int x = int(r.x()); x + 1 < int(r.maxX()); ++x)
                most =
                    std::max(most, std::abs(drawn->pixel(x, y).r() - drawn->pixel(x + 1, y).r()));
        return most;
    };
    for (bool blurred : {false, true}) {
        SCOPED_TRACE(blurred ? "blurred" : "plain");
        // An empty view as the alert's content reserves an area where just the alert's background,
        // and whatever comes through it, can be seen.
        auto band = std::make_shared<View>(gfx::Rect{0, 0, 270, 100});
        auto alert = CustomAlertView::create("", band, "Close");
        alert->setBlurredBackgroundEnabled(blurred);
        alert->show();
        // The band's place in the window is known only after layout, and the rect below depends on
        // it.
        window->layoutIfNeeded();
        // Converted to window coordinates, since the whole window is rendered; the 4 point inset
        // keeps the band's edges out of the measurement.
        gfx::Rect inside = band->convertRectToView(band->bounds(), window.get()).insetBy(4, 4);
        // The limit lets neighbours differ by up to two of 255 grey levels, where the bare pattern
        // would give a step of 255.
        if (blurred)
            EXPECT_LT(sharpness(inside), 2.5 / 255);
        else
            EXPECT_EQ(sharpness(inside), 0);  // opaque: nothing shows through
        // Takes this alert away before the next pass, which would otherwise show its own on top of
        // it.
        alert->dismiss();
    }
}

// A scroll view whose content runs past its bounds draws a thin bar at its right edge over its
// content, as long against the view as the view is against the content, and as far down as it is
// scrolled; nothing where the content fits, the flag is off or it does not scroll.
TEST(ViewsDraw, AScrollViewShowsItsIndicatorWhereItsContentRunsPastItsBounds) {
    // The bar's numbers follow from a 200 point view with 2 points kept free at each end, a track
    // of 196. For 800 points of content the bar is 196 x 200 / 800 = 49 long, and the remaining
    // 147 are its travel: at offset 300 of 600 it starts at 2 + 73.5 = 75.5, at the end at 2 + 147
    // = 149. For 8000 points the share would be 4.9, so the least length of 36 applies. Across,
    // 100 - 2 - 3 = 95.
    struct Case {
        const char* what;
        double contentHeight;
        double offset;
        gfx::EdgeInsets inset;
        bool flag;
        gfx::Rect bar;  // in the view's frame; null: none drawn
        // Has a default, so only the row that turns scrolling off needs to name it.
        bool scrolls = true;
    } cases[] = {
        {"content that fits", 200, 0, {}, true, gfx::Rect::null()},
        {"the flag off", 800, 0, {}, false, gfx::Rect::null()},
        {"scrolling off", 800, 0, {}, true, gfx::Rect::null(), false},
        {"at the top", 800, 0, {}, true, {95, 2, 3, 49}},
        {"half way", 800, 300, {}, true, {95, 75.5, 3, 49}},
        {"at the end", 800, 600, {}, true, {95, 149, 3, 49}},
        {"a short bar keeps a length a person sees", 8000, 0, {}, true, {95, 2, 3, 36}},
        {"a content inset leaves its band free", 800, -20, {20, 0, 40, 0}, true, {95, 22, 3, 36}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto scroll = std::make_shared<ScrollView>(gfx::Rect{0, 0, 100, 200});
        scroll->setBackgroundColor(gfx::Color::white());
        scroll->setShowsVerticalScrollIndicator(c.flag);
        scroll->setScrollEnabled(c.scrolls);
        // In the row with insets, 20 above and 40 below leave 140 points. The bar then starts at
        // 20 + 2 = 22, and -20 is the offset at which the content is at its top.
        scroll->setContentInset(c.inset);
        scroll->setContentSize({100, c.contentHeight});
        // An opaque content: the bar lies over it.
        auto content = std::make_shared<View>(gfx::Rect{0, 0, 100, c.contentHeight});
        content->setBackgroundColor(gfx::Color::white());
        scroll->addSubview(content);
        scroll->setContentOffset({0, c.offset});
        const gfx::Rect bar = scroll->verticalScrollIndicatorFrame();
        EXPECT_EQ(bar.isNull(), c.bar.isNull());
        // The indicator's frame is in content coordinates and moves with the scrolling. Taking the
        // offset off gives its place in the view: half way down, 375.5 - 300 = 75.5.
        if (!bar.isNull()) EXPECT_EQ(bar.offsetBy(0, -c.offset), c.bar);
        auto drawn = Renderer::render(scroll, 1);
        std::vector<int> dark;
        // Column 96 runs through the bar, which covers 95 to 98; over white content a darker pixel
        // there belongs to the bar.
        for (int y = 0; y < drawn->pixelHeight(); ++y)
            if (drawn->pixel(96, y).r() < 0.8) dark.push_back(y);
        if (c.bar.isNull()) {
            EXPECT_TRUE(dark.empty()) << dark.size();
            continue;
        }
        // front() and back() below need at least one entry.
        ASSERT_FALSE(dark.empty());
        EXPECT_NEAR(dark.front(), c.bar.minY(), 1.5);
        // back() is the last dark row and maxY() the edge after it, hence the + 1: a bar from 2 to
        // 51 ends in row 50. The tolerance of 1.5 covers rounded ends and starts at half a pixel,
        // such as 75.5.
        EXPECT_NEAR(dark.back() + 1, c.bar.maxY(), 1.5);
        // Half way across, at the bar's own height, the content is still white: the bar is a thin
        // strip at the edge.
        EXPECT_GT(drawn->pixel(50, int(c.bar.midY())).r(), 0.99);
    }
}
