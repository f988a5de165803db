#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Value.h"
#include "platform/store/EntityObject.h"

namespace store {
class Context;
class Entity;
}  // namespace store

// Base of every entity class of the workout database: class operations over the entity named
// after the class, in the application delegate's context. Every operation is a no-op or an empty
// answer when there is no context.
class CrManagedObject : public store::EntityObject {
  public:
    using EntityObject::EntityObject;

    static std::shared_ptr<store::Context> context();
    static store::ObjectPtr createObject(std::string_view entityName);
    static std::vector<store::ObjectPtr> allObjects(std::string_view entityName);
    // Whether the store holds an object of the entity; reads one identity at most.
    static bool hasObjects(std::string_view entityName);
    static const store::Entity* entity(std::string_view entityName);
    // Deletes the object when it is there; saves nothing.
    static void deleteObject(const store::EntityObject& object);
    // Deletes every object of the entity and saves (`Context::deleteAll`); YES unless the
    // objects could not be found.
    static bool clearAll(std::string_view entityName);
    // The last result of a model template narrowed to an entity; null when none.
    static store::ObjectPtr lastFromTemplate(std::string_view templateName,
                                             const base::Dictionary& variables,
                                             std::string_view entityName);
    static std::vector<store::ObjectPtr> fromTemplate(std::string_view templateName,
                                                      const base::Dictionary& variables,
                                                      std::string_view entityName);
};

// The class operations typed for one entity class T (T::kEntityName), on top of its base class.
template <class T, class Base = CrManagedObject>
class CrEntity : public Base {
  public:
    using Base::Base;

    static T createObject() { return T(CrManagedObject::createObject(T::kEntityName)); }
    static std::vector<T> allObjects() {
        return store::EntityObject::wrap<T>(CrManagedObject::allObjects(T::kEntityName));
    }
    static const store::Entity* entity() { return CrManagedObject::entity(T::kEntityName); }
    static bool clearAllObjects() { return CrManagedObject::clearAll(T::kEntityName); }
};
