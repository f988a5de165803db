#include "platform/store/IdentityMap.h"

#include <cstdint>
#include <utility>

#include "platform/store/Object.h"

namespace store {

std::size_t IdentityMap::home(ObjectId id) const {
    // Keys run mostly consecutive: a multiplicative mix spreads them over the table.
    std::uint64_t h = (std::uint64_t(id.pk) ^ (std::uint64_t(std::uint32_t(id.root)) << 40)) *
                      0x9E3779B97F4A7C15ull;
    return std::size_t(h >> 32) & mask();
}

const std::shared_ptr<Object>* IdentityMap::find(ObjectId id) const {
    if (size_ == 0) return nullptr;
    for (std::size_t i = home(id);; i = next(i)) {
        const Slot& slot = slots_[i];
        if (!slot.object) return nullptr;
        if (slot.id == id) return &slot.object;
    }
}

void IdentityMap::insert(std::shared_ptr<Object> object) {
    if ((size_ + 1) * 2 > slots_.size()) grow();
    const ObjectId id = object->id();
    place({id, std::move(object)});
    ++size_;
}

void IdentityMap::erase(ObjectId id) {
    if (size_ == 0) return;
    std::size_t hole = home(id);
    for (;; hole = next(hole)) {
        if (!slots_[hole].object) return;
        if (slots_[hole].id == id) break;
    }
    slots_[hole].object.reset();
    --size_;
    // Moves back each following entry that may sit in the hole, so that every entry stays
    // reachable from its home slot without tombstones.
    for (std::size_t j = next(hole); slots_[j].object; j = next(j)) {
        std::size_t fromHome = (j - home(slots_[j].id)) & mask();
        if (fromHome >= ((j - hole) & mask())) {
            slots_[hole] = std::move(slots_[j]);
            hole = j;
        }
    }
}

void IdentityMap::clear() {
    Slots().swap(slots_);
    size_ = 0;
}

void IdentityMap::place(Slot&& slot) {
    std::size_t i = home(slot.id);
    while (slots_[i].object) i = next(i);
    slots_[i] = std::move(slot);
}

void IdentityMap::grow() {
    Slots old(slots_.empty() ? 16 : slots_.size() * 2);
    old.swap(slots_);
    for (auto& slot : old)
        if (slot.object) place(std::move(slot));
}

}  // namespace store
