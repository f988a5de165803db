/*
 * Turns JSON into stored objects: finds or creates the object a dictionary describes, fills its
 * attributes and links it to others, either nested in the JSON or matched by value. A `MappingRun`
 * serves one call: `collect` gathers identities from the JSON, `prefetch` loads the objects they
 * name in batches, `mapObject` then recurses through the reply, and `commit` comes last, since a
 * run destroyed without it rolls back the savepoint it owns. Plans cache names resolved to slots,
 * and plans with the same entity and identification share one index, so a repeated record resolves
 * to one object.
 */
#include "platform/store/ObjectMapper.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/base/Log.h"
#include "platform/base/ThreadCheck.h"
#include "platform/store/Context.h"
#include "platform/store/Matching.h"

namespace store {

namespace {

// Identity lookups ask for at most this many values per query, well under SQLite's limit of
// bound variables.
constexpr std::size_t kQueryChunk = 500;

base::Error mapperError(std::string message) {
    return base::Error::withDescription(kMapperErrorDomain, 1, std::move(message));
}

// Gives `MappingResult::at` something to refer to when a key path has no entry, so it can return a
// reference in both cases.
const std::vector<ObjectPtr>& noObjects() {
    static const std::vector<ObjectPtr> none;
    return none;
}

// The result depends on order, since the seed is shifted and the new hash is not: a list key [1,
// 2] and its reverse [2, 1] do not hash alike by design.
std::size_t combine(std::size_t seed, std::size_t h) {
    return seed ^ (h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

// Hashes the values that identify objects (coerced to their attribute's type, so equal values
// have equal types).
struct ValueHash {
    // Equal values must hash alike, and the type is not mixed in, so a date and a double with the
    // same number share a hash and are told apart by the map's equality.
    std::size_t operator()(const base::Value& v) const {
        using Type = base::Value::Type;
        switch (v.type()) {
            case Type::Bool:
                return std::hash<bool>()(*v.getBool());
            case Type::Integer:
                return std::hash<std::int64_t>()(*v.getInteger());
            case Type::Double:
                return std::hash<double>()(*v.getDouble());
            case Type::String:
                return std::hash<std::string>()(*v.getString());
            case Type::Date:
                return std::hash<double>()(v.getDate()->seconds());
            case Type::Data: {
                const base::Data* d = v.getData();
                return std::hash<std::string_view>()(
                    std::string_view(reinterpret_cast<const char*>(d->data()), d->size()));
            }
            // Keys made of several identification values are arrays, so they are hashed element by
            // element, in order.
            case Type::Array: {
                std::size_t h = 0x51;
                for (const auto& e : *v.getArray()) h = combine(h, (*this)(e));
                return h;
            }
            default:
                return std::size_t(v.type()) * 31 + v.size();
        }
    }
};

using ValueSet = std::unordered_set<base::Value, ValueHash>;
template <class T>
using ValueMap = std::unordered_map<base::Value, T, ValueHash>;

// The stored objects of one entity by their identification attributes, filled by queries for
// just the values a reply holds.
struct IdentityIndex {
    const Entity* entity = nullptr;
    std::vector<std::string> attributes;
    std::vector<std::size_t> slots;   // of `attributes` in `entity`
    // Stays 0 when no attribute is indexed. For the attributes {"list", "id"} with only "id"
    // indexed it is 1: queries ask by "id" alone, and the full key then separates objects of
    // different lists.
    std::size_t queryPos = 0;         // the attribute queries ask by: the first indexed one
    ValueMap<ObjectPtr> objects;      // by key (one value, or a list of several)
    ValueSet queried;                 // values of the query attribute already asked for
    std::vector<base::Value> wanted;  // values of the query attribute seen in the reply

    // Takes a key in the form `keyOf` and `identityKey` build: a bare value for one attribute,
    // else a list in the order of `attributes`. The reference points into `key`, so the key must
    // outlive its use.
    const base::Value& queryValue(const base::Value& key) const {
        return slots.size() == 1 ? key : key.at(queryPos);
    }
    // Must build keys in the same form as `MappingRun::identityKey`, or lookups would miss stored
    // objects. An object with a null in one of the slots gets no key and cannot be found by
    // identity.
    std::optional<base::Value> keyOf(const Object& o) const {
        if (slots.size() == 1) {
            const base::Value& v = o.valueAt(slots[0]);
            if (v.isNull()) return std::nullopt;
            return v;
        }
        base::Array key;
        key.reserve(slots.size());
        for (std::size_t slot : slots) {
            const base::Value& v = o.valueAt(slot);
            if (v.isNull()) return std::nullopt;
            key.push_back(v);
        }
        return base::Value(std::move(key));
    }
    // `emplace` keeps an entry that is already there, so an object found or inserted earlier in
    // the pass is not replaced by a later query, and of several stored objects with one key the
    // first fetched wins.
    void add(const std::vector<ObjectPtr>& stored) {
        for (const auto& o : stored)
            if (auto key = keyOf(*o)) objects.emplace(std::move(*key), o);
    }
};

// A mapping resolved against one entity: names become slots once per pass.
struct Plan {
    // The plan points into the mapping and the entity rather than copying names, so both must stay
    // in place for as long as the run lives.
    const EntityMapping* mapping = nullptr;
    const Entity* entity = nullptr;
    struct Attr {
        const std::string* keyPath;
        std::size_t slot;
    };
    std::vector<Attr> attributes;
    struct Parent {
        const std::string* parentAttribute;
        std::size_t slot;
    };
    std::vector<Parent> parents;
    // Where each identification value comes from: a parent entry, else an attribute entry.
    struct Source {
        // Both are positions in the mapping's own lists, not in `attributes` and `parents` above,
        // which leave out entries whose attribute the entity lacks; -1 means there is no such
        // entry.
        int parent = -1;
        int attribute = -1;
        AttributeType type = AttributeType::String;
    };
    std::vector<Source> identity;  // empty: every JSON object makes a new object
    IdentityIndex* index = nullptr;
    struct Nested {
        const EntityMapping::NestedEntry* entry;
        const Relationship* rel;  // null: reported when the reply holds the key path
    };
    std::vector<Nested> nested;
    struct Connect {
        const EntityMapping::Connection* entry;
        const Relationship* rel;                 // null: reported
        int sourceSlot = -1;                     // -1: no such attribute, nothing to connect
        const Attribute* destination = nullptr;  // null: reported when there is a value
        std::size_t destinationSlot = 0;
    };
    std::vector<Connect> connections;
};

// The object a nested mapping sits in. While the reply is read ahead of mapping, its values
// come from its JSON (or from a target object mapped onto).
struct ParentRef {
    const Object* object = nullptr;
    const Plan* plan = nullptr;
    const base::Value* json = nullptr;
};

// One mapping pass: objects found or made in it are remembered by identity, so the same record
// met twice in one reply is one object. What the pass changes is undone when it fails.
class MappingRun {
  public:
    // When `beginSavepoint` returns false, this run neither releases nor rolls back a savepoint,
    // and a failure leaves its changes to whoever deals with them outside.
    explicit MappingRun(Context& context)
        : context_(context), ownsSavepoint_(context.beginSavepoint()) {}
    // This is the failure path of the callers: they return early on an error without calling
    // `commit`, and the rollback happens here.
    ~MappingRun() {
        if (ownsSavepoint_ && !committed_) context_.rollbackToSavepoint();
    }
    void commit() {
        committed_ = true;
        if (ownsSavepoint_) context_.releaseSavepoint();
    }

    // Reads a reply ahead of mapping for the identities it holds.
    void collect(const EntityMapping& mapping, const base::Value& json, const ParentRef& parent,
                 const Object* target = nullptr) {
        // The elements share the list's parent, but a target is not passed on, since it stands for
        // a single dictionary.
        if (const auto* list = json.getArray()) {
            for (const auto& element : *list) collect(mapping, element, parent);
            return;
        }
        if (!json.isDictionary()) return;
        const Plan* plan = rootPlan(mapping);
        if (!plan) return;  // reported when mapped
        // A target is already known, so its own identity needs no query. For other objects only
        // the query attribute's part of the key is noted; a key with a missing part is skipped
        // here and dealt with in `findOrInsert`.
        if (!target && plan->index)
            if (auto key = identityKey(*plan, json, parent, true))
                plan->index->wanted.push_back(plan->index->queryValue(*key));
        // No object exists yet for this JSON unless it is the target, so nested mappings read
        // their parent's values from `json` through this plan's attribute entries.
        ParentRef self{target, plan, &json};
        for (const auto& n : plan->nested) {
            base::Value storage;
            if (const base::Value* v = valueAtKeyPath(json, n.entry->keyPath, storage))
                collect(*n.entry->mapping, *v, self);
        }
    }

    // One query per entity (in chunks) for the identities collected.
    base::Status prefetch() {
        // The loop holds references into `indexes_`, which is sound because `fetchInto` fills an
        // index but adds none to the map.
        for (auto& [name, index] : indexes_) {
            std::vector<base::Value> ask;
            // `insert` copies the value into `queried` and reports whether it was new; only then
            // is it moved on. Ten items that name the same record thus ask once.
            for (auto& v : index.wanted)
                if (index.queried.insert(v).second) ask.push_back(std::move(v));
            index.wanted.clear();
            // With 1,200 distinct values this runs three queries, of 500, 500 and 200 values.
            for (std::size_t at = 0; at < ask.size(); at += kQueryChunk) {
                auto first = ask.begin() + std::ptrdiff_t(at);
                auto last = ask.begin() + std::ptrdiff_t(std::min(ask.size(), at + kQueryChunk));
                BASE_TRY(fetchInto(index, std::vector<base::Value>(first, last)));
            }
        }
        return {};
    }

    // Accepts a list or a single dictionary. Elements that are not dictionaries are skipped, so
    // the result can be shorter than the list, and other JSON, such as null or a number, gives an
    // empty result rather than an error.
    base::Result<std::vector<ObjectPtr>> mapValue(const EntityMapping& mapping,
                                                  const base::Value& json, const Object* parent) {
        std::vector<ObjectPtr> out;
        if (const auto* list = json.getArray()) {
            out.reserve(list->size());
            for (const auto& element : *list) {
                ObjectPtr o = BASE_TRY(mapObject(mapping, element, parent));
                if (o) out.push_back(std::move(o));
            }
        } else if (json.isDictionary()) {
            ObjectPtr o = BASE_TRY(mapObject(mapping, json, parent));
            if (o) out.push_back(std::move(o));
        }
        return out;
    }

    // The order of steps matters: parent values and attributes are set first, because nested
    // mappings read them from this object as their parent and `connect` reads its source value
    // from it. Attributes come after parent values, so where both fill one slot the JSON wins.
    // JSON that is not a dictionary gives a null object and no error.
    base::Result<ObjectPtr> mapObject(const EntityMapping& mapping, const base::Value& json,
                                      const Object* parent, ObjectPtr target = nullptr) {
        if (!json.isDictionary()) return ObjectPtr();
        const Plan* plan = rootPlan(mapping);
        if (!plan) return mapperError("no entity " + mapping.entity());
        ObjectPtr object = target ? target : BASE_TRY(findOrInsert(*plan, json, parent));
        // The object found may belong to another entity than the mapping names, such as a
        // sub-entity. Slots are positions in one entity's attributes, so the plan is resolved
        // again for the object's own entity before a slot is used.
        if (&object->entity() != plan->entity) plan = &planFor(mapping, object->entity());
        // An object met again is not listed twice. It is listed before its nested objects are
        // mapped, so their connections can already find it.
        if (seen_.insert(object.get()).second) mapped_[&object->entity()].push_back(object);
        setParentValues(*plan, *object, parent);
        setAttributes(*plan, *object, json);
        BASE_TRY(mapNested(*plan, *object, json));
        BASE_TRY(connect(*plan, *object));
        return object;
    }

    // Deletes what the scope fetches beyond the objects this pass mapped.
    base::Status deleteOrphans(const FetchRequest& scope, std::vector<ObjectPtr>& deleted) {
        // `seen_` covers the whole reply, nested objects included, so this must run after
        // everything is mapped; run earlier, it would delete objects that a later part of the
        // reply still holds.
        auto found = BASE_TRY(context_.fetch(scope));
        for (const auto& o : found) {
            if (seen_.count(o.get()) || o->isDeleted()) continue;
            context_.deleteObject(o);
            deleted.push_back(o);
        }
        return {};
    }

    // A value the object refuses is logged and the mapping goes on, so one bad field does not undo
    // the whole reply. `slot` must come from a plan for the object's own entity, as it also
    // indexes that entity's attributes for the message.
    static void put(Object& object, std::size_t slot, const base::Value& value) {
        auto status = object.setValueAt(slot, value);
        if (!status.ok())
            LOG_WARNING("mapping {}.{}: {}", object.entity().name(),
                        object.entity().attributes()[slot].name, status.error().description());
    }

  private:
    // The plan of a mapping for its own entity; null for an entity the model lacks.
    const Plan* rootPlan(const EntityMapping& mapping) {
        // An unknown entity is cached as null too, so its name is looked up once per pass. The
        // cached pointers stay valid because `plans_` is an unordered_map, which does not move its
        // elements when it grows.
        auto found = roots_.find(&mapping);
        if (found != roots_.end()) return found->second;
        const Entity* entity = context_.model().findEntity(mapping.entity());
        const Plan* plan = entity ? &planFor(mapping, *entity) : nullptr;
        roots_.emplace(&mapping, plan);
        return plan;
    }

    // Nested mappings are not resolved here but when the JSON reaches them, so a mapping that
    // nests itself does not recurse without end. Unknown attributes are logged and left out once
    // per plan, whereas missing relationships are kept as null to be reported later.
    const Plan& planFor(const EntityMapping& mapping, const Entity& entity) {
        auto key = std::make_pair(&mapping, &entity);
        if (auto found = plans_.find(key); found != plans_.end()) return found->second;
        Plan& plan = plans_[key];
        plan.mapping = &mapping;
        plan.entity = &entity;
        auto slotOf = [&](const std::string& attribute) {
            int slot = entity.attributeIndex(attribute);
            if (slot < 0) LOG_WARNING("mapping {}: no attribute {}", entity.name(), attribute);
            return slot;
        };
        for (const auto& a : mapping.attributes())
            if (int slot = slotOf(a.attribute); slot >= 0)
                plan.attributes.push_back({&a.keyPath, std::size_t(slot)});
        for (const auto& p : mapping.parentEntries())
            if (int slot = slotOf(p.attribute); slot >= 0)
                plan.parents.push_back({&p.parentAttribute, std::size_t(slot)});
        compileIdentity(plan);
        for (const auto& n : mapping.nestedEntries())
            plan.nested.push_back({&n, entity.relationship(n.relationship)});
        for (const auto& c : mapping.connections()) {
            Plan::Connect connect{&c, entity.relationship(c.relationship)};
            // -1 is kept as it is and makes `connect` skip the entry; the destination stays null
            // unless both the relationship and its attribute resolve.
            connect.sourceSlot = entity.attributeIndex(c.sourceAttribute);
            if (connect.rel && connect.rel->destinationEntity) {
                const Entity& d = *connect.rel->destinationEntity;
                int slot = d.attributeIndex(c.destinationAttribute);
                if (slot >= 0) {
                    connect.destination = &d.attributes()[std::size_t(slot)];
                    connect.destinationSlot = std::size_t(slot);
                }
            }
            plan.connections.push_back(connect);
        }
        return plan;
    }

    // Without identification, or with an attribute the entity lacks, `index` stays null and
    // `findOrInsert` makes a new object for each JSON dictionary.
    void compileIdentity(Plan& plan) {
        const auto& ids = plan.mapping->identification();
        const auto& attributes = plan.mapping->attributes();
        const auto& parents = plan.mapping->parentEntries();
        std::string name = plan.entity->name();
        std::vector<std::size_t> slots;
        for (const auto& id : ids) {
            int slot = plan.entity->attributeIndex(id);
            if (slot < 0) {
                plan.identity.clear();  // cannot identify: every object is new
                return;
            }
            Plan::Source source;
            source.type = plan.entity->attributes()[std::size_t(slot)].type;
            for (std::size_t i = 0; i < parents.size() && source.parent < 0; ++i)
                if (parents[i].attribute == id) source.parent = int(i);
            for (std::size_t i = 0; i < attributes.size() && source.attribute < 0; ++i)
                if (attributes[i].attribute == id) source.attribute = int(i);
            plan.identity.push_back(source);
            slots.push_back(std::size_t(slot));
            // The separator keeps different lists apart: without it {"ab", "c"} and {"a", "bc"}
            // would give the same name and share an index.
            name += '\x1e' + id;
        }
        if (ids.empty()) return;
        // Two mappings of one entity with the same identification get the same index, so a record
        // mapped by both is one object. `plan.index` may point at the element because an
        // unordered_map keeps its elements in place.
        auto [it, made] = indexes_.try_emplace(name);
        IdentityIndex& index = it->second;
        if (made) {
            index.entity = plan.entity;
            index.attributes = ids;
            index.slots = slots;
            for (std::size_t i = 0; i < slots.size(); ++i)
                if (plan.entity->attributes()[slots[i]].indexed) {
                    index.queryPos = i;
                    break;
                }
        }
        plan.index = &index;
    }

    // The value a parent entry copies; none when absent.
    static std::optional<base::Value> parentValue(const ParentRef& parent, const std::string& name,
                                                  bool ahead) {
        // Finds the value the parent will have once mapped. If the parent's mapping puts the key
        // "id" into the attribute "number" and the child copies "number", a parent JSON of {"id":
        // 7} gives 7 here before the parent object exists.
        if (ahead && parent.plan && parent.json) {
            const auto& entries = parent.plan->mapping->attributes();
            for (const auto& a : entries) {
                if (a.attribute != name) continue;
                base::Value storage;
                const base::Value* v = valueAtKeyPath(*parent.json, a.keyPath, storage);
                // Leaves the loop for the object lookup below: a target being mapped onto may hold
                // the value already. With no object the result is none, and the child is looked up
                // singly when it is mapped.
                if (!v || v->isNull()) break;
                const Attribute* attr = parent.plan->entity->attribute(name);
                if (!attr) return std::nullopt;
                return matching::coerce(*v, attr->type);
            }
        }
        if (!parent.object) return std::nullopt;
        int slot = parent.object->entity().attributeIndex(name);
        if (slot < 0) return std::nullopt;
        const base::Value& v = parent.object->valueAt(std::size_t(slot));
        if (v.isNull()) return std::nullopt;
        return v;
    }

    // The identity of a JSON object: one value, or the list of several; none when one is
    // missing.
    static std::optional<base::Value> identityKey(const Plan& plan, const base::Value& json,
                                                  const ParentRef& parent, bool ahead) {
        if (plan.identity.empty()) return std::nullopt;
        // When `ahead` is false only the object counts, as by then the parent has its attributes
        // set.
        const bool hasParent = parent.object || (ahead && parent.json);
        base::Array parts;
        for (const auto& source : plan.identity) {
            std::optional<base::Value> v;
            // With a parent present its entry decides: if the parent has no value the key is given
            // up, even if the JSON itself has one. An attribute entry for the same name serves
            // when the object is mapped without a parent.
            if (source.parent >= 0 && hasParent) {
                const auto& entry = plan.mapping->parentEntries()[std::size_t(source.parent)];
                v = parentValue(parent, entry.parentAttribute, ahead);
                if (v) v = matching::coerce(*v, source.type);
            } else if (source.attribute >= 0) {
                const auto& entry = plan.mapping->attributes()[std::size_t(source.attribute)];
                base::Value storage;
                const base::Value* found = valueAtKeyPath(json, entry.keyPath, storage);
                if (found && !found->isNull()) v = matching::coerce(*found, source.type);
            }
            if (!v || v->isNull()) return std::nullopt;
            // One identification value is returned bare, several as a list: {"id": 7} gives 7, and
            // list 3 with id 7 gives [3, 7]. `keyOf` and `queryValue` rely on the same form.
            if (plan.identity.size() == 1) return v;
            parts.push_back(std::move(*v));
        }
        return base::Value(std::move(parts));
    }

    // Callers put the values into `queried` first and pass at most `kQueryChunk` of them. With a
    // key of several parts the query may bring in more objects than the reply names; they are
    // filed under their full keys and do no harm to lookups.
    base::Status fetchInto(IdentityIndex& index, std::vector<base::Value> values) {
        std::string attribute = index.attributes[index.queryPos];
        auto found = BASE_TRY(context_.fetch(
            FetchRequest(index.entity->name()).where(Predicate::in(attribute, std::move(values)))));
        index.add(found);
        return {};
    }

    base::Result<ObjectPtr> findOrInsert(const Plan& plan, const base::Value& json,
                                         const Object* parent) {
        // Reads parent values from the mapped parent object rather than its JSON, which is why the
        // parent's attributes are set before its nested mappings run.
        auto key = plan.index ? identityKey(plan, json, ParentRef{parent}, false) : std::nullopt;
        if (!key) return insert(*plan.entity);
        IdentityIndex& index = *plan.index;
        if (auto found = index.objects.find(*key); found != index.objects.end())
            return found->second;
        // An identity the reply did not show ahead (a parent's value the JSON lacked).
        const base::Value& query = index.queryValue(*key);
        // A value already asked for needs no second query: had the store held a match, `objects`
        // would have it. `query` may refer into `key`, so it is used up before the key is moved
        // below.
        if (index.queried.insert(query).second) {
            BASE_TRY(fetchInto(index, {query}));
            if (auto found = index.objects.find(*key); found != index.objects.end())
                return found->second;
        }
        ObjectPtr object = BASE_TRY(insert(*plan.entity));
        // Filed at once, before its attributes are set, so the same record later in the reply
        // finds this object instead of inserting another.
        index.objects.emplace(std::move(*key), object);
        return object;
    }

    base::Result<ObjectPtr> insert(const Entity& entity) {
        ObjectPtr object = context_.insert(entity.name());
        if (!object) return mapperError("cannot insert " + entity.name());
        return object;
    }

    static void setParentValues(const Plan& plan, Object& object, const Object* parent) {
        if (!parent) return;
        for (const auto& p : plan.parents)
            if (auto v = parentValue(ParentRef{parent}, *p.parentAttribute, false))
                put(object, p.slot, *v);
    }

    // A key the JSON object does not hold leaves its attribute as it was.
    static void setAttributes(const Plan& plan, Object& object, const base::Value& json) {
        // Slots belong to the plan's entity, so `object` must be of that entity; `mapObject` sees
        // to this.
        for (const auto& a : plan.attributes) {
            base::Value storage;
            if (const base::Value* v = valueAtKeyPath(json, *a.keyPath, storage))
                put(object, a.slot, *v);
        }
    }

    base::Status mapNested(const Plan& plan, Object& object, const base::Value& json) {
        for (const auto& n : plan.nested) {
            base::Value storage;
            const base::Value* v = valueAtKeyPath(json, n.entry->keyPath, storage);
            // An absent key path leaves the relationship alone. A value that is found but maps to
            // nothing, such as an empty list, goes on and clears it.
            if (!v) continue;
            if (!n.rel)
                return mapperError(object.entity().name() + " has no " + n.entry->relationship);
            auto mapped = BASE_TRY(mapValue(*n.entry->mapping, *v, &object));
            const std::string& name = n.entry->relationship;
            if (!n.rel->toMany) {
                // If the JSON holds a list for a to-one relationship, the first mapped object is
                // taken, though the others are still mapped and stay in the context.
                BASE_TRY(object.setRelated(name, mapped.empty() ? nullptr : mapped[0]));
                continue;
            }
            // The old members must be read before `setRelatedSet` replaces them, since afterwards
            // nothing here could tell which were dropped. With old members A and B and a reply of
            // B and C, A is deleted.
            std::vector<ObjectPtr> before;
            if (n.entry->deleteDropped) before = object.relatedSet(name);
            BASE_TRY(object.setRelatedSet(name, mapped));
            if (before.empty()) continue;
            std::unordered_set<const Object*> kept;
            for (const auto& o : mapped) kept.insert(o.get());
            for (const auto& old : before)
                if (!kept.count(old.get())) context_.deleteObject(old);
        }
        return {};
    }

    // Matches on the object's stored value, not on the JSON, so a reply that omits the source
    // attribute links again by the value kept from before. A null source leaves the relationship
    // as it was, while an empty list or values without a match clear it.
    base::Status connect(const Plan& plan, Object& object) {
        for (const auto& c : plan.connections) {
            const std::string& name = c.entry->relationship;
            if (!c.rel) return mapperError(object.entity().name() + " has no " + name);
            if (c.sourceSlot < 0) continue;
            const base::Value& source = object.valueAt(std::size_t(c.sourceSlot));
            if (source.isNull()) continue;
            auto targets = BASE_TRY(connectionTargets(c, source));
            if (c.rel->toMany)
                BASE_TRY(object.setRelatedSet(name, std::move(targets)));
            else
                BASE_TRY(object.setRelated(name, targets.empty() ? nullptr : targets[0]));
        }
        return {};
    }

    // The destination objects in the order of the source's values.
    base::Result<std::vector<ObjectPtr>> connectionTargets(const Plan::Connect& c,
                                                           const base::Value& source) {
        const std::string& attribute = c.entry->destinationAttribute;
        if (!c.destination) return mapperError(c.rel->destination + " has no " + attribute);
        std::vector<base::Value> wanted;
        auto want = [&](const base::Value& v) {
            // Coercing to the destination's type makes the values comparable with those in the
            // store and in the hash maps below, where equality and hash depend on the type. Values
            // that cannot be coerced are dropped.
            if (auto coerced = matching::coerce(v, c.destination->type);
                coerced && !coerced->isNull())
                wanted.push_back(std::move(*coerced));
        };
        if (const base::Array* list = source.getArray()) {
            wanted.reserve(list->size());
            for (const auto& v : *list) want(v);
        } else {
            want(source);
        }
        if (wanted.empty()) return std::vector<ObjectPtr>{};
        // Connections go to identifying attributes: when this pass mapped an object for every
        // wanted value, the store has no other.
        if (auto found = mappedWith(*c.rel->destinationEntity, attribute, wanted)) return *found;
        // A query's results need not follow the order asked for, so they are grouped by value
        // first and then picked in the order of `wanted`.
        ValueMap<std::vector<ObjectPtr>> byValue;
        for (std::size_t at = 0; at < wanted.size(); at += kQueryChunk) {
            std::vector<base::Value> chunk(
                wanted.begin() + std::ptrdiff_t(at),
                wanted.begin() + std::ptrdiff_t(std::min(wanted.size(), at + kQueryChunk)));
            auto found =
                BASE_TRY(context_.fetch(FetchRequest(c.rel->destination)
                                            .where(Predicate::in(attribute, std::move(chunk)))));
            for (auto& o : found) {
                const base::Value& v = o->valueAt(c.destinationSlot);
                if (!v.isNull()) byValue[v].push_back(std::move(o));
            }
        }
        std::vector<ObjectPtr> ordered;
        std::unordered_set<const Object*> taken;
        for (const auto& v : wanted) {
            auto hit = byValue.find(v);
            if (hit == byValue.end()) continue;
            // For wanted values [3, 1, 3] the objects with 3 come first, then those with 1, and
            // the second 3 adds nothing because `taken` already has them.
            for (const auto& o : hit->second)
                if (taken.insert(o.get()).second) ordered.push_back(o);
        }
        return ordered;
    }

    // The objects of this pass whose attribute holds one of the values, in their order; none
    // unless every value was found.
    std::optional<std::vector<ObjectPtr>> mappedWith(const Entity& destination,
                                                     const std::string& attribute,
                                                     const std::vector<base::Value>& values) {
        // Pointers into `valueIndexes_` stay valid while later rounds of the loop add elements, as
        // an unordered_map does not move them.
        std::vector<ValueIndex*> indexes;
        for (const Entity* e : destination.hierarchy()) {
            auto list = mapped_.find(e);
            if (list == mapped_.end()) continue;
            // Kept per entity as well as per attribute, since the same attribute may sit in a
            // different slot in each entity of the hierarchy.
            auto [it, made] = valueIndexes_.try_emplace({e, attribute});
            ValueIndex& index = it->second;
            if (made) index.slot = e->attributeIndex(attribute);
            if (index.slot < 0) continue;
            // Objects mapped since the last look join the index.
            for (; index.covered < list->second.size(); ++index.covered) {
                const ObjectPtr& o = list->second[index.covered];
                const base::Value& v = o->valueAt(std::size_t(index.slot));
                if (!v.isNull()) index.objects[v].push_back(o.get());
            }
            indexes.push_back(&index);
        }
        if (indexes.empty()) return std::nullopt;
        std::vector<ObjectPtr> out;
        std::unordered_set<const Object*> taken;
        for (const auto& want : values) {
            bool hit = false;
            for (ValueIndex* index : indexes) {
                // The index is not updated when a value changes, so hits are compared with the
                // object's present value. An object moved from 5 to 6 after it was indexed is not
                // found under either, and the caller then asks the store.
                auto found = index->objects.find(want);
                if (found == index->objects.end()) continue;
                for (Object* o : found->second) {
                    // A value changed since it was indexed no longer counts.
                    if (!(o->valueAt(std::size_t(index->slot)) == want)) continue;
                    hit = true;
                    if (taken.insert(o).second) out.push_back(o->shared_from_this());
                }
            }
            // One miss gives up the whole lookup, since a partial list would silently drop a link
            // to an object that is only in the store.
            if (!hit) return std::nullopt;
        }
        return out;
    }

    // Objects of this pass by the value of one attribute, extended as the pass goes on.
    struct ValueIndex {
        int slot = -1;
        // How many objects of the entity's list in `mapped_` have been looked at; that list only
        // grows, so each call starts where the last one stopped.
        std::size_t covered = 0;
        // Raw pointers suffice because `mapped_` holds the same objects for the whole run.
        ValueMap<std::vector<Object*>> objects;
    };
    struct PairHash {
        template <class A, class B>
        std::size_t operator()(const std::pair<A, B>& p) const {
            return combine(std::hash<A>()(p.first), std::hash<B>()(p.second));
        }
    };

    Context& context_;
    // Whether this run began the savepoint and so has to end it, by release or by rollback.
    bool ownsSavepoint_;
    bool committed_ = false;
    // Keyed by address, and by entity as well as mapping, because one mapping needs other slots
    // for each entity its objects turn out to have.
    std::unordered_map<std::pair<const EntityMapping*, const Entity*>, Plan, PairHash> plans_;
    std::unordered_map<const EntityMapping*, const Plan*> roots_;
    std::unordered_map<std::string, IdentityIndex> indexes_;
    // Objects mapped in this pass, each once, by entity: connections look here first.
    std::unordered_set<const Object*> seen_;
    // Also keeps the objects alive for the raw pointers in `seen_` and `valueIndexes_`.
    std::unordered_map<const Entity*, std::vector<ObjectPtr>> mapped_;
    std::unordered_map<std::pair<const Entity*, std::string>, ValueIndex, PairHash> valueIndexes_;
};

}  // namespace

// The reference is into this result, or to a shared empty list when the key path is absent, so it
// should not be kept beyond the result.
const std::vector<ObjectPtr>& MappingResult::at(const std::string& keyPath) const {
    auto found = objects.find(keyPath);
    return found == objects.end() ? noObjects() : found->second;
}

ObjectPtr MappingResult::first(const std::string& keyPath) const {
    const auto& list = at(keyPath);
    return list.empty() ? nullptr : list.front();
}

// The context is dereferenced without a check by the mapping calls, so it must not be null.
ObjectMapper::ObjectMapper(std::shared_ptr<Context> context) : context_(std::move(context)) {}

// The order of adding counts: `mapResponse` maps matching descriptors in this order, and the first
// one that fits takes the target.
void ObjectMapper::addResponseDescriptor(ResponseDescriptor descriptor) {
    descriptors_.push_back(std::move(descriptor));
}

// An early return on an error destroys `run` before `commit`, which rolls back what it changed if
// it owns the savepoint.
base::Result<std::vector<ObjectPtr>> ObjectMapper::map(const EntityMapping& mapping,
                                                       const base::Value& json) {
    BASE_DCHECK_MAIN_THREAD();
    MappingRun run(*context_);
    run.collect(mapping, json, {});
    BASE_TRY(run.prefetch());
    auto mapped = BASE_TRY(run.mapValue(mapping, json, nullptr));
    run.commit();
    return mapped;
}

// Uses the target whatever identity the JSON holds. JSON that is not a dictionary changes nothing
// and still succeeds.
base::Status ObjectMapper::mapInto(const ObjectPtr& target, const EntityMapping& mapping,
                                   const base::Value& json) {
    BASE_DCHECK_MAIN_THREAD();
    if (!target || !target->isKindOf(mapping.entity()))
        return mapperError("the target is not a " + mapping.entity());
    MappingRun run(*context_);
    run.collect(mapping, json, {}, target.get());
    BASE_TRY(run.prefetch());
    BASE_TRY(run.mapObject(mapping, json, nullptr, target));
    run.commit();
    return {};
}

base::Result<MappingResult> ObjectMapper::mapResponse(Method method, std::string_view url,
                                                      int status, const base::Value& json,
                                                      const ObjectPtr& target) {
    BASE_DCHECK_MAIN_THREAD();
    struct Step {
        const ResponseDescriptor* descriptor;
        const base::Value* value;  // at the key path; null: absent
        base::Value storage;
        bool ontoTarget = false;
    };
    std::vector<Step> steps;
    // A reallocation would move the steps and leave such a `value` dangling; there is at most one
    // step per descriptor, so this capacity is enough.
    steps.reserve(descriptors_.size());  // values may point into a step's storage
    bool targetTaken = false;
    for (const auto& d : descriptors_) {
        if (!d.matches(method, url, status)) continue;
        Step& step = steps.emplace_back();
        step.descriptor = &d;
        step.value = d.mapping ? valueAtKeyPath(json, d.keyPath, step.storage) : nullptr;
        // The target goes to one step at most: the first whose value is a dictionary and whose
        // entity fits. If two descriptors qualify, the second finds or inserts its object by
        // identity.
        if (target && !targetTaken && step.value && step.value->isDictionary() &&
            target->isKindOf(d.mapping->entity()))
            step.ontoTarget = targetTaken = true;
    }
    if (steps.empty()) return mapperError("no response descriptor for " + std::string(url));

    MappingRun run(*context_);
    // The identities of all steps are collected before the one prefetch, so a record named under
    // several key paths is queried once.
    for (const auto& step : steps)
        if (step.value)
            run.collect(*step.descriptor->mapping, *step.value, {},
                        step.ontoTarget ? target.get() : nullptr);
    BASE_TRY(run.prefetch());
    MappingResult result;
    for (const auto& step : steps) {
        const ResponseDescriptor& d = *step.descriptor;
        // Makes an entry even when the value is absent. Descriptors with the same key path share
        // it, and their objects are appended in order.
        auto& slot = result.objects[d.keyPath];
        if (!step.value) continue;
        std::vector<ObjectPtr> mapped;
        if (step.ontoTarget) {
            BASE_TRY(run.mapObject(*d.mapping, *step.value, nullptr, target));
            mapped.push_back(target);
        } else {
            mapped = BASE_TRY(run.mapValue(*d.mapping, *step.value, nullptr));
        }
        // Positions count mapped objects, not JSON elements: in a list of a dictionary, a number
        // and a dictionary the objects get 0 and 1. A record that appears twice ends with its last
        // position.
        if (!d.positionAttribute.empty() && step.value->isArray())
            for (std::size_t i = 0; i < mapped.size(); ++i)
                if (auto set = mapped[i]->set(d.positionAttribute, std::int64_t(i)); !set.ok())
                    LOG_WARNING("mapping {}: {}", d.pathPattern, set.error().description());
        slot.insert(slot.end(), mapped.begin(), mapped.end());
    }
    // Waits until all steps are mapped, so an object mapped by one descriptor is not deleted as
    // another's orphan. An absent value deletes nothing, whereas an empty list clears the whole
    // scope.
    for (const auto& step : steps)
        if (step.value && step.descriptor->orphans)
            BASE_TRY(run.deleteOrphans(*step.descriptor->orphans, result.deleted));
    run.commit();
    return result;
}

// Compares by object address, so `keep` must come from the same context. An empty `keep` deletes
// everything the scope fetches; a failed fetch returns before the first deletion.
base::Status ObjectMapper::deleteOrphans(const FetchRequest& scope,
                                         const std::vector<ObjectPtr>& keep) {
    BASE_DCHECK_MAIN_THREAD();
    auto found = BASE_TRY(context_->fetch(scope));
    std::unordered_set<const Object*> kept;
    for (const auto& o : keep) kept.insert(o.get());
    for (const auto& o : found)
        if (!kept.count(o.get())) context_->deleteObject(o);
    return {};
}

}  // namespace store
