#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Error.h"
#include "platform/base/ObserverList.h"
#include "platform/base/Subscription.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/IdentityMap.h"
#include "platform/store/Object.h"
#include "platform/store/ObjectArena.h"
#include "platform/store/Store.h"

namespace store {

// What one save wrote.
struct ChangeSet {
    std::vector<ObjectPtr> inserted;
    std::vector<ObjectPtr> updated;
    std::vector<ObjectPtr> deleted;
};

// The main-thread unit of work over a store: one Object per row (identity map), changes kept in
// memory until `save` writes them in one transaction. Fetches see unsaved changes.
class Context : public std::enable_shared_from_this<Context> {
  public:
    using ChangeObserver = std::function<void(const ChangeSet&)>;

    static std::shared_ptr<Context> create(std::shared_ptr<Store> store);
    ~Context();

    const std::shared_ptr<Store>& store() const { return store_; }
    const Model& model() const { return *model_; }

    // A new object with its attributes' defaults; null (and a log line) for an unknown or
    // abstract entity.
    ObjectPtr insert(std::string_view entity);
    // Applies the delete rules: cascade deletes the related objects, nullify removes this object
    // from their inverses, deny makes the save fail while related objects remain.
    void deleteObject(const ObjectPtr& object);

    base::Result<std::vector<ObjectPtr>> fetch(const FetchRequest& request);
    base::Result<std::size_t> count(const FetchRequest& request);
    // Runs a model fetch template; `entity`, when given, narrows it to a subentity.
    base::Result<std::vector<ObjectPtr>> fetch(std::string_view templateName,
                                               const base::Dictionary& variables,
                                               std::string_view entity = {});
    // The object of an id, loading it when needed; null when it is not in the store.
    ObjectPtr objectWithId(ObjectId id);

    // Objects the context holds (fetched, loaded or inserted): what its work has read so far.
    std::size_t registeredObjectCount() const { return objects_.size(); }

    bool hasChanges() const;
    std::vector<ObjectPtr> insertedObjects() const;
    std::vector<ObjectPtr> updatedObjects() const;
    std::vector<ObjectPtr> deletedObjects() const;

    // Writes every change in one transaction; on failure nothing is written and the changes
    // stay. Observers run after a successful save that wrote something.
    base::Status save();
    // Deletes every object of `entity` (subentities included) and saves, as deleting each
    // fetched object and saving would. While the context has no unsaved changes, nobody observes
    // its saves and the entities' relationships only nullify or take no action, the rows go in
    // a few statements without being read, in one transaction.
    base::Status deleteAll(std::string_view entity);
    // Forgets every object; objects handed out before become invalid.
    void reset();
    // Drops unsaved changes: stored objects get their saved values back, inserted ones become
    // invalid, deleted ones come back.
    void rollback();

    // `observer` hears of every save that wrote something while the subscription lives.
    base::Subscription addChangeObserver(ChangeObserver observer);

    // A savepoint records every change made after it, so that `rollbackToSavepoint` undoes just
    // those (objects inserted since are dropped, changed ones get their state back) and leaves
    // earlier unsaved changes alone. One at a time: false when one is already open (the caller
    // then neither releases nor rolls back). `save`, `rollback` and `reset` end it.
    bool beginSavepoint();
    void releaseSavepoint();
    void rollbackToSavepoint();

  private:
    friend class Object;
    explicit Context(std::shared_ptr<Store> store);

    ObjectPtr registered(ObjectId id) const;
    ObjectPtr materialize(const Entity& entity, ObjectId id);
    std::function<bool(ObjectId)> rowValuesNeeded() const;
    bool loadValues(Object& object);
    std::vector<ObjectId> loadToMany(const Object& object, const Relationship& rel);
    void noteUpdated(Object& object);
    void recordForSavepoint(Object& object);
    // Sets a to-many relationship to `targets` (checked by the caller), inverses kept in step,
    // in time linear in both lists.
    void replaceLinks(Object& source, int slot, const std::vector<ObjectPtr>& targets);
    // Points the target's inverse of `rel` back at the source; a to-one inverse first lets go of
    // whatever the target pointed at.
    void linkInverse(Object& source, const Relationship& rel, Object& target);
    void unlinkInverse(Object& source, const Relationship& rel, Object& target);
    void deleteRecursive(const ObjectPtr& object);
    void detach(Object& object);
    // Link edits that keep the inverse in step.
    void link(Object& source, int slot, Object* target);
    void unlink(Object& source, int slot, Object& target);
    base::Status checkDeny() const;
    // After deleteAll's statements: the objects of the deleted rows end, and what the others
    // hold of them through the nullified relationships goes.
    void forgetDeleted(const Entity& entity, const std::vector<std::int64_t>& keys,
                       const std::vector<const Relationship*>& nullify);
    base::Result<std::vector<ObjectPtr>> fetchInMemory(const FetchRequest& request,
                                                       const Entity& entity);

    std::shared_ptr<Store> store_;
    std::shared_ptr<const Model> model_;
    // A bulk insert grows these by the hundred thousand: mapped by huge pages past a size.
    using ObjectList = std::vector<ObjectPtr, BulkAllocator<ObjectPtr>>;
    ObjectArena arena_;  // the objects of a large context
    IdentityMap objects_;
    ObjectList inserted_;
    ObjectList updated_;
    ObjectList deleted_;
    base::ObserverList<const ChangeSet&> observers_;

    // What a savepoint keeps of an object changed after it.
    struct ObjectState {
        ObjectPtr object;
        Object::Snapshot state;  // values and to-one targets
        std::vector<Object::ToMany> toMany;
        bool inserted, updated, deleted;
        std::unique_ptr<Object::Snapshot> saved;
    };
    struct Savepoint {
        std::uint64_t mark = 0;
        std::size_t inserted = 0, updated = 0, deleted = 0;  // list lengths when it began
        std::vector<ObjectState> changed;
    };
    std::optional<Savepoint> savepoint_;
    std::uint64_t nextSavepointMark_ = 1;
};

}  // namespace store
