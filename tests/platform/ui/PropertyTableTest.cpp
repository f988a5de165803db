/*
 * Checks how properties given as JSON values reach a view by name. setProperty looks the key up in
 * the class's table, which starts from its base's table and adds or replaces entries, and answers
 * Ok, Unknown or BadValue. The tests create views through ViewRegistry or directly, set a key, and
 * read the effect back through the ordinary getters. A rejected value must leave the view as it
 * was.
 */
#include <gtest/gtest.h>

#include "platform/base/Json.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/PropertyTable.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewRegistry.h"

using namespace ui;

namespace {

// Takes a complete JSON text, so a string needs its own quotes inside the raw literal. A parse
// failure is recorded against the test and yields a default Value, which lets the caller carry on
// without dereferencing an empty result.
base::Value json(const std::string& text) {
    auto v = base::parseJson(text);
    EXPECT_TRUE(v) << text;
    return v ? *v : base::Value();
}

// A view class of a screen's own: one new property, one that replaces its base's.
class Gauge : public Label {
  public:
    std::string className() const override { return "Gauge"; }
    // The table is built once, on the first call, starting from Label's finished table. The new
    // "text" entry takes the place of Label's, so setting "7" stores "[7]"; it calls setText
    // directly and so does not come back through the table.
    static const PropertyTable& propertyTable() {
        static const PropertyTable table =
            PropertyTableBuilder<Gauge>(Label::propertyTable())
                .number("level", [](Gauge& g, double level) { g.level = level; })
                .string("text", [](Gauge& g, const std::string& s) { g.setText("[" + s + "]"); })
                .build();
        return table;
    }
    // Leads a lookup on an instance to Gauge's own table, while the static function serves callers
    // that name the class.
    const PropertyTable& properties() const override { return propertyTable(); }
    double level = 0;
};

}  // namespace

TEST(PropertyTable, EveryRegisteredClassHasTheViewProperties) {
    // The names come from the registry, so a newly registered class is covered without editing
    // this test. Such a class must be creatable by name and inherit the View entries.
    for (const auto& name : ViewRegistry::registeredNames()) {
        SCOPED_TRACE(name);
        auto view = ViewRegistry::create(name);
        ASSERT_TRUE(view);
        EXPECT_EQ(view->setProperty("hidden", base::Value(true)), PropertyResult::Ok);
        EXPECT_TRUE(view->isHidden());
        EXPECT_EQ(view->setProperty("backgroundColor", json(R"("#102030")")), PropertyResult::Ok);
        EXPECT_EQ(view->backgroundColor(), gfx::Color::fromHex("#102030"));
        EXPECT_EQ(view->setProperty("noSuchProperty", base::Value(1)), PropertyResult::Unknown);
    }
}

TEST(PropertyTable, ClassesKeepTheirMiddleBasesProperties) {
    // The applied check downcasts without testing the type, so cls must name a class that really
    // derives from the type used in the cast.
    struct Case {
        const char* cls;
        const char* key;
        const char* value;
        std::function<bool(View&)> applied;
    };
    // These properties come from a class between View and the one created: Control for Button,
    // ScrollView for TextView and TableView. A table built straight from View's would lose them.
    // rowHeight is TableView's own and shows that both kinds live side by side.
    const Case cases[] = {
        {"Button", "enabled", "false",
         [](View& v) { return !static_cast<Control&>(v).isEnabled(); }},
        {"TextView", "scrollEnabled", "false",
         [](View& v) { return !static_cast<ScrollView&>(v).isScrollEnabled(); }},
        {"TableView", "bounces", "false",
         [](View& v) { return !static_cast<ScrollView&>(v).bounces(); }},
        {"TableView", "rowHeight", "61",
         [](View& v) { return static_cast<TableView&>(v).rowHeight() == 61; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.cls) + "." + c.key);
        auto view = ViewRegistry::create(c.cls);
        ASSERT_TRUE(view);
        EXPECT_EQ(view->setProperty(c.key, json(c.value)), PropertyResult::Ok);
        EXPECT_TRUE(c.applied(*view));
    }
}

TEST(PropertyTable, AClassAddsAndReplacesPropertiesOfItsBase) {
    Gauge gauge;
    EXPECT_EQ(gauge.setProperty("level", base::Value(0.75)), PropertyResult::Ok);
    EXPECT_EQ(gauge.level, 0.75);
    EXPECT_EQ(gauge.setProperty("text", base::Value("7")), PropertyResult::Ok);
    EXPECT_EQ(gauge.text(), "[7]");
    // Gauge does not mention this key, so it is found through the entries taken over from Label.
    EXPECT_EQ(gauge.setProperty("numberOfLines", base::Value(3)), PropertyResult::Ok);
    EXPECT_EQ(gauge.numberOfLines(), 3);
    // The base class's table is left as it was.
    EXPECT_FALSE(Label::propertyTable().contains("level"));
    Label label;
    EXPECT_EQ(label.setProperty("text", base::Value("7")), PropertyResult::Ok);
    EXPECT_EQ(label.text(), "7");
    // A table is only for its own class and subclasses.
    EXPECT_EQ(Gauge::propertyTable().set(label, "level", base::Value(1)), PropertyResult::Unknown);
}

TEST(PropertyTable, ABadValueSetsNothing) {
    struct Case {
        const char* cls;
        const char* key;
        const char* value;
        // Compares with the state of a freshly made view, which is why each case creates its own.
        std::function<bool(View&)> untouched;
    };
    // The values go wrong in different ways: an unknown state or enum name, a wrong JSON type, and
    // a frame with three numbers instead of four. Names must match exactly, so "grouped " with its
    // trailing space is refused.
    const Case cases[] = {
        // One bad state spoils the whole dictionary: no title for the good one either.
        {"Button", "title", R"({"normal": "Play", "pressed": "Go"})",
         [](View& v) { return !static_cast<Button&>(v).titleForState(ControlState::Normal); }},
        {"Button", "titleColor", R"({"normal": "#ff0000", "selected": 7})",
         [](View& v) { return !static_cast<Button&>(v).titleColorForState(ControlState::Normal); }},
        {"Label", "numberOfLines", R"("many")",
         [](View& v) { return static_cast<Label&>(v).numberOfLines() == 1; }},
        {"Label", "textAlignment", R"("middle")",
         [](View& v) {
             return static_cast<Label&>(v).textAlignment() == gfx::TextAlignment::Left;
         }},
        {"TextField", "borderStyle", R"("dotted")",
         [](View& v) {
             return static_cast<TextField&>(v).borderStyle() == TextField::BorderStyle::None;
         }},
        {"TableView", "style", R"("grouped ")",
         [](View& v) { return static_cast<TableView&>(v).style() == TableView::Style::Plain; }},
        {"View", "frame", "[0, 0, 10]", [](View& v) { return v.frame() == gfx::Rect(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.cls) + "." + c.key);
        auto view = ViewRegistry::create(c.cls);
        ASSERT_TRUE(view);
        EXPECT_EQ(view->setProperty(c.key, json(c.value)), PropertyResult::BadValue);
        EXPECT_TRUE(c.untouched(*view));
    }
}

// A keyboard setting is given by name. The string "emailAddress" is accepted, while the number 3
// is a BadValue even though the key exists.
TEST(PropertyTable, KeyboardKindsAreNamesOnly) {
    TextField field;
    EXPECT_EQ(field.setProperty("keyboardType", base::Value("emailAddress")), PropertyResult::Ok);
    EXPECT_EQ(field.setProperty("returnKeyType", base::Value(3)), PropertyResult::BadValue);
}
