#pragma once

// Internal to the store library: a context's objects by identity.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/store/ObjectArena.h"
#include "platform/store/ObjectId.h"

namespace store {

class Object;

// The objects of a context by id, owning them: a flat table (open addressing, linear probing, at
// most four fifths full) of 8-byte keys beside the objects. A key is the id folded into 64 bits,
// so that a look-up reads an object only when its key matches, and a growth reads none.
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
        for (std::size_t i = 0; i < objects_.size(); ++i) {
            // The objects lie in no order the table knows: ask for the next ones early.
            if (i + kAhead < objects_.size()) __builtin_prefetch(objects_[i + kAhead].get());
            if (keys_[i]) fn(objects_[i]);
        }
    }

    // Calls `fn(Object&)` on each object and lets go of it, then empties the map. Destroying an
    // object reads its control block, fields and values, so the walk fetches whole blocks ahead.
    template <class Fn>
    void releaseAll(Fn&& fn) {
        for (std::size_t i = 0; i < objects_.size(); ++i) {
            if (i + kAheadWhole < objects_.size()) prefetchBlock(objects_[i + kAheadWhole].get());
            if (!keys_[i]) continue;
            fn(*objects_[i]);
            objects_[i].reset();
        }
        clear();
    }

  private:
    static constexpr std::size_t kAhead = 8;
    static constexpr std::size_t kAheadWhole = 12;

    // The cache lines of an object's block: its control block before it, its first slots after.
    static void prefetchBlock(const Object* object) {
        if (!object) return;
        const auto* p = reinterpret_cast<const char*>(object);
        for (int line = -1; line < 6; ++line) __builtin_prefetch(p + 64 * line);
    }

    static std::uint64_t keyOf(ObjectId id);
    std::size_t mask() const { return keys_.size() - 1; }
    std::size_t next(std::size_t i) const { return (i + 1) & mask(); }
    std::size_t home(std::uint64_t key) const;
    // The slot of `id`, or the free slot that ends its run.
    std::size_t slotOf(ObjectId id) const;
    void place(std::uint64_t key, std::shared_ptr<Object> object);
    void grow();

    // A power of two long, or empty; key 0: a free slot.
    std::vector<std::uint64_t, BulkAllocator<std::uint64_t>> keys_;
    std::vector<std::shared_ptr<Object>, BulkAllocator<std::shared_ptr<Object>>> objects_;
    std::size_t size_ = 0;
};

}  // namespace store
