#include "platform/ui/PropertyTable.h"

namespace ui {

PropertyResult PropertyTable::set(View& view, std::string_view name,
                                  const base::Value& value) const {
    auto it = setters_.find(name);
    if (it == setters_.end()) return PropertyResult::Unknown;
    return it->second(view, value);
}

bool PropertyTable::contains(std::string_view name) const {
    return setters_.find(name) != setters_.end();
}

std::vector<std::string> PropertyTable::names() const {
    std::vector<std::string> out;
    out.reserve(setters_.size());
    for (const auto& entry : setters_) out.push_back(entry.first);
    return out;
}

void PropertyTable::add(std::string name, Setter setter) {
    setters_.insert_or_assign(std::move(name), std::move(setter));
}

}  // namespace ui
