/*
 * Opens one database lazily, layer by layer: the context asks for the store, the store asks for
 * the model, and the model comes from a factory registered under the manager's name. Each layer is
 * kept once made, and inserts, fetches and saveAll start from the context, so the first of them
 * opens everything. Failures come back as null, false or no value. Factories are shared by all
 * managers and have to be registered before a manager first needs its model.
 */
#include "qv/QVDataBaseManager.h"

#include <map>

#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/ThreadCheck.h"
#include "qv/QVNSStringAdditions.h"

namespace {

struct Registry {
    std::map<std::string, QVDataBaseManager::ModelFactory> factories;
};

Registry& registry() {
    static base::SharedSlot<Registry> slot;
    return *slot.get();
}

std::string storePath(const std::string& name) {
    // An empty name gives "database.sqlite", yet the manager's name stays empty and its model is
    // looked up under "".
    return QVNSStringAdditions::addDocumentsPath((name.empty() ? "database" : name) + ".sqlite");
}

}  // namespace

void QVDataBaseManager::registerModel(const std::string& name, ModelFactory factory) {
    BASE_DCHECK_MAIN_THREAD();
    // A second registration under a name replaces the first; managers that already made their
    // model keep it.
    registry().factories[name] = std::move(factory);
}

QVDataBaseManager::QVDataBaseManager() : QVDataBaseManager(std::string()) {}

QVDataBaseManager::QVDataBaseManager(const std::string& name)
    : QVDataBaseManager(storePath(name), name) {}

QVDataBaseManager::QVDataBaseManager(std::string path, std::string name)
    : path_(std::move(path)), name_(std::move(name)) {}

std::shared_ptr<store::Model> QVDataBaseManager::managedObjectModel() {
    BASE_DCHECK_MAIN_THREAD();
    if (model_) return model_;
    auto& factories = registry().factories;
    auto it = factories.find(name_);
    // Failures are not remembered here, so a model registered later is found on the next call.
    if (it == factories.end()) {
        LOG_ERROR("no data model named \"{}\"", name_);
        return nullptr;
    }
    auto model = std::make_shared<store::Model>(it->second());
    if (auto valid = model->validate(); !valid) {
        LOG_ERROR("data model \"{}\" is not valid: {}", name_, valid.error().description());
        return nullptr;
    }
    model_ = std::move(model);
    return model_;
}

std::shared_ptr<store::Store> QVDataBaseManager::persistentStoreCoordinator() {
    BASE_DCHECK_MAIN_THREAD();
    // One attempt per manager: after a failed open this answers null at once and openError_ keeps
    // the reason.
    if (store_ || openTried_) return store_;
    auto model = managedObjectModel();
    if (!model) return nullptr;
    // Set only once a model exists, so a missing model does not use up the single attempt.
    openTried_ = true;
    auto opened =
        isReadOnly_ ? store::Store::openReadOnly(model, path_) : store::Store::open(model, path_);
    if (!opened) {
        LOG_ERROR("cannot open the store {}: {}", path_, opened.error().description());
        openError_ = opened.error();
        return nullptr;
    }
    store_ = *opened;
    return store_;
}

std::shared_ptr<store::Context> QVDataBaseManager::managedObjectContext() {
    BASE_DCHECK_MAIN_THREAD();
    if (context_) return context_;
    // context_ stays null while the store is missing, so the next call asks again.
    if (auto store = persistentStoreCoordinator()) context_ = store::Context::create(store);
    return context_;
}

bool QVDataBaseManager::isEntitiesHashesValid() {
    BASE_DCHECK_MAIN_THREAD();
    // Read straight from the file at path_, without opening the store through this manager.
    auto stored = store::Store::storedVersionHashes(path_);
    if (!stored) return false;
    auto model = managedObjectModel();
    if (!model) return false;
    // A copy from which each matching entity is struck off. With A and B stored but only A in the
    // model, B is left over and the answer is false.
    std::map<std::string, std::string> remaining = *stored;
    for (const auto& [entity, hash] : model->versionHashes()) {
        auto it = remaining.find(entity);
        if (it == remaining.end() || it->second != hash) return false;
        remaining.erase(it);
    }
    // A store that knows an entity the model lacks does not match either.
    return remaining.empty();
}

store::ObjectPtr QVDataBaseManager::insertObjectWithName(const std::string& entity) {
    auto context = managedObjectContext();
    return context ? context->insert(entity) : nullptr;
}

void QVDataBaseManager::removeObject(const store::ObjectPtr& object) {
    if (!object) return;
    // The object may belong to another context than this manager's; then the save below does not
    // write its deletion.
    if (auto own = object->context()) own->deleteObject(object);
    // A failed save is logged there; the deletion stays pending for the next save.
    (void)saveAll();
}

bool QVDataBaseManager::saveObject(const store::ObjectPtr& object) {
    if (!object) return false;
    // An object without a context has nowhere to be saved, which counts as failure.
    auto own = object->context();
    if (!own) return false;
    auto saved = own->save();
    if (!saved) LOG_ERROR("cannot save {}: {}", path_, saved.error().description());
    return bool(saved);
}

bool QVDataBaseManager::saveAll() {
    auto context = managedObjectContext();
    if (!context) return false;
    auto saved = context->save();
    if (!saved) LOG_ERROR("cannot save {}: {}", path_, saved.error().description());
    return bool(saved);
}

std::optional<QVDataBaseManager::Objects> QVDataBaseManager::fetch(
    const store::FetchRequest& request) {
    auto context = managedObjectContext();
    // An unknown entity is answered before the fetch and without a log entry, unlike a fetch that
    // fails.
    if (!context || !context->model().findEntity(request.entity)) return std::nullopt;
    auto fetched = context->fetch(request);
    if (!fetched) {
        LOG_ERROR("fetch of {} failed: {}", request.entity, fetched.error().description());
        return std::nullopt;
    }
    return *fetched;
}

std::optional<QVDataBaseManager::Objects> QVDataBaseManager::objects(const std::string& entity,
                                                                     const std::string& property,
                                                                     const base::Value& value) {
    store::FetchRequest request(entity);
    request.where(store::Predicate::eq(property, value)).sortedBy(property);
    return fetch(request);
}

std::optional<QVDataBaseManager::Objects> QVDataBaseManager::objectsWithName(
    const std::string& entity) {
    return fetch(store::FetchRequest(entity));
}

std::optional<QVDataBaseManager::Objects> QVDataBaseManager::objects(
    const std::string& entity, const store::Predicate& predicate,
    const std::vector<store::SortDescriptor>& sortDescriptors, int fetchLimit) {
    store::FetchRequest request(entity);
    request.predicate = predicate;
    request.sortDescriptors = sortDescriptors;
    // Only a positive limit is set; casting a negative one to std::size_t would give a huge
    // number.
    if (fetchLimit > 0) request.limit = std::size_t(fetchLimit);
    return fetch(request);
}
