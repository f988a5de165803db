/*
 * Reads stylesheet text into tables of named classes and variables, then sets a class's properties
 * on views. Text goes through stripComments into parse, which gathers rules and variables in local
 * tables and merges them into the shared ones once the whole text has parsed. Files queued by
 * loadFileWhenNeeded wait in pending_ until a reader or another load calls loadPending, so they
 * take effect in their place in the order. The way out is propertiesFor, which merges the device's
 * own rule, and apply, which chooses setters by the view's actual type.
 */
#include "platform/ui/Stylesheet.h"

#include <algorithm>

#include "platform/base/AtomicFile.h"
#include "platform/base/Log.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/Text.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PropertyValues.h"
#include "platform/ui/TextField.h"

namespace ui {

namespace {
// Drops /* */ and // comments ("://" in a value is not one); text between them is copied in runs.
std::string stripComments(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t slash = text.find('/', i);
        if (slash == std::string::npos) {
            out.append(text, i, std::string::npos);
            break;
        }
        out.append(text, i, slash - i);
        i = slash;
        if (text.compare(i, 2, "/*") == 0) {
            const auto end = text.find("*/", i + 2);
            // A block comment left open swallows the rest of the text without an error; what came
            // before it is still parsed.
            if (end == std::string::npos) break;
            i = end + 2;
        } else if (text.compare(i, 2, "//") == 0 && (i == 0 || text[i - 1] != ':')) {
            const auto end = text.find('\n', i);
            if (end == std::string::npos) break;
            // Stops at the newline, not past it, so the line break is copied and still separates
            // the text on both sides.
            i = end;
        } else {
            out += text[i++];
        }
    }
    return out;
}

// The name, a path for files, goes in front so that the logged message tells which stylesheet
// failed.
base::Error styleError(const std::string& name, const std::string& what) {
    return base::Error::withDescription("ui.stylesheet", 1, name + ": " + what);
}
}  // namespace

Stylesheet& Stylesheet::shared() {
    static base::SharedSlot<Stylesheet> slot;
    return *slot.get();
}

// Queued files are dropped as well, without being read.
void Stylesheet::clear() {
    classes_.clear();
    variables_.clear();
    pending_.clear();
}

void Stylesheet::loadFileWhenNeeded(const std::string& path) {
    pending_.push_back(path);
}

void Stylesheet::loadPending() const {
    if (pending_.empty()) return;
    // The queue is taken out before the files are parsed, and the clear makes the moved-from
    // vector surely empty. A file that fails does not hold back the ones after it and is not tried
    // again; parseFile has already logged the error, so the status is dropped.
    auto files = std::move(pending_);
    pending_.clear();
    for (const auto& path : files) (void)parseFile(path);
}

base::Status Stylesheet::loadString(const std::string& text, const std::string& name) {
    // The queue goes first so that this text, being later, overrides what the queued files set.
    loadPending();
    return parse(text, name);
}

base::Status Stylesheet::parse(const std::string& raw, const std::string& name) const {
    std::string text = stripComments(raw);
    std::vector<std::pair<std::vector<std::string>, Properties>> rules;
    // Works on a copy that starts with the variables of earlier texts: this one can use them, and
    // an error return leaves the shared table as it was.
    std::map<std::string, std::string> variables = variables_;
    std::size_t i = 0;
    // A value is replaced when the whole of it is "@name"; an unknown name stays as written.
    // Lookup happens as the text is read, so a variable must stand before its use, and a later
    // redefinition does not reach values already resolved. With "@a: 4; @b: @a;" b is stored as
    // "4", so one lookup is enough.
    auto resolve = [&](std::string v) {
        v = base::text::trim(v);
        if (!v.empty() && v[0] == '@') {
            auto it = variables.find(v.substr(1));
            if (it != variables.end()) return it->second;
        }
        return v;
    };
    while (true) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i >= text.size()) break;
        if (text[i] == '@') {
            auto semi = text.find(';', i);
            auto colon = text.find(':', i);
            // The colon has to come before the semicolon: in "@a; b: c;" the first colon belongs
            // to later text, and taking it would mix two statements.
            if (semi == std::string::npos || colon == std::string::npos || colon > semi) {
                return styleError(name, "malformed variable at offset " + std::to_string(i));
            }
            variables[base::text::trim(text.substr(i + 1, colon - i - 1))] =
                resolve(text.substr(colon + 1, semi - colon - 1));
            i = semi + 1;
            continue;
        }
        auto open = text.find('{', i);
        if (open == std::string::npos) return styleError(name, "a selector without a block");
        // The first '}' ends the block, so blocks do not nest.
        auto close = text.find('}', open);
        if (close == std::string::npos) return styleError(name, "an unclosed block");
        std::vector<std::string> selectors;
        for (auto& s : base::text::split(text.substr(i, open - i), ",")) {
            std::string sel = base::text::trim(s);
            if (sel.empty()) return styleError(name, "an empty selector");
            selectors.push_back(sel);
        }
        Properties props;
        for (auto& decl : base::text::split(text.substr(open + 1, close - open - 1), ";")) {
            // Blank pieces, such as the space after the last ';', are not errors.
            if (base::text::trim(decl).empty()) continue;
            // The first colon splits the declaration, so a value may hold further colons.
            auto colon = decl.find(':');
            if (colon == std::string::npos) return styleError(name, "a declaration without ':'");
            props[base::text::trim(decl.substr(0, colon))] = resolve(decl.substr(colon + 1));
        }
        rules.emplace_back(std::move(selectors), std::move(props));
        i = close + 1;
    }
    // Only a file that parsed whole takes effect: its rules in order, later ones winning.
    for (auto& [selectors, props] : rules) {
        if (props.empty()) continue;  // an empty block makes no class
        for (const auto& sel : selectors) {
            auto& properties = classes_[sel];
            // Merges property by property: after "A { height: 1 }" and "A { width: 2 }" class A
            // has both, while a second height would replace the first.
            for (const auto& [k, v] : props) properties.insert_or_assign(k, v);
        }
    }
    variables_ = std::move(variables);
    return {};
}

base::Status Stylesheet::loadFile(const std::string& path) {
    loadPending();
    return parseFile(path);
}

// Leaves the queue alone, as loadPending itself calls it; loadFile is the entry that empties the
// queue first.
base::Status Stylesheet::parseFile(const std::string& path) const {
    auto text = base::readTextFile(path);
    if (!text) {
        LOG_ERROR("ui: cannot read the stylesheet {}", path);
        return text.error();
    }
    auto status = parse(*text, path);
    if (!status) LOG_ERROR("ui: {}", status.error().localizedDescription());
    return status;
}

Stylesheet::Properties Stylesheet::propertiesFor(const std::string& styleClass) const {
    loadPending();
    Properties out;
    auto it = classes_.find(styleClass);
    if (it != classes_.end()) out = it->second;
    // The device's own rule of the class adds to it and wins.
    const char* device = Device::current().isPad() ? "~pad" : "~phone";
    // Looked up on its own, so a class that exists just as "Title~pad" still gives "Title" its
    // properties on that device.
    auto own = classes_.find(styleClass + device);
    if (own != classes_.end())
        for (const auto& [k, v] : own->second) out.insert_or_assign(k, v);
    return out;
}

bool Stylesheet::hasClass(const std::string& styleClass) const {
    loadPending();
    // Tests the exact name: a class written just as "Title~pad" is not found as "Title", though
    // propertiesFor may return properties for it.
    return classes_.count(styleClass) > 0;
}

void Stylesheet::apply(View& view, const std::string& styleClass) const {
    Properties p = propertiesFor(styleClass);
    if (p.empty()) return;
    auto number = [](const std::string& s) { return base::text::doubleValue(s); };
    auto colorOf = [](const std::string& s) { return props::color(base::Value(s)); };
    // A cast gives null when the view is not of that type, and the setters below are guarded by
    // these pointers, so one class can style different kinds of view.
    auto* label = dynamic_cast<Label*>(&view);
    auto* button = dynamic_cast<Button*>(&view);
    auto* field = dynamic_cast<TextField*>(&view);
    auto* imageView = dynamic_cast<ImageView*>(&view);
    // Fonts take name and size together.
    if (p.count("font-name") || p.count("font-size")) {
        // Starts from the view's present font, so a rule with just a size keeps the face and a
        // rule with just a name keeps the size. An unknown name still applies the new size to the
        // present face.
        gfx::Font current = label    ? label->font()
                            : button ? button->titleLabel()->font()
                            : field  ? field->font()
                                     : gfx::Font::systemFont(17);
        double size = p.count("font-size") ? number(p["font-size"]) : current.pointSize();
        gfx::Font f = current.withSize(size);
        if (p.count("font-name")) {
            if (auto named = gfx::Font::named(p["font-name"], size))
                f = *named;
            else
                LOG_WARNING("ui: stylesheet font '{}' not found", p["font-name"]);
        }
        if (label) label->setFont(f);
        if (button) button->setFont(f);
        if (field) field->setFont(f);
    }
    // The map runs in key order, not in the order written. If font-color, text-color and
    // title-color are all given, title-color comes last and wins.
    for (auto& [key, value] : p) {
        if (key == "font-name" || key == "font-size") continue;
        if (key == "font-color" || key == "text-color" || key == "title-color") {
            auto c = colorOf(value);
            if (!c) continue;
            if (label) label->setTextColor(*c);
            if (button) button->setTitleColor(*c);
            if (field) field->setTextColor(*c);
        } else if (key == "background-color") {
            if (auto c = colorOf(value)) view.setBackgroundColor(*c);
        } else if (key == "border-color") {
            if (auto c = colorOf(value)) view.setBorderColor(*c);
        } else if (key == "border-width") {
            view.setBorderWidth(number(value));
        } else if (key == "corner-radius") {
            view.setCornerRadius(number(value));
        } else if (key == "alpha") {
            view.setAlpha(number(value));
        } else if (key == "text-align") {
            auto a = props::alignment(base::Value(value));
            if (!a) continue;
            if (label) label->setTextAlignment(*a);
            if (field) field->setTextAlignment(*a);
        } else if (key == "background-image" || key == "image") {
            auto image = gfx::Image::named(value);
            if (image && imageView && key == "image") imageView->setImage(image);
            if (!image || !button) continue;
            if (key == "image")
                button->setImage(image);
            else
                button->setBackgroundImage(image);
        } else if (key == "selected-image" || key == "selected-background-image") {
            auto image = gfx::Image::named(value);
            if (!image || !button) continue;
            if (key == "selected-image")
                button->setImage(image, ControlState::Selected);
            else
                button->setBackgroundImage(image, ControlState::Selected);
        } else if (key == "title-insets" || key == "content-insets") {
            // top left bottom right, in points
            auto parts = base::text::split(base::text::trim(value), " ");
            // Runs of spaces leave empty pieces; without them "4  8 4 8" counts as four numbers.
            // Other counts are skipped.
            parts.erase(std::remove(parts.begin(), parts.end(), std::string()), parts.end());
            if (parts.size() != 4 || !button) continue;
            const gfx::EdgeInsets insets{number(parts[0]), number(parts[1]), number(parts[2]),
                                         number(parts[3])};
            if (key == "title-insets")
                button->setTitleEdgeInsets(insets);
            else
                button->setContentEdgeInsets(insets);
        } else if (key == "adjusts-font-size") {
            // "true": a one-line text or a button's title shrinks to fit its width.
            const bool on = value == "true";
            if (label) label->setAdjustsFontSizeToFitWidth(on);
            if (button) button->titleLabel()->setAdjustsFontSizeToFitWidth(on);
        } else if (key == "selected-title-color") {
            if (auto c = colorOf(value); c && button)
                button->setTitleColor(*c, ControlState::Selected);
        } else if (key == "height" || key == "width") {
            // Reads the frame afresh for each of the two keys, so width keeps the height set just
            // before it.
            gfx::Rect f = view.frame();
            if (key == "height")
                f.size.height = number(value);
            else
                f.size.width = number(value);
            view.setFrame(f);
        } else {
            LOG_DEBUG("ui: stylesheet property '{}' is not supported", key);
        }
    }
}

void Stylesheet::applyRecursively(View& root) const {
    if (!root.styleClass().empty()) apply(root, root.styleClass());
    // Goes on below views that have no class of their own; a parent is styled before its subviews.
    for (auto& sub : root.subviews()) applyRecursively(*sub);
}

}  // namespace ui
