/*
 * Records how JSON becomes objects and objects become request parameters, and reads JSON values by
 * dotted key path. Builder calls append entries and return the same mapping for chaining, except
 * that identification is replaced as a whole. A key path is walked segment by segment, without
 * copying until a list is met.
 */
#include "platform/store/EntityMapping.h"

#include "platform/store/Object.h"

namespace store {

EntityMapping& EntityMapping::identifiedBy(std::vector<std::string> attributes) {
    identification_ = std::move(attributes);
    return *this;
}

EntityMapping& EntityMapping::attribute(std::string keyPath, std::string attribute) {
    // Must come before the push, which moves keyPath away.
    if (attribute.empty()) attribute = keyPath;
    attributes_.push_back({std::move(keyPath), std::move(attribute)});
    return *this;
}

EntityMapping& EntityMapping::fromParent(std::string parentAttribute, std::string attribute) {
    if (attribute.empty()) attribute = parentAttribute;
    parents_.push_back({std::move(parentAttribute), std::move(attribute)});
    return *this;
}

EntityMapping& EntityMapping::nested(std::string keyPath, std::string relationship,
                                     EntityMapping mapping, bool deleteDropped) {
    // The mapping moves into a shared const object, so copies of this mapping share one nested
    // mapping.
    nested_.push_back({std::move(keyPath), std::move(relationship),
                       std::make_shared<const EntityMapping>(std::move(mapping)), deleteDropped});
    return *this;
}

EntityMapping& EntityMapping::connect(std::string relationship, std::string sourceAttribute,
                                      std::string destinationAttribute) {
    if (destinationAttribute.empty()) destinationAttribute = sourceAttribute;
    connections_.push_back(
        {std::move(relationship), std::move(sourceAttribute), std::move(destinationAttribute)});
    return *this;
}

RequestMapping& RequestMapping::attribute(std::string attribute, std::string key) {
    if (key.empty()) key = attribute;
    entries_.emplace_back(std::move(attribute), std::move(key));
    return *this;
}

base::Dictionary RequestMapping::parameters(const Object& object) const {
    base::Dictionary out;
    for (const auto& [attribute, key] : entries_) {
        base::Value v = object.value(attribute);
        // Skipping nulls also keeps a null from replacing what an earlier entry put under the same
        // key.
        if (!v.isNull()) out[key] = std::move(v);
    }
    return out;
}

namespace {

// One step of a key path over a value that may be a list: the list of each element's step.
bool step(const base::Value& in, std::string_view key, base::Value& out) {
    if (const auto* list = in.getArray()) {
        base::Array values;
        for (const auto& element : *list) {
            base::Value v;
            // Elements without the key are dropped, so positions can shift: key "id" over
            // [{"id":1},{},{"id":3}] gives [1,3].
            if (step(element, key, v)) values.push_back(std::move(v));
        }
        out = base::Value(std::move(values));
        // A list succeeds even when no element matched: the result is then an empty list, not an
        // absent value.
        return true;
    }
    const base::Value* found = in.isDictionary() ? in.find(key) : nullptr;
    if (!found) return false;
    out = *found;
    return true;
}

}  // namespace

// The result points into json or storage, so both must outlive its use.
const base::Value* valueAtKeyPath(const base::Value& json, std::string_view keyPath,
                                  base::Value& storage) {
    if (keyPath.empty()) return &json;
    const base::Value* current = &json;
    bool inStorage = false;
    std::size_t start = 0;
    // For "user.id" start goes 0, 5, 8 and stops past size 7. With <=, a trailing dot yields a
    // last, empty key.
    while (start <= keyPath.size()) {
        auto end = keyPath.find('.', start);
        if (end == std::string_view::npos) end = keyPath.size();
        std::string_view key = keyPath.substr(start, end - start);
        if (!current->isArray() && !inStorage) {
            // Plain descent needs no copy.
            const base::Value* next = current->isDictionary() ? current->find(key) : nullptr;
            if (!next) return nullptr;
            current = next;
        } else {
            base::Value out;
            // current may already be storage, so the step writes to a separate value that is moved
            // in afterwards.
            if (!step(*current, key, out)) return nullptr;
            storage = std::move(out);
            current = &storage;
            inStorage = true;
        }
        start = end + 1;
    }
    return current;
}

}  // namespace store
