#pragma once

// Internal to the store library: a context's objects by identity.

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/store/ObjectArena.h"
#include "platform/store/ObjectId.h"

namespace store {

class Object;

// The objects of a context by id, owning them: one flat table of ids and pointers (open
// addressing, linear probing, at most half full). An entry holds its id, so that neither a look-up
// nor a growth reads the objects themselves.
class IdentityMap {
  public:
    std::size_t size() const { return size_; }

    // The object of `id`, or null.
    const std::shared_ptr<Object>* find(ObjectId id) const;
    // Adds an object whose id is not in the map.
    void insert(std::shared_ptr<Object> object);
    void erase(ObjectId id);
    void clear();
    // Calls `fn(std::shared_ptr<Object>&)` for each object; `fn` must not add or erase.
    template <class Fn>
    void forEach(Fn&& fn) {
        for (std::size_t i = 0; i < slots_.size(); ++i) {
            // The objects lie in no order the table knows: ask for the next ones early.
            if (i + kAhead < slots_.size()) __builtin_prefetch(slots_[i + kAhead].object.get());
            if (slots_[i].object) fn(slots_[i].object);
        }
    }

  private:
    struct Slot {
        ObjectId id;
        std::shared_ptr<Object> object;  // null: free
    };
    using Slots = std::vector<Slot, BulkAllocator<Slot>>;
    static constexpr std::size_t kAhead = 8;

    std::size_t mask() const { return slots_.size() - 1; }
    std::size_t next(std::size_t i) const { return (i + 1) & mask(); }
    std::size_t home(ObjectId id) const;
    void place(Slot&& slot);
    void grow();

    Slots slots_;  // a power of two long, or empty
    std::size_t size_ = 0;
};

}  // namespace store
