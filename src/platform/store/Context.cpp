/*
 * Keeps the working set of objects over a SQL store and writes their changes back as one unit. A
 * registry holds one instance per id, either loaded or as a fault whose values are read later.
 * Changes stay in memory, listed as inserted, updated and deleted, with both ends of a
 * relationship kept in step, until a save writes them or a rollback drops them. Fetches are
 * answered by the database while nothing is pending and are checked against the objects in memory
 * otherwise. An optional savepoint undoes part of the pending work. The public operations belong
 * on the main thread.
 */
#include "platform/store/Context.h"

#include <algorithm>
#include <functional>
#include <unordered_set>

#include "platform/base/Log.h"
#include "platform/base/ThreadCheck.h"
#include "platform/store/Matching.h"
#include "platform/store/SqlStore.h"

namespace store {

namespace {

using Op = Predicate::Op;

base::Error contextError(int code, const std::string& text) {
    return base::Error::withDescription(Store::kErrorDomain, code, text);
}

// Goes through the hierarchy because the object at the end of a relationship may be of a more
// specific entity that alone has the attribute. The first match supplies the type.
const Attribute* findAttribute(const Entity& e, std::string_view name) {
    for (const Entity* sub : e.hierarchy())
        if (const Attribute* a = sub->attribute(name)) return a;
    return nullptr;
}

// A plain key must be an attribute of the entity itself, while "author.name" is looked up as
// "name" on the destination of "author". Only the first dot splits, so "a.b.c" asks for an
// attribute called "b.c". Null means the key is unknown, which evaluate() treats as no match.
const Attribute* keyAttribute(const Entity& e, const std::string& key) {
    auto dot = key.find('.');
    if (dot == std::string::npos) return e.attribute(key);
    const Relationship* rel = e.relationship(std::string_view(key).substr(0, dot));
    return rel ? findAttribute(*rel->destinationEntity, std::string_view(key).substr(dot + 1))
               : nullptr;
}

// The values a key reads on an object: one for an attribute, one per related object for a
// key path (a comparison over a key path holds when it holds for any of them).
std::vector<base::Value> keyValues(const Object& o, const std::string& key) {
    auto dot = key.find('.');
    if (dot == std::string::npos) return {o.value(key)};
    std::string relName = key.substr(0, dot);
    std::string attrName = key.substr(dot + 1);
    const Relationship* rel = o.entity().relationship(relName);
    if (!rel) return {};
    std::vector<ObjectPtr> related;
    if (rel->toMany)
        related = o.relatedSet(relName);
    else if (auto r = o.related(relName))
        related.push_back(std::move(r));
    std::vector<base::Value> out;
    // Related objects without the attribute are skipped rather than read as null. A relationship
    // with nothing in it gives no values at all, so no comparison over it holds, not even
    // NotEqual.
    for (const auto& r : related)
        if (r->entity().attribute(attrName)) out.push_back(r->value(attrName));
    return out;
}

bool leafMatches(const Predicate::Node& n, const Attribute& attr, const base::Value& v) {
    // The operand takes the attribute's type before comparing; one that does not convert counts as
    // null.
    base::Value operand = matching::coerce(n.operand.value, attr.type).value_or(base::Value());
    bool ci = n.caseInsensitive && attr.type == AttributeType::String;
    switch (n.op) {
        case Op::Equal:
        case Op::NotEqual:
            // Transformable values are only tested for equality. The outer comparison flips the
            // result for NotEqual: two different values give false == false, which is true.
            if (attr.type == AttributeType::Transformable)
                return (v == operand) == (n.op == Op::Equal);
            return matching::compareOp(n.op, v, operand, ci);
        case Op::Less:
        case Op::LessOrEqual:
        case Op::Greater:
        case Op::GreaterOrEqual:
            return matching::compareOp(n.op, v, operand, ci);
        case Op::In:
            // Null is never a member of a list, and list items that are null or do not convert are
            // passed over.
            if (v.isNull()) return false;
            for (const auto& item : n.values) {
                auto c = matching::coerce(item, attr.type);
                if (c && !c->isNull() && matching::compare(v, *c) == 0) return true;
            }
            return false;
        case Op::BeginsWith:
        case Op::Contains:
        case Op::EndsWith:
            return v.isString() && n.operand.value.isString() &&
                   matching::textMatch(n.op, *v.getString(), *n.operand.value.getString(),
                                       n.caseInsensitive);
        default:
            return false;
    }
}

// Walks the predicate tree and stops as soon as the answer is known. An And without children holds
// and an Or without children does not; Not needs one child, since it reads the first unchecked.
bool evaluate(const Object& o, const Predicate& p) {
    const Predicate::Node& n = p.node();
    switch (n.op) {
        case Op::True:
            return true;
        case Op::And:
            for (const auto& c : n.children)
                if (!evaluate(o, c)) return false;
            return true;
        case Op::Or:
            for (const auto& c : n.children)
                if (evaluate(o, c)) return true;
            return false;
        case Op::Not:
            return !evaluate(o, n.children.front());
        case Op::Count: {
            // The node's op only says that this is a count; the comparison itself is in cmp. With
            // three related objects, cmp Greater and operand 2, the node matches.
            base::Value count(std::int64_t(o.relatedCount(n.key)));
            auto limit =
                matching::coerce(n.operand.value, AttributeType::Integer64).value_or(base::Value());
            return matching::compareOp(n.cmp, count, limit, false);
        }
        default: {
            const Attribute* attr = keyAttribute(o.entity(), n.key);
            if (!attr) return false;
            for (const auto& v : keyValues(o, n.key))
                if (leafMatches(n, *attr, v)) return true;
            return false;
        }
    }
}

// A missing related object or attribute leaves the value null, so such objects still take part in
// the sort. Text is folded here because the comparison in fetchInMemory has no case option of its
// own.
base::Value sortValue(const Object& o, const SortDescriptor& s) {
    auto dot = s.key.find('.');
    base::Value v;
    if (dot == std::string::npos) {
        v = o.value(s.key);
    } else if (auto r = o.related(s.key.substr(0, dot))) {
        std::string attr = s.key.substr(dot + 1);
        if (r->entity().attribute(attr)) v = r->value(attr);
    }
    if (s.caseInsensitive && v.isString()) v = base::Value(matching::fold(*v.getString()));
    return v;
}

}  // namespace

// Without a store there is no context: the constructor reads the model through the store and needs
// it to be there.
std::shared_ptr<Context> Context::create(std::shared_ptr<Store> store) {
    BASE_DCHECK_MAIN_THREAD();
    if (!store) return nullptr;
    return std::shared_ptr<Context>(new Context(std::move(store)));
}

// The model is read through the member because the parameter has already been moved from, so
// store_ must stay declared before model_.
Context::Context(std::shared_ptr<Store> store)
    : store_(std::move(store)), model_(store_->model()) {}

Context::~Context() {
    // One pass: what nobody else holds goes at once.
    objects_.releaseAll([](Object& o) { o.detached_ = true; });
}

// Looks in memory only and never reads the database; objectWithId() is the variant that does.
ObjectPtr Context::registered(ObjectId id) const {
    const ObjectPtr* o = objects_.find(id);
    return o ? *o : nullptr;
}

// Gives the one instance for an id. An unknown id becomes a fault, an object with identity but no
// values, so building a large result or set costs no read per object.
ObjectPtr Context::materialize(const Entity& entity, ObjectId id) {
    if (auto o = registered(id)) return o;
    auto o = Object::make(*this, entity, id);
    o->fault_ = true;
    objects_.insert(o);
    return o;
}

// A fetched row's values are read only for an object that does not hold its own yet: a loaded
// object keeps its state, so reading them again was wasted.
std::function<bool(ObjectId)> Context::rowValuesNeeded() const {
    return [this](ObjectId id) {
        const std::shared_ptr<Object>* held = objects_.find(id);
        return !held || (*held)->fault_;
    };
}

bool Context::loadValues(Object& object) {
    auto row = store_->sql().row(object.id_);
    // Cleared before the row is checked, so an object whose row has gone stops being a fault too
    // and keeps the values it has.
    object.fault_ = false;
    if (!row || !*row) {
        LOG_WARNING("store object {} {} is gone", object.entity_->name(), object.id_.description());
        return false;
    }
    object.takeRow(std::move((*row)->values), std::move((*row)->toOne));
    return true;
}

std::vector<ObjectId> Context::loadToMany(const Object& object, const Relationship& rel) {
    // An unsaved object has no link rows to read.
    if (object.inserted_) return {};
    auto ids = store_->sql().relatedIds(*object.entity_, object.id_, rel);
    if (!ids) return {};
    std::vector<ObjectId> out;
    out.reserve(ids->size());
    for (const auto& [id, entity] : *ids) {
        // Each related object is registered along with its id, which is why replaceLinks() and
        // deleteRecursive() can find the members of a loaded set with registered() alone.
        materialize(*entity, id);
        out.push_back(id);
    }
    return out;
}

// The object is complete in memory at once, but its row is written only by save(). Null comes back
// for an unknown or abstract entity.
ObjectPtr Context::insert(std::string_view entityName) {
    BASE_DCHECK_MAIN_THREAD();
    const Entity* e = model_->findEntity(entityName);
    if (!e || e->isAbstract()) {
        LOG_ERROR("cannot insert an object of entity {}", entityName);
        return nullptr;
    }
    // The key is taken now rather than at save, so other objects can link to the new one by its
    // final id. Keys are handed out per root entity, and an id therefore pairs the root index with
    // the key.
    ObjectId id{e->rootIndex(), store_->sql().allocatePk(e->rootIndex())};
    auto o = Object::make(*this, *e, id);
    for (std::size_t i = 0; i < e->attributes().size(); ++i) {
        const Attribute& a = e->attributes()[i];
        // Defaults are converted to the attribute's type; one that does not convert leaves null.
        if (!a.defaultValue.isNull())
            o->values()[i] = matching::coerce(a.defaultValue, a.type).value_or(base::Value());
    }
    // Nothing is stored for a new object yet, so its sets count as loaded and empty instead of
    // being queried.
    for (auto& set : o->toMany()) set.loaded = true;
    o->inserted_ = true;
    // Made after the savepoint: a rollback to it drops the object, no state to keep.
    if (savepoint_) o->savepointMark_ = savepoint_->mark;
    objects_.insert(o);
    inserted_.push_back(std::move(o));
    return inserted_.back();
}

// Puts an object on the updated list at most once. Inserted objects are written whole and deleted
// ones are not updated, so neither belongs on it.
void Context::noteUpdated(Object& object) {
    if (object.inserted_ || object.updated_ || object.deleted_) return;
    object.updated_ = true;
    updated_.push_back(object.shared_from_this());
}

// Sets the target's side after the caller has set the source's. For a to-one inverse the target
// must first leave its previous holder. If track T moves from album A to album B, the source is B,
// T's old value is A, and T is removed from A's set before T points at B.
void Context::linkInverse(Object& source, const Relationship& rel, Object& target) {
    if (rel.inverse.empty()) return;
    int inv = target.entity_->relationshipIndex(rel.inverse);
    if (inv < 0) return;
    if (target.entity_->relationships()[std::size_t(inv)].toMany) {
        target.linkAdd(inv, source.id_);
        return;
    }
    // A fault's to-one slots are not filled yet; reading them without loading would miss the
    // previous holder and leave it pointing at the target.
    target.ensureLoaded();
    ObjectId previous = target.toOne()[std::size_t(inv)];
    if (previous.isValid() && previous != source.id_) {
        if (auto p = objectWithId(previous)) {
            int back = p->entity_->relationshipIndex(rel.name);
            if (rel.toMany)
                p->linkRemove(back, target.id_);  // the target moves from its previous owner
            else
                p->linkOne(back, ObjectId{});  // one-to-one: the previous holder lets go
        }
    }
    target.linkOne(inv, source.id_);
}

void Context::unlinkInverse(Object& source, const Relationship& rel, Object& target) {
    if (rel.inverse.empty()) return;
    int inv = target.entity_->relationshipIndex(rel.inverse);
    if (inv < 0) return;
    if (target.entity_->relationships()[std::size_t(inv)].toMany) {
        target.linkRemove(inv, source.id_);
    } else {
        target.ensureLoaded();
        // Cleared only while it still points at the source, so a target that has meanwhile been
        // given to another holder keeps the new one.
        if (target.toOne()[std::size_t(inv)] == source.id_) target.linkOne(inv, ObjectId{});
    }
}

// Changes a to-one link or adds to a to-many one, and returns early when nothing would change, so
// no change is recorded. A null target clears a to-one link and is ignored for a to-many. With
// one-to-one links, giving A the partner T2 in place of T1 first clears T1's side, then sets A to
// T2, then takes T2 from its former holder B and points it at A.
void Context::link(Object& source, int slot, Object* target) {
    const Relationship& rel = source.entity_->relationships()[std::size_t(slot)];
    if (!rel.toMany) {
        source.ensureLoaded();
        ObjectId old = source.toOne()[std::size_t(slot)];
        ObjectId next = target ? target->id_ : ObjectId{};
        if (old == next) return;
        if (old.isValid())
            if (auto previous = objectWithId(old)) unlinkInverse(source, rel, *previous);
        source.linkOne(slot, next);
        if (target) linkInverse(source, rel, *target);
        return;
    }
    if (!target) return;
    const auto& current = source.loadedSet(slot);
    if (std::find(current.begin(), current.end(), target->id_) != current.end()) return;
    source.linkAdd(slot, target->id_);
    linkInverse(source, rel, *target);
}

void Context::unlink(Object& source, int slot, Object& target) {
    const Relationship& rel = source.entity_->relationships()[std::size_t(slot)];
    const auto& current = source.loadedSet(slot);
    if (std::find(current.begin(), current.end(), target.id_) == current.end()) return;
    source.linkRemove(slot, target.id_);
    unlinkInverse(source, rel, target);
}

// Makes the set equal to the targets but touches only the inverses that differ. With {1, 2, 3}
// held and targets 2, 4, 4, the new list is 2, 4; objects 1 and 3 are unlinked and 4 is linked
// once.
void Context::replaceLinks(Object& source, int slot, const std::vector<ObjectPtr>& targets) {
    const Relationship& rel = source.entity_->relationships()[std::size_t(slot)];
    // A copy, because linkReplace changes the set itself while the old members are still needed
    // below.
    const std::vector<ObjectId> current = source.loadedSet(slot);
    std::unordered_set<ObjectId> wanted;
    std::vector<ObjectId> next;
    next.reserve(targets.size());
    for (const auto& t : targets)
        if (wanted.insert(t->id_).second) next.push_back(t->id_);
    std::unordered_set<ObjectId> held(current.begin(), current.end());
    // Objects already deleted stay out of the comparison, as they are out of relatedSet.
    auto live = [&](ObjectId id) {
        auto o = registered(id);
        return o && !o->deleted_;
    };
    // Only membership counts, not order: the same objects in another order leave the source
    // untouched.
    bool same = true;
    for (ObjectId id : current)
        if (!wanted.count(id) && live(id)) same = false;
    for (ObjectId id : next)
        if (!held.count(id)) same = false;
    if (same) return;
    source.linkReplace(slot, next);
    for (ObjectId id : current) {
        if (wanted.count(id)) continue;
        auto o = registered(id);
        if (o && !o->deleted_) unlinkInverse(source, rel, *o);
    }
    for (const auto& t : targets)
        if (!held.count(t->id_)) {
            // Remembered so that a target given twice is linked only once.
            held.insert(t->id_);
            linkInverse(source, rel, *t);
        }
}

// Objects that are null, detached or owned by another context are ignored, since their ids and
// links mean nothing to this one's lists.
void Context::deleteObject(const ObjectPtr& object) {
    BASE_DCHECK_MAIN_THREAD();
    if (!object || object->detached_ || object->owner_ != this) return;
    deleteRecursive(object);
}

void Context::deleteRecursive(const ObjectPtr& object) {
    if (object->deleted_) return;
    // Called before the flag is set, so it sees the object as it was before the deletion.
    object->willChange(*this);
    // Set before the relationships are followed, which ends cascades that run in a circle: if A
    // cascades to B and B back to A, the second visit to A returns at the top.
    object->deleted_ = true;
    deleted_.push_back(object);
    const auto& rels = object->entity_->relationships();
    for (std::size_t i = 0; i < rels.size(); ++i) {
        const Relationship& rel = rels[i];
        // Deny is judged by checkDeny() at save time, and NoAction leaves the other side as it is.
        if (rel.deleteRule == DeleteRule::Deny || rel.deleteRule == DeleteRule::NoAction) continue;
        // Collected first, because the recursion and the unlinking below can alter the set being
        // read.
        std::vector<ObjectPtr> targets;
        if (rel.toMany) {
            for (const ObjectId& id : object->loadedSet(int(i)))
                if (auto t = registered(id)) targets.push_back(t);
        } else if (object->toOne()[i].isValid()) {
            if (auto t = objectWithId(object->toOne()[i])) targets.push_back(t);
        }
        for (const auto& t : targets) {
            if (t->deleted_) continue;
            if (rel.deleteRule == DeleteRule::Cascade) {
                deleteRecursive(t);
                continue;
            }
            // The target outlives the object here, so it only drops its reference: an entry in its
            // set, or its to-one slot if that still names the object.
            int inv = rel.inverse.empty() ? -1 : t->entity_->relationshipIndex(rel.inverse);
            if (inv < 0) continue;
            if (t->entity_->relationships()[std::size_t(inv)].toMany) {
                t->linkRemove(inv, object->id_);
            } else {
                t->ensureLoaded();
                if (t->toOne()[std::size_t(inv)] == object->id_) t->linkOne(inv, ObjectId{});
            }
        }
    }
}

// Memory first, then the database; null when neither knows the id. The entity comes from the row,
// because the id carries only the root entity's index. Unlike materialize(), this registers the
// object with its values already in place.
ObjectPtr Context::objectWithId(ObjectId id) {
    BASE_DCHECK_MAIN_THREAD();
    if (auto o = registered(id)) return o;
    auto row = store_->sql().row(id);
    if (!row || !*row) return nullptr;
    auto o = Object::make(*this, *(*row)->entity, id);
    o->takeRow(std::move((*row)->values), std::move((*row)->toOne));
    objects_.insert(o);
    return o;
}

bool Context::hasChanges() const {
    BASE_DCHECK_MAIN_THREAD();
    return !inserted_.empty() || !updated_.empty() || !deleted_.empty();
}

// A copy of the list, so the caller can delete objects or save while going through it. The two
// methods below do the same.
std::vector<ObjectPtr> Context::insertedObjects() const {
    BASE_DCHECK_MAIN_THREAD();
    return {inserted_.begin(), inserted_.end()};
}

std::vector<ObjectPtr> Context::updatedObjects() const {
    BASE_DCHECK_MAIN_THREAD();
    return {updated_.begin(), updated_.end()};
}

std::vector<ObjectPtr> Context::deletedObjects() const {
    BASE_DCHECK_MAIN_THREAD();
    return {deleted_.begin(), deleted_.end()};
}

// With nothing pending, the store does the filtering, sorting and paging, and the rows are turned
// into the registered instances in the order given.
base::Result<std::vector<ObjectPtr>> Context::fetch(const FetchRequest& request) {
    BASE_DCHECK_MAIN_THREAD();
    const Entity* e = model_->findEntity(request.entity);
    if (!e) return contextError(Store::BadRequest, "no entity " + request.entity);
    if (hasChanges()) return fetchInMemory(request, *e);
    auto rows = BASE_TRY(store_->sql().fetch(request, rowValuesNeeded()));
    std::vector<ObjectPtr> out;
    out.reserve(rows.size());
    for (auto& row : rows) {
        ObjectPtr o = materialize(*row.entity, row.id);
        // Only a fault takes the row's values; a loaded object keeps its own. Without
        // includesPropertyValues a new object stays a fault and is read when first used.
        if (o->fault_ && request.includesPropertyValues) {
            o->takeRow(std::move(row.values), std::move(row.toOne));
            o->fault_ = false;
        }
        out.push_back(std::move(o));
    }
    return out;
}

// With unsaved changes the database alone cannot answer: its rows are checked against the
// objects' current state, unsaved objects join in, and sorting and paging happen here.
base::Result<std::vector<ObjectPtr>> Context::fetchInMemory(const FetchRequest& request,
                                                            const Entity& entity) {
    // Paging must wait until unsaved changes are applied. With a limit of 10 and two of the first
    // ten rows deleted in memory, the database's page would leave only eight objects even if more
    // rows match.
    FetchRequest wide = request;
    wide.sortDescriptors.clear();
    wide.limit = 0;
    wide.offset = 0;
    wide.includesPropertyValues = true;
    // Also checks the predicate's keys and values.
    auto rows = BASE_TRY(store_->sql().fetch(wide, rowValuesNeeded()));
    // The sort keys were taken out of the wide request, so the store has not checked them. A key
    // path must go through a to-one relationship, as a set offers no single value to sort by.
    for (const auto& s : request.sortDescriptors) {
        auto dot = s.key.find('.');
        const Relationship* rel =
            dot == std::string::npos ? nullptr : entity.relationship(s.key.substr(0, dot));
        bool ok = dot == std::string::npos
                      ? entity.attribute(s.key) != nullptr
                      : rel && !rel->toMany &&
                            findAttribute(*rel->destinationEntity, s.key.substr(dot + 1));
        if (!ok)
            return contextError(Store::BadRequest, "cannot sort " + entity.name() + " by " + s.key);
    }
    bool keyPaths = request.predicate.usesKeyPaths();
    auto wanted = [&](const Object& o) {
        if (o.deleted_ || o.detached_) return false;
        if (request.includesSubentities) return o.entity_->isKindOf(entity.name());
        return o.entity_ == &entity;
    };
    std::unordered_set<const Object*> seen;
    std::vector<ObjectPtr> out;
    // Admits each object once, whichever source brings it first. The database's verdict is enough
    // only for an unchanged object and a predicate without key paths; otherwise the predicate is
    // evaluated on the current values.
    auto consider = [&](const ObjectPtr& o, bool matchedInDatabase) {
        if (!seen.insert(o.get()).second || !wanted(*o)) return;
        bool recheck = !matchedInDatabase || o->hasChanges() || keyPaths;
        if (recheck && !evaluate(*o, request.predicate)) return;
        out.push_back(o);
    };
    for (auto& row : rows) {
        ObjectPtr o = materialize(*row.entity, row.id);
        if (o->fault_) {
            o->takeRow(std::move(row.values), std::move(row.toOne));
            o->fault_ = false;
        }
        consider(o, true);
    }
    // Inserted objects have no row yet, and an updated one may match now although its stored row
    // does not. Those already seen are skipped, and deleted ones are refused by wanted().
    for (const auto& o : inserted_) consider(o, false);
    for (const auto& o : updated_) consider(o, false);
    if (keyPaths) {
        // A change to a related object can make an unchanged one match.
        std::vector<ObjectPtr> all;
        // Gathered first, since evaluating a key path can load related objects and so add to the
        // registry while it is being walked.
        objects_.forEach([&](const ObjectPtr& o) {
            if (o->id_.root == entity.rootIndex()) all.push_back(o);
        });
        for (const auto& o : all) consider(o, false);
    }
    const auto& sorts = request.sortDescriptors;
    // The first descriptor that tells two objects apart decides, and the key settles ties, so
    // pages cut from the same state do not overlap.
    std::stable_sort(out.begin(), out.end(), [&](const ObjectPtr& a, const ObjectPtr& b) {
        for (const auto& s : sorts) {
            int c = matching::compare(sortValue(*a, s), sortValue(*b, s));
            if (c) return s.ascending ? c < 0 : c > 0;
        }
        return a->id_.pk < b->id_.pk;
    });
    // The offset is capped at the size. Of five matches, offset 3 with limit 10 leaves two, and
    // offset 8 leaves none. A limit of 0 means no limit.
    if (request.offset)
        out.erase(out.begin(), out.begin() + std::ptrdiff_t(std::min(request.offset, out.size())));
    if (request.limit && out.size() > request.limit) out.resize(request.limit);
    return out;
}

// With changes pending the count is the size of a real fetch, which also registers the objects it
// finds.
base::Result<std::size_t> Context::count(const FetchRequest& request) {
    BASE_DCHECK_MAIN_THREAD();
    if (!model_->findEntity(request.entity))
        return contextError(Store::BadRequest, "no entity " + request.entity);
    if (!hasChanges()) return store_->sql().count(request);
    return BASE_TRY(fetch(request)).size();
}

base::Result<std::vector<ObjectPtr>> Context::fetch(std::string_view templateName,
                                                    const base::Dictionary& variables,
                                                    std::string_view entity) {
    BASE_DCHECK_MAIN_THREAD();
    auto request = model_->fetchRequestFromTemplate(templateName, variables);
    if (!request) {
        LOG_WARNING("fetch template {}: {}", templateName, request.error().description());
        return request.error();
    }
    // The given entity may only narrow the template's: it must be that entity or a kind of it, so
    // that the template's predicate keys still apply.
    if (!entity.empty()) {
        const Entity* narrowed = model_->findEntity(entity);
        if (!narrowed || !narrowed->isKindOf(request->entity))
            return contextError(Store::BadRequest,
                                std::string(entity) + " is not a " + request->entity);
        request->entity = std::string(entity);
    }
    return fetch(*request);
}

// Judged at save rather than at deletion, so an object can be deleted before those it holds, as
// long as they are deleted too by the time of the save. Links to deleted objects do not count as
// held.
base::Status Context::checkDeny() const {
    for (const auto& o : deleted_) {
        const auto& rels = o->entity_->relationships();
        for (std::size_t i = 0; i < rels.size(); ++i) {
            if (rels[i].deleteRule != DeleteRule::Deny) continue;
            bool held = false;
            if (rels[i].toMany) {
                held = !o->relatedSet(rels[i].name).empty();
            } else if (auto r = o->related(rels[i].name)) {
                held = !r->deleted_;
            }
            if (held)
                return contextError(Store::DeleteDenied, o->entity_->name() + "." + rels[i].name +
                                                             " still holds objects; delete denied");
        }
    }
    return {};
}

// Checks denials, writes everything in one store write, then resets the flags and lists and tells
// the observers. If the check or the write fails, it returns before any of that state is touched,
// so the caller can correct and save again or roll back.
base::Status Context::save() {
    BASE_DCHECK_MAIN_THREAD();
    if (!hasChanges()) return {};
    if (auto denied = checkDeny(); !denied) {
        LOG_ERROR("store save refused: {}", denied.error().description());
        return denied;
    }
    SqlStore& sql = store_->sql();
    auto writeLinks = [&](Object& o) {
        const auto& rels = o.entity_->relationships();
        for (std::size_t i = 0; i < rels.size(); ++i) {
            // A many-to-many link is held in the sets of both ends, but only the owning side
            // writes the join rows. Sets that did not change are skipped.
            if (rels[i].joinTable.empty() || !rels[i].ownsJoinRows || !o.toMany()[i].dirty)
                continue;
            std::vector<ObjectId> live;
            for (const ObjectId& id : o.toMany()[i].ids) {
                auto t = registered(id);
                // Only links to objects known to be deleted are dropped; an id that is not
                // registered is kept.
                if (!t || !t->deleted_) live.push_back(id);
            }
            sql.replaceLinks(rels[i], o.id_, live);
        }
    };
    auto writeChanges = [&] {
        // Link rows after every row, in the same order; only objects that own link rows are
        // visited again.
        std::vector<Object*> linked;
        auto ownsLinks = [](const Object& o) {
            for (const auto& rel : o.entity_->relationships())
                if (!rel.joinTable.empty() && rel.ownsJoinRows) return true;
            return false;
        };
        for (const auto& o : inserted_) {
            // An object inserted and deleted between two saves never had a row, so it is neither
            // written here nor deleted below.
            if (o->deleted_) continue;
            sql.insertRow(*o->entity_, o->id_, o->values(), o->toOne());
            if (ownsLinks(*o)) linked.push_back(o.get());
        }
        for (const auto& o : updated_) {
            if (o->deleted_) continue;
            if (o->rowChanged()) sql.updateRow(*o->entity_, o->id_, o->values(), o->toOne());
            if (ownsLinks(*o)) linked.push_back(o.get());
        }
        for (Object* o : linked) writeLinks(*o);
        for (const auto& o : deleted_)
            if (!o->inserted_) sql.deleteRow(o->id_);
    };
    BASE_TRY(sql.write(writeChanges));  // logged by the store; the changes stay

    // Built before the flags are reset, because the filters depend on them: an object inserted and
    // deleted in the same round is reported in no list.
    ChangeSet changes;
    if (!observers_.empty()) {
        changes.inserted.reserve(inserted_.size());
        for (const auto& o : inserted_)
            if (!o->deleted_) changes.inserted.push_back(o);
        for (const auto& o : updated_)
            if (!o->deleted_) changes.updated.push_back(o);
        for (const auto& o : deleted_)
            if (!o->inserted_) changes.deleted.push_back(o);
    }
    for (auto* list : {&inserted_, &updated_}) {
        for (const auto& o : *list) {
            o->inserted_ = false;
            o->updated_ = false;
            // The values just written are now what a rollback returns to, so the older copy is
            // dropped.
            o->saved_.reset();
            for (auto& set : o->toMany()) set.dirty = false;
        }
    }
    for (const auto& o : deleted_) detach(*o);
    inserted_.clear();
    updated_.clear();
    deleted_.clear();
    // Its recorded lengths refer to the lists just emptied, and what was written can no longer be
    // undone from here.
    savepoint_.reset();
    if (changes.inserted.empty() && changes.updated.empty() && changes.deleted.empty()) return {};
    // Comes last, when the lists are already clear, so changes an observer makes belong to the
    // next save.
    observers_.notify(changes);
    return {};
}

// Deletes in SQL without loading objects when nothing is pending, nobody observes and the
// hierarchy has only Nullify and NoAction rules. A single Cascade or Deny rule is enough to take
// the slower way, object by object.
base::Status Context::deleteAll(std::string_view entityName) {
    BASE_DCHECK_MAIN_THREAD();
    const Entity* e = model_->findEntity(entityName);
    if (!e) return contextError(Store::BadRequest, "no entity " + std::string(entityName));
    std::vector<const Relationship*> nullify;
    bool plain = !hasChanges() && observers_.empty();
    for (const Entity* kind : e->hierarchy()) {
        for (const auto& rel : kind->relationships()) {
            if (rel.deleteRule == DeleteRule::Nullify)
                nullify.push_back(&rel);
            else if (rel.deleteRule != DeleteRule::NoAction)
                plain = false;
        }
    }
    if (!plain) {
        // Cascades, denials, pending changes and observers need the objects themselves.
        auto found = BASE_TRY(fetch(FetchRequest(e->name()).identitiesOnly()));
        for (const auto& o : found) deleteObject(o);
        // This also writes whatever changes were pending before the call.
        return save();
    }
    SqlStore& sql = store_->sql();
    std::vector<std::int64_t> keys;
    BASE_TRY(sql.write([&] { keys = sql.deleteAll(*e, nullify); }));
    savepoint_.reset();
    forgetDeleted(*e, keys, nullify);
    return {};
}

// Brings the objects in memory into line with rows the store has just deleted: the deleted ones
// are detached and references to them are cleared.
void Context::forgetDeleted(const Entity& entity, const std::vector<std::int64_t>& keys,
                            const std::vector<const Relationship*>& nullify) {
    if (keys.empty()) return;
    std::unordered_set<std::int64_t> gone(keys.begin(), keys.end());
    int root = entity.rootIndex();
    // Keys are unique only within a root entity, so both parts are compared: deleting key 7 under
    // root 1 leaves object 7 of root 2 alone.
    auto isGone = [&](ObjectId id) { return id.root == root && gone.count(id.pk) > 0; };
    std::vector<Object*> ended;
    // Detaching erases from the registry, so the deleted objects are only noted here and detached
    // after the walk.
    objects_.forEach([&](const ObjectPtr& o) {
        if (isGone(o->id_)) {
            ended.push_back(o.get());
            return;
        }
        for (const Relationship* rel : nullify) {
            const Relationship* inverse = rel->inverseRelationship;
            if (!inverse || !o->entity_->isKindOf(rel->destinationEntity->name())) continue;
            int slot = o->entity_->relationshipIndex(inverse->name);
            if (slot < 0) continue;
            // Edited directly rather than through the link methods: the store has been given these
            // relationships to clear, so the objects must not be marked as changed.
            auto& set = o->toMany()[std::size_t(slot)];
            if (inverse->toMany) {
                std::erase_if(set.ids, isGone);
            } else if (!o->fault_ && isGone(o->toOne()[std::size_t(slot)])) {
                o->toOne()[std::size_t(slot)] = ObjectId{};
            }
        }
    });
    for (Object* o : ended) {
        o->deleted_ = true;
        detach(*o);
    }
}

void Context::detach(Object& object) {
    // Set before the erase, which may release the last reference and destroy the object; callers
    // must not use it afterwards unless they hold their own.
    object.detached_ = true;
    objects_.erase(object.id_);
}

// Returns to the last saved state. New objects are detached, and changed or deleted ones get their
// saved values back and leave the pending state.
void Context::rollback() {
    BASE_DCHECK_MAIN_THREAD();
    savepoint_.reset();
    for (const auto& o : inserted_) detach(*o);
    auto restore = [](Object& o) {
        // A saved copy exists only if there were values to keep. An object both updated and
        // deleted passes here twice; the second time the copy is gone and only the flags and sets
        // are reset again.
        if (o.saved_) o.takeRow(std::move(o.saved_->values), std::move(o.saved_->toOne));
        o.saved_.reset();
        o.updated_ = false;
        o.deleted_ = false;
        // Emptied back to their initial state, so links made since the last save are not carried
        // over.
        for (auto& set : o.toMany()) set = {};
    };
    for (const auto& o : updated_)
        if (!o->inserted_) restore(*o);
    for (const auto& o : deleted_)
        if (!o->inserted_) restore(*o);
    inserted_.clear();
    updated_.clear();
    deleted_.clear();
}

// Goes further than rollback(): unchanged objects are let go as well, and those still held
// elsewhere are marked detached.
void Context::reset() {
    BASE_DCHECK_MAIN_THREAD();
    savepoint_.reset();
    objects_.releaseAll([](Object& o) { o.detached_ = true; });
    inserted_.clear();
    updated_.clear();
    deleted_.clear();
}

// Savepoints do not nest; false means one is already open. The list lengths show later what was
// added, and the fresh mark tells objects recorded for this savepoint from those stamped by an
// earlier one.
bool Context::beginSavepoint() {
    BASE_DCHECK_MAIN_THREAD();
    if (savepoint_) return false;
    savepoint_ = Savepoint{};
    savepoint_->mark = nextSavepointMark_++;
    savepoint_->inserted = inserted_.size();
    savepoint_->updated = updated_.size();
    savepoint_->deleted = deleted_.size();
    return true;
}

void Context::releaseSavepoint() {
    BASE_DCHECK_MAIN_THREAD();
    savepoint_.reset();
}

// Copies an object's state once per savepoint, so it has to be called before the first change;
// later calls see the mark and return.
void Context::recordForSavepoint(Object& o) {
    if (!savepoint_ || o.savepointMark_ == savepoint_->mark) return;
    o.savepointMark_ = savepoint_->mark;
    // A fault has no values to copy, so they are read before the snapshot is taken.
    o.ensureLoaded();
    savepoint_->changed.push_back(
        {o.shared_from_this(),
         o.snapshot(),
         {o.toMany().begin(), o.toMany().end()},
         o.inserted_,
         o.updated_,
         o.deleted_,
         o.saved_ ? std::make_unique<Object::Snapshot>(*o.saved_) : nullptr});
}

void Context::rollbackToSavepoint() {
    BASE_DCHECK_MAIN_THREAD();
    if (!savepoint_) return;
    // Taken out and closed first, so nothing done while restoring is recorded into the savepoint
    // being undone.
    Savepoint sp = std::move(*savepoint_);
    savepoint_.reset();
    // Only ever appended to while a savepoint is open: what lies beyond its lengths came after.
    for (std::size_t i = sp.inserted; i < inserted_.size(); ++i)
        if (inserted_[i]->savepointMark_ == sp.mark) detach(*inserted_[i]);
    // Puts back values, sets and flags together, including the saved copy, so that a later
    // rollback() still reaches the last saved state.
    for (auto& st : sp.changed) {
        Object& o = *st.object;
        o.takeRow(std::move(st.state.values), std::move(st.state.toOne));
        std::move(st.toMany.begin(), st.toMany.end(), o.toMany().begin());
        o.inserted_ = st.inserted;
        o.updated_ = st.updated;
        o.deleted_ = st.deleted;
        o.saved_ = std::move(st.saved);
    }
    // Cuts the lists back to their old lengths. With two inserted objects at the start and five
    // now, the last three were detached above and are dropped here.
    inserted_.resize(sp.inserted);
    updated_.resize(sp.updated);
    deleted_.resize(sp.deleted);
}

// While anyone observes, deleteAll() goes through the objects one by one, since the observers are
// handed the deleted objects themselves.
base::Subscription Context::addChangeObserver(ChangeObserver observer) {
    BASE_DCHECK_MAIN_THREAD();
    return observers_.add(std::move(observer));
}

}  // namespace store
