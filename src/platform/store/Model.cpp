/*
 * Collects entity descriptions through chained builder calls and resolves them into a linked
 * schema. The builders record only names and an entity's own properties; validate() then runs
 * resolve(), which finds parents, merges inherited properties, pairs relationships, names link
 * tables and computes version hashes. Each of these steps reads what earlier ones filled in, so
 * their order matters. Parents, roots, full property lists and hashes are therefore meaningful
 * only after validate() has succeeded. Fetch templates are stored beside the entities and turned
 * into requests on demand.
 */
#include "platform/store/Model.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <set>

#include "platform/base/Log.h"
#include "platform/store/Store.h"

namespace store {

namespace {

base::Error modelError(const std::string& text) {
    return base::Error::withDescription(Store::kErrorDomain, Store::InvalidModel, text);
}

// Names become SQL identifiers, so only plain identifiers are allowed; "Z_" and "sqlite_" are
// the store's own.
bool isPlainName(std::string_view s) {
    // The length test also guards s[0] below, which needs at least one character.
    if (s.empty() || s.size() > 100) return false;
    // The cast is needed because isalpha is undefined for negative char values, which bytes above
    // 127 can be.
    if (!(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    // rfind with position 0 tests for a prefix without searching further. The link tables named in
    // resolve start with "Z_J_", so no entity name can clash with them.
    if (s.rfind("Z_", 0) == 0 || s.rfind("sqlite_", 0) == 0) return false;
    return true;
}

// Any change to this arithmetic changes each version hash, even for a model that stayed the same.
std::string hexDigest(std::string_view text) {
    // Two FNV-1a lanes with different seeds: a 128-bit digest that only needs to be stable.
    std::uint64_t a = 1469598103934665603ull, b = 0x84222325cbf29ce4ull;
    for (unsigned char c : text) {
        a = (a ^ c) * 1099511628211ull;
        b = (b ^ (c + 0x9eu)) * 0x100000001b3ull;
        b ^= b >> 29;
    }
    std::string hex(32, '0');
    // Digits are filled from the right, so each lane reads as an ordinary 16-digit number: lane a
    // in positions 0 to 15, lane b in 16 to 31.
    for (int i = 0; i < 16; ++i) {
        hex[std::size_t(15 - i)] = "0123456789abcdef"[(a >> (4 * i)) & 0xF];
        hex[std::size_t(31 - i)] = "0123456789abcdef"[(b >> (4 * i)) & 0xF];
    }
    return hex;
}

// The entity up the chain that declares a relationship itself.
std::string declaringEntity(const Entity* e, const std::string& relationship,
                            const std::vector<std::unique_ptr<Entity>>& all) {
    // An entity and its subentities must arrive at the same owner, because the link table is named
    // after it. If Lesson declares tags and VideoLesson inherits it, both give Lesson.
    std::string owner = e->name();
    for (const Entity* p = e; p; p = p->parent()) {
        for (const auto& candidate : all) {
            if (candidate.get() != p) continue;
            // A relationship is declared where the parent does not have it yet.
            if (p->relationship(relationship) &&
                (!p->parent() || !p->parent()->relationship(relationship)))
                owner = p->name();
        }
    }
    return owner;
}

}  // namespace

EntityBuilder& EntityBuilder::parent(std::string parentEntity) {
    // Only the name is kept and looked up in resolve, so a parent may be declared after its
    // children.
    entity_->parentName_ = std::move(parentEntity);
    return *this;
}

EntityBuilder& EntityBuilder::abstract() {
    entity_->abstract_ = true;
    return *this;
}

EntityBuilder& EntityBuilder::attribute(std::string name, AttributeType type,
                                        base::Value defaultValue) {
    entity_->ownAttributes_.push_back(
        Attribute{std::move(name), type, std::move(defaultValue), false});
    return *this;
}

EntityBuilder& EntityBuilder::indexed() {
    // Applies to the attribute added last, so it has to follow attribute() directly in the chain;
    // with no attribute yet it does nothing.
    if (!entity_->ownAttributes_.empty()) entity_->ownAttributes_.back().indexed = true;
    return *this;
}

EntityBuilder& EntityBuilder::toOne(std::string name, std::string destination, std::string inverse,
                                    DeleteRule rule) {
    Relationship r;
    r.name = std::move(name);
    r.destination = std::move(destination);
    r.inverse = std::move(inverse);
    r.deleteRule = rule;
    entity_->ownRelationships_.push_back(std::move(r));
    return *this;
}

EntityBuilder& EntityBuilder::toMany(std::string name, std::string destination, std::string inverse,
                                     DeleteRule rule) {
    // Builds the same record as a to-one relationship and then sets the flag on the entry just
    // appended.
    toOne(std::move(name), std::move(destination), std::move(inverse), rule);
    entity_->ownRelationships_.back().toMany = true;
    return *this;
}

EntityBuilder Model::entity(std::string name) {
    // The caller may change the entity through the builder, so the next validate() has to resolve
    // everything again.
    validated_ = false;
    for (auto& e : entities_)
        if (e->name() == name) return EntityBuilder(*this, *e);
    // Entities live on the heap, so builders and the pointers between entities stay valid when the
    // vector grows.
    entities_.push_back(std::make_unique<Entity>(std::move(name)));
    return EntityBuilder(*this, *entities_.back());
}

void Model::fetchTemplate(std::string name, std::string entity, Predicate predicate) {
    // A template of the same name is replaced.
    templates_[std::move(name)] = Template{std::move(entity), std::move(predicate)};
}

const Entity* Model::findEntity(std::string_view name) const {
    for (const auto& e : entities_)
        if (e->name() == name) return e.get();
    return nullptr;
}

std::vector<const Entity*> Model::roots() const {
    // Relies on parent links, which resolve sets.
    std::vector<const Entity*> out;
    for (const auto& e : entities_)
        if (!e->parent()) out.push_back(e.get());
    return out;
}

base::Status Model::validate() {
    // A successful result is remembered. A failed one is not, so the next call resolves again.
    if (validated_) return {};
    auto status = resolve();
    if (!status) {
        LOG_ERROR("store model is invalid: {}", status.error().description());
        return status;
    }
    validated_ = true;
    return {};
}

// Derives everything from the names and own properties that the builders recorded, and returns at
// the first error. It resets or rebuilds the derived fields as it goes, so it can run again after
// entities were added.
base::Status Model::resolve() {
    std::set<std::string> names;
    for (auto& e : entities_) {
        if (!isPlainName(e->name())) return modelError("bad entity name '" + e->name() + "'");
        if (!names.insert(e->name()).second) return modelError("duplicate entity " + e->name());
    }
    for (auto& e : entities_) {
        e->parent_ = nullptr;
        if (!e->parentName_.empty()) {
            e->parent_ = findEntity(e->parentName_);
            if (!e->parent_) return modelError(e->name() + ": unknown parent " + e->parentName_);
        }
    }
    // A chain with more steps than there are entities must visit one twice: with three entities, a
    // depth of 4 proves a cycle. This has to come before the ordering and the walks to the root
    // below, which would never end on a cycle.
    for (auto& e : entities_) {
        std::size_t depth = 0;
        for (const Entity* p = e.get(); p; p = p->parent_)
            if (++depth > entities_.size()) return modelError(e->name() + ": parent cycle");
    }
    int rootIndex = 0;
    for (auto& e : entities_) {
        e->hierarchy_.clear();
        // Roots are numbered from 0 in the order of declaration; the other entities take over the
        // number of their root further down.
        if (!e->parent_) e->rootIndex_ = rootIndex++;
    }
    // Parents first, so inherited properties are ready.
    std::vector<Entity*> ordered;
    std::set<const Entity*> placed;
    // Each pass places the entities whose parent is already placed. As there are no cycles, every
    // pass places at least one, so the loop ends. A child declared before its parent waits for the
    // next pass.
    while (ordered.size() < entities_.size()) {
        for (auto& e : entities_) {
            if (placed.count(e.get())) continue;
            if (e->parent_ && !placed.count(e->parent_)) continue;
            ordered.push_back(e.get());
            placed.insert(e.get());
        }
    }
    for (Entity* e : ordered) {
        const Entity* root = e;
        while (root->parent_) root = root->parent_;
        e->root_ = root;
        e->rootIndex_ = root->rootIndex_;
        // The parent's list is already complete and includes its own ancestors, so copying it is
        // enough. Inherited properties come first.
        e->attributes_ = e->parent_ ? e->parent_->attributes_ : std::vector<Attribute>{};
        e->relationships_ = e->parent_ ? e->parent_->relationships_ : std::vector<Relationship>{};
        for (const auto& a : e->ownAttributes_) e->attributes_.push_back(a);
        for (const auto& r : e->ownRelationships_) e->relationships_.push_back(r);
        // One set for both kinds: an attribute and a relationship cannot share a name, nor can an
        // entity declare an inherited property again.
        std::set<std::string> props;
        for (const auto& a : e->attributes_) {
            if (!isPlainName(a.name))
                return modelError(e->name() + ": bad attribute name '" + a.name + "'");
            if (!props.insert(a.name).second)
                return modelError(e->name() + ": duplicate property " + a.name);
        }
        for (const auto& r : e->relationships_) {
            if (!isPlainName(r.name))
                return modelError(e->name() + ": bad relationship name '" + r.name + "'");
            if (!props.insert(r.name).second)
                return modelError(e->name() + ": duplicate property " + r.name);
        }
    }
    // Adds each entity to its own list and to those of its ancestors. With parents first in the
    // order, a list begins with the entity itself, followed by its descendants.
    for (Entity* e : ordered)
        for (const Entity* p = e; p; p = p->parent_)
            const_cast<Entity*>(p)->hierarchy_.push_back(e);
    // Siblings share the root table: a column name must mean one thing everywhere in it.
    for (const auto& e : entities_) {
        for (const auto& other : entities_) {
            // Entities under another root have their own table and may reuse the name freely.
            if (other->root_ != e->root_ || other == e) continue;
            for (const auto& a : e->attributes_) {
                // Siblings may declare the same attribute as long as the type agrees; they then
                // share the column.
                if (const Attribute* b = other->attribute(a.name); b && b->type != a.type)
                    return modelError(a.name + " has two types in the hierarchy of " +
                                      e->root_->name());
                if (other->relationship(a.name))
                    return modelError(a.name + " is both attribute and relationship in " +
                                      e->root_->name());
            }
            for (const auto& r : e->relationships_)
                if (const Relationship* s = other->relationship(r.name);
                    s && (s->toMany != r.toMany || s->destination != r.destination))
                    return modelError(r.name + " has two shapes in the hierarchy of " +
                                      e->root_->name());
        }
    }
    for (Entity* e : ordered) {
        for (auto& r : e->relationships_) {
            // Subentities hold copies of inherited relationships, so each copy gets its own
            // destination pointer.
            r.destinationEntity = findEntity(r.destination);
            if (!r.destinationEntity)
                return modelError(e->name() + "." + r.name + ": unknown destination " +
                                  r.destination);
        }
    }
    // Inverses: one declared only on the other side still pairs them.
    for (Entity* e : ordered) {
        for (auto& r : e->relationships_) {
            // If Teacher.lessons names no inverse but Lesson.teacher names lessons,
            // Teacher.lessons gets teacher here. The result goes into the resolved copy, not into
            // the declaration. When several match, the last one found is taken.
            if (r.inverse.empty()) {
                for (const Entity* d : r.destinationEntity->hierarchy_)
                    for (const auto& dr : d->ownRelationships_)
                        if (dr.inverse == r.name && e->isKindOf(dr.destination))
                            r.inverse = dr.name;
            }
            // No side named a partner, so the relationship stays one-way.
            if (r.inverse.empty()) continue;
            const Relationship* inv = r.destinationEntity->relationship(r.inverse);
            if (!inv)
                return modelError(e->name() + "." + r.name + ": unknown inverse " + r.inverse);
            // An empty inverse on the other side is accepted, since that relationship's own turn
            // in this loop may fill it.
            if (!inv->inverse.empty() && inv->inverse != r.name)
                return modelError(e->name() + "." + r.name + ": inverse " + r.inverse +
                                  " points elsewhere");
        }
    }
    // A separate pass, because it stores pointers into the relationship vectors and needs the
    // inverse names: by now the vectors no longer grow and the names are settled.
    for (Entity* e : ordered)
        for (auto& r : e->relationships_)
            r.inverseRelationship =
                r.inverse.empty() ? nullptr : r.destinationEntity->relationship(r.inverse);
    // Link tables for to-many relationships without a to-one inverse.
    for (Entity* e : ordered) {
        for (auto& r : e->relationships_) {
            r.joinTable.clear();
            r.ownsJoinRows = false;
            if (!r.toMany) continue;
            const Relationship* inv = r.inverseRelationship;
            // The to-one side already records each link, so no table is needed.
            if (inv && !inv->toMany) continue;
            std::string mine = declaringEntity(e, r.name, entities_) + "_" + r.name;
            if (!inv) {
                r.joinTable = "Z_J_" + mine;
                r.ownsJoinRows = true;
                continue;
            }
            std::string theirs =
                declaringEntity(r.destinationEntity, inv->name, entities_) + "_" + inv->name;
            // Both sides compare the same two names and so agree on one table and one owner. For
            // Lesson_tags and Tag_lessons the table is Z_J_Lesson_tags, owned by the Lesson side.
            // A relationship that is its own inverse has equal names, and the "or equal" makes it
            // the owner.
            r.ownsJoinRows = mine <= theirs;
            r.joinTable = "Z_J_" + (r.ownsJoinRows ? mine : theirs);
        }
    }
    for (Entity* e : ordered) {
        std::vector<std::string> parts;
        // Uses the full lists, so a change to a parent's property also changes the hashes of its
        // subentities. Defaults, index flags and delete rules are left out and do not affect the
        // hash.
        for (const auto& a : e->attributes_)
            parts.push_back("a:" + a.name + ":" + attributeTypeName(a.type));
        for (const auto& r : e->relationships_)
            parts.push_back("r:" + r.name + ":" + r.destination + ":" +
                            (r.toMany ? "many" : "one") + ":" + r.inverse);
        // Sorting makes the hash independent of the order in which properties were declared.
        std::sort(parts.begin(), parts.end());
        std::string text = "entity:" + e->name() + ";parent:" + e->parentName_;
        for (const auto& p : parts) text += ";" + p;
        e->versionHash_ = hexDigest(text);
    }
    // Only the entity name is checked here; variables are filled in when a request is made.
    for (const auto& [name, t] : templates_)
        if (!findEntity(t.entity))
            return modelError("template " + name + ": unknown entity " + t.entity);
    return {};
}

std::string Model::versionHash(std::string_view entity) const {
    const Entity* e = findEntity(entity);
    // An unknown entity gives an empty string rather than an error.
    return e ? e->versionHash() : std::string();
}

std::map<std::string, std::string> Model::versionHashes() const {
    std::map<std::string, std::string> out;
    for (const auto& e : entities_) out[e->name()] = e->versionHash();
    return out;
}

base::Result<FetchRequest> Model::fetchRequestFromTemplate(
    std::string_view name, const base::Dictionary& variables) const {
    auto it = templates_.find(name);
    if (it == templates_.end())
        return base::Error::withDescription(Store::kErrorDomain, Store::BadRequest,
                                            "no fetch template " + std::string(name));
    FetchRequest request(it->second.entity);
    // The stored predicate is left as it is, so one template can serve many requests with
    // different variables. Sorting, limit and offset keep their defaults for the caller to set.
    request.predicate = BASE_TRY(it->second.predicate.substituting(variables));
    return request;
}

}  // namespace store
