#include "platform/store/Object.h"

#include <algorithm>

#include "platform/base/Log.h"
#include "platform/base/ThreadCheck.h"
#include "platform/store/Context.h"
#include "platform/store/Matching.h"
#include "platform/store/Store.h"

namespace store {

namespace {

base::Error objectError(const std::string& text) {
    return base::Error::withDescription(Store::kErrorDomain, Store::BadRequest, text);
}

// The slot of the named relationship when it is of the asked kind, else -1.
int relationshipSlot(const Entity& entity, std::string_view name, bool toMany) {
    int i = entity.relationshipIndex(name);
    if (i < 0 || entity.relationships()[std::size_t(i)].toMany != toMany) return -1;
    return i;
}

std::string noRelationship(const Entity& entity, std::string_view name, bool toMany) {
    return entity.name() + " has no " + (toMany ? "to-many" : "to-one") + " relationship " +
           std::string(name);
}

}  // namespace

Object::Object(std::weak_ptr<Context> context, const Entity& entity, ObjectId id)
    : context_(std::move(context)), owner_(context_.lock().get()), entity_(&entity), id_(id) {
    std::size_t nRels = entity.relationships().size();
    values_.resize(entity.attributes().size());
    toOne_.resize(nRels);
    toMany_.resize(nRels);
}

void Object::ensureLoaded() const {
    if (!fault_ || detached_) return;
    if (auto ctx = context_.lock()) ctx->loadValues(const_cast<Object&>(*this));
    fault_ = false;
}

base::Status Object::checkWritable(std::shared_ptr<Context>& context) const {
    context = context_.lock();
    if (!context || detached_) return objectError("object " + id_.description() + " is not valid");
    if (deleted_) return objectError("object " + id_.description() + " is deleted");
    return {};
}

void Object::willChange(Context& context) {
    context.recordForSavepoint(*this);
    if (inserted_ || saved_) return;
    ensureLoaded();
    saved_ = std::make_unique<Snapshot>(Snapshot{values_, toOne_});
}

base::Value Object::value(std::string_view attribute) const {
    BASE_DCHECK_MAIN_THREAD();
    int i = entity_->attributeIndex(attribute);
    if (i < 0) {
        LOG_WARNING("{} has no attribute {}", entity_->name(), attribute);
        return {};
    }
    ensureLoaded();
    return values_[std::size_t(i)];
}

base::Status Object::set(std::string_view attribute, base::Value value) {
    BASE_DCHECK_MAIN_THREAD();
    int i = entity_->attributeIndex(attribute);
    if (i < 0) {
        std::shared_ptr<Context> ctx;
        BASE_TRY(checkWritable(ctx));
        return objectError(entity_->name() + " has no attribute " + std::string(attribute));
    }
    return setValueAt(std::size_t(i), value);
}

const base::Value& Object::valueAt(std::size_t slot) const {
    BASE_DCHECK_MAIN_THREAD();
    ensureLoaded();
    return values_[slot];
}

base::Status Object::setValueAt(std::size_t slot, const base::Value& value) {
    BASE_DCHECK_MAIN_THREAD();
    Context* ctx = liveContext();
    if (!ctx || deleted_) {
        std::shared_ptr<Context> held;
        BASE_TRY(checkWritable(held));  // gives the reason
        return objectError("object " + id_.description() + " is not valid");
    }
    const Attribute& attr = entity_->attributes()[slot];
    auto coerced = matching::coerce(value, attr.type);
    if (!coerced) {
        LOG_WARNING("{}.{}: {} does not fit {}", entity_->name(), attr.name, value.description(),
                    attributeTypeName(attr.type));
        return objectError("value does not fit " + entity_->name() + "." + attr.name);
    }
    ensureLoaded();
    auto& current = values_[slot];
    if (current.type() == coerced->type() && current == *coerced) return {};
    willChange(*ctx);
    current = std::move(*coerced);
    ctx->noteUpdated(*this);
    return {};
}

std::int64_t Object::intValue(std::string_view a, std::int64_t fallback) const {
    return value(a).intValue(fallback);
}
double Object::doubleValue(std::string_view a, double fallback) const {
    return value(a).doubleValue(fallback);
}
bool Object::boolValue(std::string_view a, bool fallback) const {
    return value(a).boolValue(fallback);
}
std::string Object::stringValue(std::string_view a, std::string fallback) const {
    return value(a).stringValue(std::move(fallback));
}
std::optional<base::Time> Object::dateValue(std::string_view a) const {
    return value(a).getDate();
}
base::Data Object::dataValue(std::string_view a) const {
    base::Value v = value(a);
    const base::Data* d = v.getData();
    return d ? *d : base::Data();
}

const std::vector<ObjectId>& Object::loadedSet(int slot) const {
    auto& set = toMany_[std::size_t(slot)];
    if (!set.loaded) {
        set.loaded = true;
        if (auto ctx = context_.lock(); ctx && !detached_)
            set.ids = ctx->loadToMany(*this, entity_->relationships()[std::size_t(slot)]);
    }
    return set.ids;
}

ObjectPtr Object::related(std::string_view relationship) const {
    BASE_DCHECK_MAIN_THREAD();
    int i = relationshipSlot(*entity_, relationship, false);
    if (i < 0) {
        LOG_WARNING("{}", noRelationship(*entity_, relationship, false));
        return nullptr;
    }
    ensureLoaded();
    ObjectId target = toOne_[std::size_t(i)];
    auto ctx = context_.lock();
    if (!target.isValid() || !ctx || detached_) return nullptr;
    return ctx->objectWithId(target);
}

std::vector<ObjectPtr> Object::relatedSet(std::string_view relationship) const {
    BASE_DCHECK_MAIN_THREAD();
    int i = relationshipSlot(*entity_, relationship, true);
    if (i < 0) {
        LOG_WARNING("{}", noRelationship(*entity_, relationship, true));
        return {};
    }
    auto ctx = context_.lock();
    if (!ctx || detached_) return {};
    std::vector<ObjectPtr> out;
    for (const ObjectId& id : loadedSet(i)) {
        ObjectPtr o = ctx->registered(id);
        if (o && !o->deleted_) out.push_back(std::move(o));
    }
    return out;
}

std::size_t Object::relatedCount(std::string_view relationship) const {
    const Relationship* rel = entity_->relationship(relationship);
    if (rel && !rel->toMany) return related(relationship) ? 1 : 0;
    return relatedSet(relationship).size();
}

base::Status Object::setRelated(std::string_view relationship, ObjectPtr object) {
    BASE_DCHECK_MAIN_THREAD();
    std::shared_ptr<Context> ctx;
    BASE_TRY(checkWritable(ctx));
    int i = relationshipSlot(*entity_, relationship, false);
    if (i < 0) return objectError(noRelationship(*entity_, relationship, false));
    if (object) BASE_TRY(object->checkRelatable(ctx, entity_->relationships()[std::size_t(i)]));
    ctx->link(*this, i, object.get());
    return {};
}

base::Status Object::addRelated(std::string_view relationship, ObjectPtr object) {
    BASE_DCHECK_MAIN_THREAD();
    std::shared_ptr<Context> ctx;
    BASE_TRY(checkWritable(ctx));
    int i = relationshipSlot(*entity_, relationship, true);
    if (i < 0) return objectError(noRelationship(*entity_, relationship, true));
    if (!object) return objectError("no object to add");
    BASE_TRY(object->checkRelatable(ctx, entity_->relationships()[std::size_t(i)]));
    ctx->link(*this, i, object.get());
    return {};
}

base::Status Object::removeRelated(std::string_view relationship, ObjectPtr object) {
    BASE_DCHECK_MAIN_THREAD();
    std::shared_ptr<Context> ctx;
    BASE_TRY(checkWritable(ctx));
    int i = relationshipSlot(*entity_, relationship, true);
    if (i < 0) return objectError(noRelationship(*entity_, relationship, true));
    if (!object) return {};
    ctx->unlink(*this, i, *object);
    return {};
}

// This object as the target of `rel` from an object of `context`.
base::Status Object::checkRelatable(const std::shared_ptr<Context>& context,
                                    const Relationship& rel) const {
    std::shared_ptr<Context> own;
    BASE_TRY(checkWritable(own));
    if (own != context) return objectError("related object is in another context");
    if (!isKindOf(rel.destination))
        return objectError(entity_->name() + " is not a " + rel.destination);
    return {};
}

base::Status Object::setRelatedSet(std::string_view relationship, std::vector<ObjectPtr> objects) {
    BASE_DCHECK_MAIN_THREAD();
    std::shared_ptr<Context> ctx;
    BASE_TRY(checkWritable(ctx));
    int i = relationshipSlot(*entity_, relationship, true);
    if (i < 0) return objectError(noRelationship(*entity_, relationship, true));
    const Relationship& rel = entity_->relationships()[std::size_t(i)];
    for (const auto& o : objects) {
        if (!o) return objectError("no object to add");
        BASE_TRY(o->checkRelatable(ctx, rel));
    }
    ctx->replaceLinks(*this, i, objects);
    return {};
}

void Object::linkOne(int slot, ObjectId target) {
    ensureLoaded();
    if (toOne_[std::size_t(slot)] == target) return;
    auto ctx = context_.lock();
    if (!ctx) return;
    willChange(*ctx);
    toOne_[std::size_t(slot)] = target;
    ctx->noteUpdated(*this);
}

void Object::linkAdd(int slot, ObjectId target) {
    loadedSet(slot);
    auto& set = toMany_[std::size_t(slot)];
    if (std::find(set.ids.begin(), set.ids.end(), target) != set.ids.end()) return;
    auto ctx = context_.lock();
    if (!ctx) return;
    willChange(*ctx);
    set.ids.push_back(target);
    set.dirty = true;
    ctx->noteUpdated(*this);
}

void Object::linkRemove(int slot, ObjectId target) {
    loadedSet(slot);
    auto& set = toMany_[std::size_t(slot)];
    auto it = std::find(set.ids.begin(), set.ids.end(), target);
    if (it == set.ids.end()) return;
    auto ctx = context_.lock();
    if (!ctx) return;
    willChange(*ctx);
    set.ids.erase(it);
    set.dirty = true;
    ctx->noteUpdated(*this);
}

void Object::linkReplace(int slot, std::vector<ObjectId> targets) {
    auto ctx = context_.lock();
    if (!ctx) return;
    willChange(*ctx);
    auto& set = toMany_[std::size_t(slot)];
    set.ids = std::move(targets);
    set.dirty = true;
    ctx->noteUpdated(*this);
}

std::string Object::description() const {
    std::string out = "<" + entity_->name() + " " + id_.description();
    if (!fault_)
        for (std::size_t i = 0; i < values_.size(); ++i)
            out += " " + entity_->attributes()[i].name + "=" + values_[i].description();
    return out + ">";
}

}  // namespace store
