#include "platform/store/ObjectArena.h"

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

namespace store {

struct ObjectArena::Chunk {
    std::atomic<std::size_t> holds;  // live blocks, plus one while an arena cuts from it
    std::size_t mapped;
};

namespace {

constexpr std::size_t kAlign = alignof(std::max_align_t);
constexpr std::size_t kChunkBytes = ObjectArena::kChunkBytes;

constexpr std::size_t roundUp(std::size_t n, std::size_t to) {
    return (n + to - 1) / to * to;
}

std::byte* bytesOf(void* p) {
    return static_cast<std::byte*>(p);
}

// Single chunks whose blocks have all gone, kept mapped for the next ones (up to 64 MiB), as the
// heap keeps freed memory: on a virtual machine a fresh page costs far more than a kept one.
// (Advising them MADV_FREE costs a few milliseconds a bulk in split huge pages.)
class KeptChunks {
  public:
    static constexpr std::size_t kMost = 32;

    void* take() {
        std::lock_guard lock(mutex_);
        if (chunks_.empty()) return nullptr;
        void* chunk = chunks_.back();
        chunks_.pop_back();
        return chunk;
    }
    bool keep(void* chunk) {
        std::lock_guard lock(mutex_);
        if (chunks_.size() >= kMost) return false;
        chunks_.push_back(chunk);
        return true;
    }

  private:
    std::mutex mutex_;
    std::vector<void*> chunks_;
};

// Objects may go after static destruction: never destroyed.
KeptChunks& keptChunks() {
    static auto* kept = new KeptChunks;
    return *kept;
}

// `size` bytes (a whole number of chunks) starting at a chunk boundary, advised to huge pages.
void* mapAligned(std::size_t size) {
    if (size == kChunkBytes)
        if (void* kept = keptChunks().take()) return kept;
    // One chunk more than asked, trimmed to start at a chunk boundary: a block's chunk is then
    // its address rounded down, and the kernel can back it by huge pages.
    void* mapped = mmap(nullptr, size + kChunkBytes, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const auto base = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t start = roundUp(base, kChunkBytes);
    if (start > base) munmap(mapped, start - base);
    if (std::size_t tail = base + kChunkBytes - start)
        munmap(bytesOf(mapped) + (start - base) + size, tail);
    auto* p = reinterpret_cast<void*>(start);
    madvise(p, size, MADV_HUGEPAGE);  // a hint: 4 KiB pages where it is refused
    return p;
}

void unmapAligned(void* p, std::size_t size) {
    if (size == kChunkBytes && keptChunks().keep(p)) return;
    munmap(p, size);
}

}  // namespace

void* mapBulk(std::size_t bytes) {
    return mapAligned(roundUp(bytes, kChunkBytes));
}

void unmapBulk(void* p, std::size_t bytes) {
    unmapAligned(p, roundUp(bytes, kChunkBytes));
}

ObjectArena::Chunk* ObjectArena::mapChunk(std::size_t bytes) {
    const std::size_t size = roundUp(bytes, kChunkBytes);
    void* chunk = mapAligned(size);
    ASAN_POISON_MEMORY_REGION(chunk, size);
    ASAN_UNPOISON_MEMORY_REGION(chunk, sizeof(Chunk));
    return new (chunk) Chunk{{1}, size};
}

void ObjectArena::release(Chunk* chunk) {
    if (chunk->holds.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    const std::size_t size = chunk->mapped;
    chunk->~Chunk();
    // Kept, the chunk may next hold an array; unmapped, its shadow would poison what comes next.
    ASAN_UNPOISON_MEMORY_REGION(chunk, size);
    unmapAligned(chunk, size);
}

ObjectArena::~ObjectArena() {
    if (chunk_) release(chunk_);
}

void* ObjectArena::allocate(std::size_t bytes) {
    constexpr std::size_t header = roundUp(sizeof(Chunk), kAlign);
    bytes = roundUp(bytes, kAlign);
    std::byte* block;
    if (bytes > kChunkBytes - header) {
        // Too big to share a chunk: a mapping of its own, held by the block alone.
        block = bytesOf(mapChunk(header + bytes)) + header;
    } else {
        if (!chunk_ || std::size_t(end_ - next_) < bytes) {
            if (chunk_) release(chunk_);
            chunk_ = mapChunk(kChunkBytes);
            next_ = bytesOf(chunk_) + header;
            end_ = bytesOf(chunk_) + kChunkBytes;
        }
        block = next_;
        next_ += bytes;
        chunk_->holds.fetch_add(1, std::memory_order_relaxed);
    }
    ASAN_UNPOISON_MEMORY_REGION(block, bytes);
    return block;
}

void ObjectArena::deallocate(void* block, std::size_t bytes) {
    ASAN_POISON_MEMORY_REGION(block, roundUp(bytes, kAlign));
    release(reinterpret_cast<Chunk*>(reinterpret_cast<std::uintptr_t>(block) & ~(kChunkBytes - 1)));
}

}  // namespace store
