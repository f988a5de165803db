#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Value.h"

namespace store {

enum class AttributeType {
    Integer16,
    Integer32,
    Integer64,
    Double,
    Boolean,
    String,
    Date,
    Binary,
    Transformable,  // any base::Value, stored encoded
};

enum class DeleteRule { NoAction, Nullify, Cascade, Deny };

const char* attributeTypeName(AttributeType type);

struct Attribute {
    std::string name;
    AttributeType type = AttributeType::String;
    base::Value defaultValue;  // null: absent until set
    bool indexed = false;
};

struct Relationship {
    std::string name;
    std::string destination;
    std::string inverse;  // empty: no inverse
    bool toMany = false;
    DeleteRule deleteRule = DeleteRule::Nullify;

    // Filled when the model is validated.
    const class Entity* destinationEntity = nullptr;
    const Relationship* inverseRelationship = nullptr;
    std::string joinTable;      // many-to-many and inverse-less to-many: the link table
    bool ownsJoinRows = false;  // this side writes the link rows
};

// One entity of a model. Properties of the parent chain are visible on subentities; slots index
// attributes() and relationships(), parents' first.
class Entity {
  public:
    explicit Entity(std::string name) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    const std::string& parentName() const { return parentName_; }
    const Entity* parent() const { return parent_; }
    const Entity* root() const { return root_; }
    int rootIndex() const { return rootIndex_; }
    bool isAbstract() const { return abstract_; }

    // Every attribute and relationship including inherited ones.
    const std::vector<Attribute>& attributes() const { return attributes_; }
    const std::vector<Relationship>& relationships() const { return relationships_; }
    // Slot of a property by name, or -1.
    int attributeIndex(std::string_view name) const;
    int relationshipIndex(std::string_view name) const;
    const Attribute* attribute(std::string_view name) const;
    const Relationship* relationship(std::string_view name) const;

    // This entity and every entity below it.
    const std::vector<const Entity*>& hierarchy() const { return hierarchy_; }
    bool isKindOf(std::string_view entityName) const;

    // Hex digest of the entity's name, parent, attributes (name and type) and relationships
    // (name, destination, kind, inverse). Defaults, indexes and delete rules do not count.
    const std::string& versionHash() const { return versionHash_; }

  private:
    friend class Model;
    friend class EntityBuilder;

    std::string name_;
    std::string parentName_;
    bool abstract_ = false;
    std::vector<Attribute> ownAttributes_;
    std::vector<Relationship> ownRelationships_;

    const Entity* parent_ = nullptr;
    const Entity* root_ = nullptr;
    int rootIndex_ = -1;
    std::vector<Attribute> attributes_;
    std::vector<Relationship> relationships_;
    std::vector<const Entity*> hierarchy_;
    std::string versionHash_;
};

}  // namespace store
