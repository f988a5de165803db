#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/Value.h"
#include "platform/ui/PropertyValues.h"
#include "platform/ui/UiTypes.h"

namespace ui {

class View;

// The properties a layout file may set on one view class: a name and a setter each. A class
// builds its table once on its base class's table, so it has every property of its bases; a name
// it registers again replaces the base's. A table holds only its own class's setters and looks
// in its base's for the rest: the base table must outlive it (tables are function statics, built
// base first).
class PropertyTable {
  public:
    using Setter = std::function<PropertyResult(View&, const base::Value&)>;

    PropertyTable() = default;
    explicit PropertyTable(const PropertyTable* base) : base_(base) {}

    // Unknown when no property has that name; BadValue, with nothing set, for a value the
    // property cannot read.
    PropertyResult set(View& view, std::string_view name, const base::Value& value) const;
    bool contains(std::string_view name) const;
    std::vector<std::string> names() const;

    void add(std::string name, Setter setter);

  private:
    const Setter* find(std::string_view name) const;

    const PropertyTable* base_ = nullptr;
    std::vector<std::pair<std::string, Setter>> setters_;  // by name
};

// Builds the table of view class V with typed helpers:
//   static const PropertyTable table = PropertyTableBuilder<Label>(View::propertyTable())
//       .string("text", &Label::setText)
//       .integer("numberOfLines", &Label::setNumberOfLines)
//       .build();
// A setter is a member function or a callable taking (V&, value).
template <class V>
class PropertyTableBuilder {
  public:
    PropertyTableBuilder() = default;
    explicit PropertyTableBuilder(const PropertyTable& base) : table_(&base) {}

    // A property read by `read` (a value to an optional), set by `set`.
    template <class Read, class Fn>
    PropertyTableBuilder& property(std::string name, Read read, Fn set) {
        table_.add(std::move(name), [read, set](View& view, const base::Value& value) {
            auto* typed = dynamic_cast<V*>(&view);
            if (!typed) return PropertyResult::Unknown;
            auto parsed = read(value);
            if (!parsed) return PropertyResult::BadValue;
            std::invoke(set, *typed, *parsed);
            return PropertyResult::Ok;
        });
        return *this;
    }
    // A property that reads the value itself and answers Ok or BadValue.
    template <class Fn>
    PropertyTableBuilder& custom(std::string name, Fn set) {
        table_.add(std::move(name), [set](View& view, const base::Value& value) {
            auto* typed = dynamic_cast<V*>(&view);
            if (!typed) return PropertyResult::Unknown;
            return std::invoke(set, *typed, value);
        });
        return *this;
    }

    template <class Fn>
    PropertyTableBuilder& boolean(std::string name, Fn set) {
        return property(std::move(name), props::boolean, set);
    }
    template <class Fn>
    PropertyTableBuilder& number(std::string name, Fn set) {
        return property(std::move(name), props::number, set);
    }
    // A number cut to an int.
    template <class Fn>
    PropertyTableBuilder& integer(std::string name, Fn set) {
        return property(std::move(name), readInteger, set);
    }
    template <class Fn>
    PropertyTableBuilder& string(std::string name, Fn set) {
        return property(std::move(name), props::string, set);
    }
    template <class Fn>
    PropertyTableBuilder& color(std::string name, Fn set) {
        return property(std::move(name), props::color, set);
    }
    template <class Fn>
    PropertyTableBuilder& font(std::string name, Fn set) {
        return property(std::move(name), props::font, set);
    }
    template <class Fn>
    PropertyTableBuilder& image(std::string name, Fn set) {
        return property(std::move(name), readImage, set);
    }
    template <class Fn>
    PropertyTableBuilder& rect(std::string name, Fn set) {
        return property(std::move(name), props::rect, set);
    }
    template <class Fn>
    PropertyTableBuilder& size(std::string name, Fn set) {
        return property(std::move(name), props::size, set);
    }
    template <class Fn>
    PropertyTableBuilder& insets(std::string name, Fn set) {
        return property(std::move(name), props::insets, set);
    }
    template <class Fn>
    PropertyTableBuilder& alignment(std::string name, Fn set) {
        return property(std::move(name), props::alignment, set);
    }
    // A string out of a fixed set of names: .enumeration<Style>("style", {{"plain",
    // Style::Plain}, {"grouped", Style::Grouped}}, &TableView::setStyle).
    template <class E, class Fn>
    PropertyTableBuilder& enumeration(std::string name,
                                      std::initializer_list<std::pair<const char*, E>> names,
                                      Fn set) {
        std::map<std::string, E, std::less<>> known(names.begin(), names.end());
        auto read = [known](const base::Value& value) -> std::optional<E> {
            const std::string* s = value.getString();
            if (!s) return std::nullopt;
            auto it = known.find(*s);
            if (it == known.end()) return std::nullopt;
            return it->second;
        };
        return property(std::move(name), read, set);
    }

    PropertyTable build() { return std::move(table_); }

  private:
    static std::optional<int> readInteger(const base::Value& value) {
        auto n = props::number(value);
        if (!n) return std::nullopt;
        return int(*n);
    }
    // Present images only: a missing one is a placeholder, a value that is no name is none.
    static std::optional<std::shared_ptr<gfx::Image>> readImage(const base::Value& value) {
        auto image = props::image(value);
        if (!image) return std::nullopt;
        return image;
    }

    PropertyTable table_;
};

}  // namespace ui
