#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/Value.h"

namespace store {

class Object;

// How JSON objects become objects of one entity. A value type: a mapping built on another starts
// from a copy of it and adds entries.
//
//   auto user = EntityMapping("User").identifiedBy({"userId"}).attribute("id", "userId")
//                   .attribute("name");
//   auto like = EntityMapping("Like").identifiedBy({"photoId", "userId", "createdAt"})
//                   .fromParent("photoId").attribute("created_at", "createdAt")
//                   .attribute("user.id", "userId").nested("user", "user", user);
class EntityMapping {
  public:
    struct AttributeEntry {
        std::string keyPath;  // in the JSON object; "a.b" descends, through lists too
        std::string attribute;
    };
    struct ParentEntry {
        std::string parentAttribute;  // of the object this one is nested in
        std::string attribute;
    };
    struct NestedEntry {
        std::string keyPath;
        std::string relationship;
        std::shared_ptr<const EntityMapping> mapping;
        bool deleteDropped = false;  // objects that leave the relationship are deleted
    };
    struct Connection {
        std::string relationship;
        std::string sourceAttribute;
        std::string destinationAttribute;
    };

    explicit EntityMapping(std::string entity) : entity_(std::move(entity)) {}

    // Attributes whose values together find the stored object to update; none: every JSON
    // object makes a new object.
    EntityMapping& identifiedBy(std::vector<std::string> attributes);
    // `attribute` empty: the key path names the attribute too.
    EntityMapping& attribute(std::string keyPath, std::string attribute = {});
    // Copies a value from the object this one is nested in (before identification), so that
    // records of different owners never merge.
    EntityMapping& fromParent(std::string parentAttribute, std::string attribute = {});
    // Maps the JSON found at `keyPath` with `mapping` and sets the relationship to the result; a
    // list replaces a to-many relationship's contents.
    EntityMapping& nested(std::string keyPath, std::string relationship, EntityMapping mapping,
                          bool deleteDropped = false);
    // After mapping, sets the relationship to the stored objects whose destination attribute
    // equals the source attribute's value (or is one of its values, for a list).
    EntityMapping& connect(std::string relationship, std::string sourceAttribute,
                           std::string destinationAttribute = {});

    const std::string& entity() const { return entity_; }
    const std::vector<std::string>& identification() const { return identification_; }
    const std::vector<AttributeEntry>& attributes() const { return attributes_; }
    const std::vector<ParentEntry>& parentEntries() const { return parents_; }
    const std::vector<NestedEntry>& nestedEntries() const { return nested_; }
    const std::vector<Connection>& connections() const { return connections_; }

  private:
    std::string entity_;
    std::vector<std::string> identification_;
    std::vector<AttributeEntry> attributes_;
    std::vector<ParentEntry> parents_;
    std::vector<NestedEntry> nested_;
    std::vector<Connection> connections_;
};

// Object to request parameters: attribute -> key at the top level. Absent values are left out.
class RequestMapping {
  public:
    RequestMapping& attribute(std::string attribute, std::string key = {});
    base::Dictionary parameters(const Object& object) const;

  private:
    std::vector<std::pair<std::string, std::string>> entries_;
};

// The value at a key path of a JSON value. Each step into a list maps over its elements, so
// "users.created_at" gives the list of each user's "created_at". None when the path is absent.
const base::Value* valueAtKeyPath(const base::Value& json, std::string_view keyPath,
                                  base::Value& storage);

}  // namespace store
