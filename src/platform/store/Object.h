#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Error.h"
#include "platform/base/Time.h"
#include "platform/base/Value.h"
#include "platform/store/Entity.h"
#include "platform/store/ObjectId.h"

namespace store {

class Context;
class Object;
using ObjectPtr = std::shared_ptr<Object>;

// One stored object, owned by one context (one Object per row in a context). Attribute values
// are base::Values (null: absent); relationships hold other objects of the same context and
// their inverses are kept in step. An object whose context is gone, that was deleted and saved,
// or that the context reset or rolled back out, is invalid: it still reads what it last held
// and refuses changes.
class Object : public std::enable_shared_from_this<Object> {
    struct Slots;  // made only by Object::make

  public:
    // Made by its context (`Context::insert`, fetches).
    Object(Slots slots, Context& context, const Entity& entity, ObjectId id);
    ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ObjectId id() const { return id_; }
    const Entity& entity() const { return *entity_; }
    bool isKindOf(std::string_view entityName) const { return entity_->isKindOf(entityName); }
    std::shared_ptr<Context> context() const;

    bool isInserted() const { return inserted_; }
    bool isDeleted() const { return deleted_; }
    bool isUpdated() const { return updated_; }
    bool hasChanges() const { return inserted_ || deleted_ || updated_; }
    bool isValid() const { return !detached_; }

    // Attributes. An unknown name logs and gives null (set: an error).
    base::Value value(std::string_view attribute) const;
    base::Status set(std::string_view attribute, base::Value value);
    // The same by slot (`entity().attributeIndex`), for loops that resolve names once; the slot
    // must be valid.
    const base::Value& valueAt(std::size_t slot) const;
    base::Status setValueAt(std::size_t slot, const base::Value& value);

    // Typed readers; absent or unconvertible values give the fallback.
    std::int64_t intValue(std::string_view attribute, std::int64_t fallback = 0) const;
    double doubleValue(std::string_view attribute, double fallback = 0) const;
    bool boolValue(std::string_view attribute, bool fallback = false) const;
    std::string stringValue(std::string_view attribute, std::string fallback = {}) const;
    std::optional<base::Time> dateValue(std::string_view attribute) const;
    base::Data dataValue(std::string_view attribute) const;

    // Relationships.
    ObjectPtr related(std::string_view relationship) const;                  // to-one
    std::vector<ObjectPtr> relatedSet(std::string_view relationship) const;  // to-many
    std::size_t relatedCount(std::string_view relationship) const;
    base::Status setRelated(std::string_view relationship,
                            ObjectPtr object);  // to-one; null clears
    base::Status setRelatedSet(std::string_view relationship, std::vector<ObjectPtr> objects);
    base::Status addRelated(std::string_view relationship, ObjectPtr object);
    base::Status removeRelated(std::string_view relationship, ObjectPtr object);

    std::string description() const;

  private:
    friend class Context;

    // The members of one to-many relationship, read from the store on first use.
    struct ToMany {
        std::vector<ObjectId> ids;
        bool loaded = false;
        bool dirty = false;  // changed since the last save
    };
    // Saved state to roll back to; made on the first change of a stored object.
    struct Snapshot {
        std::vector<base::Value> values;
        std::vector<ObjectId> toOne;
    };

    // One allocation holds the object and its slots: attribute values, then to-one targets and
    // to-many members by relationship slot.
    static ObjectPtr make(Context& context, const Entity& entity, ObjectId id);
    std::span<base::Value> values() const {
        return {static_cast<base::Value*>(slots_), attributeCount_};
    }
    std::span<ObjectId> toOne() const {
        return {reinterpret_cast<ObjectId*>(values().data() + attributeCount_), relationshipCount_};
    }
    std::span<ToMany> toMany() const {
        return {reinterpret_cast<ToMany*>(toOne().data() + relationshipCount_), relationshipCount_};
    }
    // Takes a row's values and to-one targets (as read by the store, one per slot).
    void takeRow(std::vector<base::Value>&& values, std::vector<ObjectId>&& toOne);
    Snapshot snapshot() const;
    // Whether the row differs from the saved state (a stored object whose only change is to a
    // to-many relationship kept by the other side has nothing of its own to write).
    bool rowChanged() const;
    base::Status assign(std::size_t slot, base::Value&& value);

    void ensureLoaded() const;
    const std::vector<ObjectId>& loadedSet(int slot) const;
    // Raw link edits on this side only; the caller keeps the inverse in step.
    void linkOne(int slot, ObjectId target);
    void linkAdd(int slot, ObjectId target);
    void linkRemove(int slot, ObjectId target);
    void linkReplace(int slot, std::vector<ObjectId> targets);
    // Before every change: the context's savepoint keeps the state, the first change of a
    // stored object keeps its saved state.
    void willChange(Context& context);
    base::Status checkWritable(std::shared_ptr<Context>& context) const;
    // The owning context while this object is valid (a context detaches every object it holds
    // as it ends), without taking a reference: for the per-value paths.
    Context* liveContext() const { return detached_ ? nullptr : owner_; }
    base::Status checkRelatable(const std::shared_ptr<Context>& context,
                                const Relationship& rel) const;

    Context* owner_;  // valid while not detached: the context detaches its objects as it goes
    const Entity* entity_;
    ObjectId id_;
    void* slots_;  // behind the object, in its allocation
    std::unique_ptr<Snapshot> saved_;
    // The savepoint that last recorded this object's state (see Context::beginSavepoint).
    std::uint64_t savepointMark_ = 0;

    // Slot counts kept here: the entity may go before the object does. A table holds at most
    // a few thousand columns (SQLite's limit), so 16 bits suffice.
    std::uint16_t attributeCount_;
    std::uint16_t relationshipCount_;
    mutable bool fault_ : 1 = false;  // values not read yet
    bool inserted_ : 1 = false;
    bool deleted_ : 1 = false;
    bool updated_ : 1 = false;
    bool detached_ : 1 = false;
};

}  // namespace store
