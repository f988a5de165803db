#pragma once

// Internal to the store library: where a context's objects and its large lists live.

#include <cstddef>
#include <new>

namespace store {

// Memory for the objects of a context that holds many, cut in turn from chunks of 2 MiB mapped at
// 2 MiB boundaries and backed by huge pages where the system has them: a fresh 4 KiB page costs
// tens of microseconds on a virtual machine, so 100,000 objects would cost thousands of faults
// where huge pages cost a few dozen. Each chunk is given up with its last block (objects may
// outlive their context and die on any thread); up to 64 MiB of given-up chunks are kept mapped
// for the next ones, as the heap keeps freed memory.
class ObjectArena {
  public:
    static constexpr std::size_t kChunkBytes = std::size_t(2) << 20;

    ObjectArena() = default;
    ~ObjectArena();  // lets go of the current chunk; its blocks stay valid
    ObjectArena(const ObjectArena&) = delete;
    ObjectArena& operator=(const ObjectArena&) = delete;

    // A block of `bytes`, aligned for any type; std::bad_alloc when nothing can be mapped.
    void* allocate(std::size_t bytes);
    // Gives back a block of `bytes` from `allocate`; its chunk goes when it holds no more blocks
    // and no arena cuts from it.
    static void deallocate(void* block, std::size_t bytes);

  private:
    struct Chunk;
    static Chunk* mapChunk(std::size_t bytes);
    static void release(Chunk* chunk);

    Chunk* chunk_ = nullptr;
    std::byte* next_ = nullptr;
    std::byte* end_ = nullptr;
};

// Maps and unmaps the arrays of `BulkAllocator`.
void* mapBulk(std::size_t bytes);
void unmapBulk(void* p, std::size_t bytes);

// An allocator for containers that may grow to millions of bytes (a context's identity map and
// change lists): arrays of 256 KiB and more are mapped on their own, aligned for and advised to
// huge pages; smaller ones come from the heap.
template <class T>
struct BulkAllocator {
    using value_type = T;
    static constexpr std::size_t kMappedFrom = std::size_t(256) << 10;

    BulkAllocator() = default;
    template <class U>
    BulkAllocator(const BulkAllocator<U>&) {}

    T* allocate(std::size_t n) {
        const std::size_t bytes = n * sizeof(T);
        return static_cast<T*>(bytes >= kMappedFrom ? mapBulk(bytes) : ::operator new(bytes));
    }
    void deallocate(T* p, std::size_t n) {
        const std::size_t bytes = n * sizeof(T);
        if (bytes >= kMappedFrom)
            unmapBulk(p, bytes);
        else
            ::operator delete(p);
    }
    template <class U>
    bool operator==(const BulkAllocator<U>&) const {
        return true;
    }
};

}  // namespace store
