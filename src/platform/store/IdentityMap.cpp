#include "platform/store/IdentityMap.h"

#include <utility>

#include "platform/store/Object.h"

namespace store {

std::uint64_t IdentityMap::keyOf(ObjectId id) {
    // Exact below 2^48 keys per table; beyond, the object confirms. Never 0 (a free slot).
    std::uint64_t key = std::uint64_t(id.pk) ^ (std::uint64_t(std::uint32_t(id.root)) << 48);
    return key ? key : 1;
}

std::size_t IdentityMap::home(std::uint64_t key) const {
    // Keys run mostly consecutive: a multiplicative mix spreads runs of eight over the table, and
    // the eight of a run take neighbouring slots, so that inserting and walking rows in key order
    // touch a cache line per eight objects, not one each.
    constexpr std::uint64_t kRun = 8;
    const std::uint64_t run = ((key / kRun) * 0x9E3779B97F4A7C15ull) >> 32;
    return std::size_t(run * kRun + key % kRun) & mask();
}

std::size_t IdentityMap::slotOf(ObjectId id) const {
    const std::uint64_t key = keyOf(id);
    std::size_t i = home(key);
    while (keys_[i] && (keys_[i] != key || objects_[i]->id() != id)) i = next(i);
    return i;
}

const std::shared_ptr<Object>* IdentityMap::find(ObjectId id) const {
    if (size_ == 0) return nullptr;
    std::size_t i = slotOf(id);
    return keys_[i] ? &objects_[i] : nullptr;
}

void IdentityMap::insert(std::shared_ptr<Object> object) {
    if ((size_ + 1) * 5 > keys_.size() * 4) grow();
    const std::uint64_t key = keyOf(object->id());
    place(key, std::move(object));
    ++size_;
}

void IdentityMap::erase(ObjectId id) {
    if (size_ == 0) return;
    std::size_t hole = slotOf(id);
    if (!keys_[hole]) return;
    keys_[hole] = 0;
    objects_[hole].reset();
    --size_;
    // Moves back each following entry that may sit in the hole, so that every entry stays
    // reachable from its home slot without tombstones.
    for (std::size_t j = next(hole); keys_[j]; j = next(j)) {
        if (((j - home(keys_[j])) & mask()) >= ((j - hole) & mask())) {
            keys_[hole] = std::exchange(keys_[j], 0);
            objects_[hole] = std::move(objects_[j]);
            hole = j;
        }
    }
}

void IdentityMap::clear() {
    decltype(keys_)().swap(keys_);
    decltype(objects_)().swap(objects_);
    size_ = 0;
}

void IdentityMap::place(std::uint64_t key, std::shared_ptr<Object> object) {
    std::size_t i = home(key);
    while (keys_[i]) i = next(i);
    keys_[i] = key;
    objects_[i] = std::move(object);
}

void IdentityMap::grow() {
    const std::size_t size = keys_.empty() ? 16 : keys_.size() * 2;
    decltype(keys_) oldKeys(size);
    decltype(objects_) oldObjects(size);
    oldKeys.swap(keys_);
    oldObjects.swap(objects_);
    for (std::size_t i = 0; i < oldKeys.size(); ++i)
        if (oldKeys[i]) place(oldKeys[i], std::move(oldObjects[i]));
}

}  // namespace store
