// libFuzzer target: the social peer's reader of the world a last run kept ("world.json"). Run by
// scripts/fuzz; its corpus is replayed by ctest.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "social/KeptWorld.h"

namespace {

// Everything a loaded world names is in it, nothing is listed twice, every id and counter is
// one the reader takes back, and every port is one.
bool whole(const peers::KeptWorld& world) {
    using World = peers::KeptWorld;
    std::set<long long> people, photos, comments;
    for (const auto& u : world.users)
        if (!people.insert(u.id).second || u.id > World::kLargestId) return false;
    auto known = [&](long long id) { return people.count(id) == 1; };
    for (const auto& p : world.photos) {
        if (!known(p.userId) || !photos.insert(p.id).second || p.id >= world.nextPhoto)
            return false;
        std::set<long long> likers;
        for (const auto& l : p.likes)
            if (!known(l.userId) || !likers.insert(l.userId).second) return false;
        for (const auto& c : p.comments)
            if (!known(c.userId) || c.id >= world.nextComment || !comments.insert(c.id).second)
                return false;
    }
    std::set<std::pair<long long, long long>> follows;
    for (const auto& f : world.follows.all())
        if (!known(f.follower) || !known(f.followed) ||
            !follows.insert({f.follower, f.followed}).second ||
            !world.follows.contains(f.follower, f.followed))
            return false;
    if (follows.size() != world.follows.size()) return false;
    for (const auto& n : world.notices)
        if (!known(n.userId) || !known(n.targetId) || (n.photoId && !photos.count(n.photoId)))
            return false;
    for (const auto& [digest, id] : world.sessions)
        if (!known(id)) return false;
    for (long long next : {world.nextDevice, world.nextPhoto, world.nextComment, world.nextUpload})
        if (next < 1 || next > World::kLargestId + 1) return false;
    for (int port : {world.apiPort, world.imagesPort})
        if (port < 0 || port > 65535) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    peers::KeptWorld world;
    if (!world.load(text)) return 0;
    if (!whole(world)) __builtin_trap();
    // What the peer writes, it reads back as the same world.
    const std::string written = world.toText();
    peers::KeptWorld again;
    if (!again.load(written) || again.toText() != written) __builtin_trap();
    return 0;
}
