/*
 * Gives the entity classes their create, fetch and delete operations, all run against the one
 * context of the shared WorkoutDatabase. The context is looked up again on each call rather than
 * kept, so a replaced one is picked up at once. Fetch errors are turned into empty answers, so
 * callers cannot tell a failure from no match.
 */
#include "app/core/CrManagedObject.h"

#include "app/core/WorkoutDatabase.h"
#include "platform/store/Context.h"
#include "platform/store/Store.h"

std::shared_ptr<store::Context> CrManagedObject::context() {
    return WorkoutDatabase::shared()->managedObjectContext();
}

store::ObjectPtr CrManagedObject::createObject(std::string_view entityName) {
    auto c = context();
    return c ? c->insert(entityName) : nullptr;
}

std::vector<store::ObjectPtr> CrManagedObject::allObjects(std::string_view entityName) {
    auto c = context();
    if (!c) return {};
    auto result = c->fetch(store::FetchRequest(std::string(entityName)));
    return result ? result.value() : std::vector<store::ObjectPtr>();
}

bool CrManagedObject::hasObjects(std::string_view entityName) {
    auto c = context();
    if (!c) return false;
    // One identity is enough to answer, so no more than that is requested. A failed fetch also
    // gives false, so false alone does not prove the entity is empty.
    auto result =
        c->fetch(store::FetchRequest(std::string(entityName)).limitTo(1).identitiesOnly());
    return result && !result.value().empty();
}

const store::Entity* CrManagedObject::entity(std::string_view entityName) {
    auto c = context();
    return c ? c->model().findEntity(entityName) : nullptr;
}

void CrManagedObject::deleteObject(const store::EntityObject& object) {
    auto c = context();
    const auto& o = object.object();
    // Wrappers may outlive their object, so an empty, invalid or already deleted one is ignored.
    // An object of another context is ignored too, since this context does not manage it.
    if (!c || !o || !o->isValid() || o->isDeleted() || o->context() != c) return;
    c->deleteObject(o);
}

bool CrManagedObject::clearAll(std::string_view entityName) {
    auto c = context();
    if (!c) return false;
    // A failed save is logged by the store; only objects that could not be found count.
    auto cleared = c->deleteAll(entityName);
    return cleared.ok() || cleared.error().code() != store::Store::BadRequest;
}

std::vector<store::ObjectPtr> CrManagedObject::fromTemplate(std::string_view templateName,
                                                            const base::Dictionary& variables,
                                                            std::string_view entityName) {
    auto c = context();
    if (!c) return {};
    auto result = c->fetch(templateName, variables, entityName);
    return result ? result.value() : std::vector<store::ObjectPtr>();
}

store::ObjectPtr CrManagedObject::lastFromTemplate(std::string_view templateName,
                                                   const base::Dictionary& variables,
                                                   std::string_view entityName) {
    auto all = fromTemplate(templateName, variables, entityName);
    // No sort order is requested here, so with several matches the one returned depends on the
    // order the fetch yields.
    return all.empty() ? nullptr : all.back();
}
