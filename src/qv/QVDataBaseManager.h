#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Error.h"
#include "platform/base/Value.h"
#include "platform/store/Context.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/Model.h"
#include "platform/store/Store.h"

// A small object-store stack for one database: a model by name, one SQLite file, one context,
// and shortcuts to insert, delete, save and fetch by entity name. Models are declared in code and
// registered under their name (`registerModel`), where the application package would hold a
// compiled model. Main thread.
class QVDataBaseManager {
  public:
    using Objects = std::vector<store::ObjectPtr>;
    using ModelFactory = std::function<store::Model()>;

    // The model made for `name` from now on (for every manager that loads it afterwards).
    static void registerModel(const std::string& name, ModelFactory factory);

    // No name: the store "Documents/database.sqlite" and no model until one is registered as "".
    QVDataBaseManager();
    // "Documents/<name>.sqlite".
    explicit QVDataBaseManager(const std::string& name);
    QVDataBaseManager(std::string path, std::string name);

    const std::string& path() const { return path_; }
    const std::string& name() const { return name_; }

    // Read once, when the store is first opened; set it before any other use.
    bool isReadOnly() const { return isReadOnly_; }
    void setIsReadOnly(bool readOnly) { isReadOnly_ = readOnly; }

    // The model, made on first use; null (logged) when no model has this name.
    std::shared_ptr<store::Model> managedObjectModel();
    // The model when it was made already; never makes it.
    std::shared_ptr<store::Model> model() const { return model_; }
    // The open store, opened on first use with additive migration (read-only when set). A store
    // that cannot be opened is logged and gives null, and `openError` tells why (an empty answer
    // would pass the failure off as an empty store).
    std::shared_ptr<store::Store> persistentStoreCoordinator();
    const std::optional<base::Error>& openError() const { return openError_; }
    // The one context over the store; null when the store is not open.
    std::shared_ptr<store::Context> managedObjectContext();

    // Whether the store file was written with exactly the entity versions of the current model.
    // No file, or not a store: false.
    bool isEntitiesHashesValid();

    // A new, unsaved object of the entity; null when the entity is unknown.
    store::ObjectPtr insertObjectWithName(const std::string& entity);
    // Deletes the object in its own context, then saves this manager's context.
    void removeObject(const store::ObjectPtr& object);
    bool saveObject(const store::ObjectPtr& object);  // saves the object's own context
    bool saveAll();

    // Each fetch gives the objects (empty when none match), or none when the entity is not in
    // the model or the fetch fails.
    // Objects whose property equals the value, ascending by that property.
    std::optional<Objects> objects(const std::string& entity, const std::string& property,
                                   const base::Value& value);
    std::optional<Objects> objectsWithName(const std::string& entity);
    // An empty predicate fetches every object; a limit of 0 or less means none.
    std::optional<Objects> objects(const std::string& entity, const store::Predicate& predicate,
                                   const std::vector<store::SortDescriptor>& sortDescriptors,
                                   int fetchLimit);

  private:
    std::optional<Objects> fetch(const store::FetchRequest& request);

    std::string path_;
    std::string name_;
    bool isReadOnly_ = false;
    bool openTried_ = false;
    std::optional<base::Error> openError_;
    std::shared_ptr<store::Model> model_;
    std::shared_ptr<store::Store> store_;
    std::shared_ptr<store::Context> context_;
};
