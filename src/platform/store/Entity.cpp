/*
 * Finds an entity's properties by name in its flattened lists, and gives attribute types their
 * text names. The pointer lookups go through the index lookups, so both agree on the slot. Kind
 * checks climb the parent chain instead.
 */
#include "platform/store/Entity.h"

namespace store {

const char* attributeTypeName(AttributeType type) {
    switch (type) {
        case AttributeType::Integer16:
            return "int16";
        case AttributeType::Integer32:
            return "int32";
        case AttributeType::Integer64:
            return "int64";
        case AttributeType::Double:
            return "double";
        case AttributeType::Boolean:
            return "bool";
        case AttributeType::String:
            return "string";
        case AttributeType::Date:
            return "date";
        case AttributeType::Binary:
            return "binary";
        case AttributeType::Transformable:
            return "transformable";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "?";
}

namespace {

// Called for every value set by name: the size and the first letter rule out most other names
// before their bytes are compared.
bool sameName(const std::string& candidate, std::string_view name) {
    // The emptiness test must precede front(), which is undefined on an empty view.
    return candidate.size() == name.size() && (name.empty() || candidate.front() == name.front()) &&
           std::string_view(candidate) == name;
}

}  // namespace

int Entity::attributeIndex(std::string_view name) const {
    // A linear scan: if a name occurs twice, the lowest slot wins.
    for (std::size_t i = 0; i < attributes_.size(); ++i)
        if (sameName(attributes_[i].name, name)) return int(i);
    return -1;
}

int Entity::relationshipIndex(std::string_view name) const {
    for (std::size_t i = 0; i < relationships_.size(); ++i)
        if (sameName(relationships_[i].name, name)) return int(i);
    return -1;
}

const Attribute* Entity::attribute(std::string_view name) const {
    int i = attributeIndex(name);
    // Points into the entity's own vector, so it holds only while that vector is unchanged.
    return i < 0 ? nullptr : &attributes_[std::size_t(i)];
}

const Relationship* Entity::relationship(std::string_view name) const {
    int i = relationshipIndex(name);
    return i < 0 ? nullptr : &relationships_[std::size_t(i)];
}

bool Entity::isKindOf(std::string_view entityName) const {
    // Starts at this entity, so an entity is a kind of itself.
    for (const Entity* e = this; e; e = e->parent_)
        if (e->name_ == entityName) return true;
    return false;
}

}  // namespace store
