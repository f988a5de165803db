#include "platform/store/ObjectMapper.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "platform/base/Log.h"
#include "platform/base/ThreadCheck.h"
#include "platform/store/Context.h"
#include "platform/store/Matching.h"

namespace store {

namespace {

base::Error mapperError(std::string message) {
    return base::Error::withDescription("store.mapper", 1, std::move(message));
}

const std::vector<ObjectPtr>& noObjects() {
    static const std::vector<ObjectPtr> none;
    return none;
}

// One mapping pass: objects found or made in it are remembered by identity, so the same record
// met twice in one reply is one object.
class MappingRun {
  public:
    explicit MappingRun(Context& context) : context_(context) {}

    base::Result<std::vector<ObjectPtr>> mapValue(const EntityMapping& mapping,
                                                  const base::Value& json, const Object* parent) {
        std::vector<ObjectPtr> out;
        if (const auto* list = json.getArray()) {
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

    base::Result<ObjectPtr> mapObject(const EntityMapping& mapping, const base::Value& json,
                                      const Object* parent, ObjectPtr target = nullptr) {
        if (!json.isDictionary()) return ObjectPtr();
        const Entity* entity = context_.model().findEntity(mapping.entity());
        if (!entity) return mapperError("no entity " + mapping.entity());
        ObjectPtr object = target ? target : BASE_TRY(findOrInsert(mapping, *entity, json, parent));
        mapped_[entity->name()].push_back(object);
        setParentValues(mapping, *object, parent);
        setAttributes(mapping, *object, json);
        BASE_TRY(mapNested(mapping, *object, json));
        BASE_TRY(connect(mapping, *object));
        return object;
    }

    // The JSON value that feeds an attribute, coerced to its type; none when absent.
    std::optional<base::Value> sourceValue(const EntityMapping& mapping, const Entity& entity,
                                           const std::string& attribute, const base::Value& json,
                                           const Object* parent) {
        const Attribute* attr = entity.attribute(attribute);
        if (!attr) return std::nullopt;
        for (const auto& p : mapping.parentEntries()) {
            if (p.attribute != attribute || !parent) continue;
            base::Value v = parent->value(p.parentAttribute);
            return v.isNull() ? std::nullopt : matching::coerce(v, attr->type);
        }
        for (const auto& a : mapping.attributes()) {
            if (a.attribute != attribute) continue;
            base::Value storage;
            const base::Value* v = valueAtKeyPath(json, a.keyPath, storage);
            if (!v || v->isNull()) return std::nullopt;
            return matching::coerce(*v, attr->type);
        }
        return std::nullopt;
    }

    // Identity lookups go through an index of the entity's objects, read once per pass.
    base::Result<ObjectPtr> findOrInsert(const EntityMapping& mapping, const Entity& entity,
                                         const base::Value& json, const Object* parent) {
        const auto& ids = mapping.identification();
        std::string key;
        for (const auto& attribute : ids) {
            auto v = sourceValue(mapping, entity, attribute, json, parent);
            if (!v) {
                key.clear();
                break;
            }
            key += v->description();
            key += '\x1f';
        }
        if (ids.empty() || key.empty()) return insert(entity);
        Index* index = BASE_TRY(identityIndex(entity, ids));
        if (auto found = index->find(key); found != index->end()) return found->second;
        ObjectPtr object = BASE_TRY(insert(entity));
        index->emplace(std::move(key), object);
        return object;
    }

    base::Result<ObjectPtr> insert(const Entity& entity) {
        ObjectPtr object = context_.insert(entity.name());
        if (!object) return mapperError("cannot insert " + entity.name());
        return object;
    }

    using Index = std::unordered_map<std::string, ObjectPtr>;

    base::Result<Index*> identityIndex(const Entity& entity, const std::vector<std::string>& ids) {
        std::string name = entity.name();
        for (const auto& id : ids) name += '\x1e' + id;
        if (auto found = indexes_.find(name); found != indexes_.end()) return &found->second;
        auto all = BASE_TRY(context_.fetch(FetchRequest(entity.name())));
        Index index;
        for (const auto& o : all) {
            std::string key;
            for (const auto& id : ids) {
                base::Value v = o->value(id);
                if (v.isNull()) {
                    key.clear();
                    break;
                }
                key += v.description();
                key += '\x1f';
            }
            if (!key.empty()) index.emplace(std::move(key), o);
        }
        return &indexes_.emplace(std::move(name), std::move(index)).first->second;
    }

    static void put(Object& object, const std::string& attribute, base::Value value) {
        auto status = object.set(attribute, std::move(value));
        if (!status.ok())
            LOG_WARNING("mapping {}.{}: {}", object.entity().name(), attribute,
                        status.error().description());
    }

    static void setParentValues(const EntityMapping& mapping, Object& object,
                                const Object* parent) {
        if (!parent) return;
        for (const auto& p : mapping.parentEntries()) {
            base::Value v = parent->value(p.parentAttribute);
            if (!v.isNull()) put(object, p.attribute, std::move(v));
        }
    }

    // A key the JSON object does not hold leaves its attribute as it was.
    static void setAttributes(const EntityMapping& mapping, Object& object,
                              const base::Value& json) {
        for (const auto& a : mapping.attributes()) {
            base::Value storage;
            const base::Value* v = valueAtKeyPath(json, a.keyPath, storage);
            if (v) put(object, a.attribute, *v);
        }
    }

    base::Status mapNested(const EntityMapping& mapping, Object& object, const base::Value& json) {
        for (const auto& n : mapping.nestedEntries()) {
            base::Value storage;
            const base::Value* v = valueAtKeyPath(json, n.keyPath, storage);
            if (!v) continue;
            const Relationship* rel = object.entity().relationship(n.relationship);
            if (!rel) return mapperError(object.entity().name() + " has no " + n.relationship);
            auto mapped = BASE_TRY(mapValue(*n.mapping, *v, &object));
            if (!rel->toMany) {
                BASE_TRY(object.setRelated(n.relationship, mapped.empty() ? nullptr : mapped[0]));
                continue;
            }
            std::vector<ObjectPtr> before;
            if (n.deleteDropped) before = object.relatedSet(n.relationship);
            BASE_TRY(object.setRelatedSet(n.relationship, mapped));
            for (const auto& old : before)
                if (std::find(mapped.begin(), mapped.end(), old) == mapped.end())
                    context_.deleteObject(old);
        }
        return {};
    }

    base::Status connect(const EntityMapping& mapping, Object& object) {
        for (const auto& c : mapping.connections()) {
            const Relationship* rel = object.entity().relationship(c.relationship);
            if (!rel) return mapperError(object.entity().name() + " has no " + c.relationship);
            base::Value source = object.value(c.sourceAttribute);
            if (source.isNull()) continue;
            auto targets = BASE_TRY(connectionTargets(*rel, c.destinationAttribute, source));
            if (rel->toMany)
                BASE_TRY(object.setRelatedSet(c.relationship, std::move(targets)));
            else
                BASE_TRY(object.setRelated(c.relationship, targets.empty() ? nullptr : targets[0]));
        }
        return {};
    }

    // The destination objects in the order of the source's values.
    base::Result<std::vector<ObjectPtr>> connectionTargets(const Relationship& rel,
                                                           const std::string& attribute,
                                                           const base::Value& source) {
        const Entity* destination = context_.model().findEntity(rel.destination);
        const Attribute* attr = destination ? destination->attribute(attribute) : nullptr;
        if (!attr) return mapperError(rel.destination + " has no " + attribute);
        std::vector<base::Value> wanted;
        const base::Array* list = source.getArray();
        for (const auto& v : list ? *list : base::Array{source})
            if (auto coerced = matching::coerce(v, attr->type); coerced && !coerced->isNull())
                wanted.push_back(std::move(*coerced));
        if (wanted.empty()) return std::vector<ObjectPtr>{};
        // Connections go to identifying attributes: when this pass mapped an object for every
        // wanted value, the store has no other.
        std::vector<ObjectPtr> found = mappedWith(rel.destination, attribute, wanted);
        if (found.empty())
            found = BASE_TRY(context_.fetch(
                FetchRequest(rel.destination).where(Predicate::in(attribute, wanted))));
        std::vector<ObjectPtr> ordered;
        std::unordered_set<const Object*> taken;
        for (const auto& want : wanted)
            for (const auto& o : found)
                if (!taken.count(o.get()) && o->value(attribute) == want) {
                    taken.insert(o.get());
                    ordered.push_back(o);
                }
        return ordered;
    }

    // The objects of this pass whose attribute holds one of the values; none unless every value
    // was found.
    std::vector<ObjectPtr> mappedWith(const std::string& entity, const std::string& attribute,
                                      const std::vector<base::Value>& values) {
        auto list = mapped_.find(entity);
        if (list == mapped_.end()) return {};
        std::vector<ObjectPtr> out;
        std::unordered_set<const Object*> taken;
        for (const auto& want : values) {
            bool hit = false;
            for (const auto& o : list->second) {
                if (o->value(attribute) != want) continue;
                hit = true;
                if (taken.insert(o.get()).second) out.push_back(o);
            }
            if (!hit) return {};
        }
        return out;
    }

    Context& context_;
    std::unordered_map<std::string, Index> indexes_;
    // Objects mapped in this pass, by entity: connections look here first.
    std::unordered_map<std::string, std::vector<ObjectPtr>> mapped_;
};

}  // namespace

const std::vector<ObjectPtr>& MappingResult::at(const std::string& keyPath) const {
    auto found = objects.find(keyPath);
    return found == objects.end() ? noObjects() : found->second;
}

ObjectPtr MappingResult::first(const std::string& keyPath) const {
    const auto& list = at(keyPath);
    return list.empty() ? nullptr : list.front();
}

ObjectMapper::ObjectMapper(std::shared_ptr<Context> context) : context_(std::move(context)) {}

void ObjectMapper::addResponseDescriptor(ResponseDescriptor descriptor) {
    descriptors_.push_back(std::move(descriptor));
}

base::Result<std::vector<ObjectPtr>> ObjectMapper::map(const EntityMapping& mapping,
                                                       const base::Value& json) {
    BASE_DCHECK_MAIN_THREAD();
    MappingRun run(*context_);
    return run.mapValue(mapping, json, nullptr);
}

base::Status ObjectMapper::mapInto(const ObjectPtr& target, const EntityMapping& mapping,
                                   const base::Value& json) {
    BASE_DCHECK_MAIN_THREAD();
    if (!target || !target->isKindOf(mapping.entity()))
        return mapperError("the target is not a " + mapping.entity());
    MappingRun run(*context_);
    BASE_TRY(run.mapObject(mapping, json, nullptr, target));
    return {};
}

base::Result<MappingResult> ObjectMapper::mapResponse(Method method, std::string_view url,
                                                      int status, const base::Value& json) {
    BASE_DCHECK_MAIN_THREAD();
    MappingRun run(*context_);
    MappingResult result;
    bool matched = false;
    for (const auto& d : descriptors_) {
        if (!d.matches(method, url, status)) continue;
        matched = true;
        auto& slot = result.objects[d.keyPath];
        if (!d.mapping) continue;
        base::Value storage;
        const base::Value* v = valueAtKeyPath(json, d.keyPath, storage);
        if (!v) continue;
        auto mapped = BASE_TRY(run.mapValue(*d.mapping, *v, nullptr));
        slot.insert(slot.end(), mapped.begin(), mapped.end());
    }
    if (!matched) return mapperError("no response descriptor for " + std::string(url));
    return result;
}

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
