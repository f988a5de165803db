/*
 * Finds view property setters by name through a chain of tables, starting at the table asked and
 * going on to its bases. Each table is kept sorted by add, and the binary search in find depends
 * on that order. set returns what the setter returns, or Unknown when no table has the name.
 */
#include "platform/ui/PropertyTable.h"

#include <algorithm>

namespace ui {

namespace {

template <class Entries>
auto lowerBound(Entries& entries, std::string_view name) {
    return std::lower_bound(entries.begin(), entries.end(), name,
                            [](const auto& entry, std::string_view n) { return entry.first < n; });
}

}  // namespace

const PropertyTable::Setter* PropertyTable::find(std::string_view name) const {
    for (const PropertyTable* table = this; table; table = table->base_) {
        auto it = lowerBound(table->setters_, name);
        // The search gives the first name not less than the one sought, so equality must still be
        // checked. The nearest table wins over its bases.
        if (it != table->setters_.end() && it->first == name) return &it->second;
    }
    return nullptr;
}

PropertyResult PropertyTable::set(View& view, std::string_view name,
                                  const base::Value& value) const {
    const Setter* setter = find(name);
    return setter ? (*setter)(view, value) : PropertyResult::Unknown;
}

bool PropertyTable::contains(std::string_view name) const {
    return find(name) != nullptr;
}

std::vector<std::string> PropertyTable::names() const {
    std::vector<std::string> out;
    for (const PropertyTable* table = this; table; table = table->base_)
        for (const auto& entry : table->setters_) out.push_back(entry.first);
    std::sort(out.begin(), out.end());
    // unique drops only neighbouring duplicates, so the sort must come first.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

void PropertyTable::add(std::string name, Setter setter) {
    auto it = lowerBound(setters_, name);
    if (it != setters_.end() && it->first == name)
        it->second = std::move(setter);
    else
        setters_.emplace(it, std::move(name), std::move(setter));
}

}  // namespace ui
