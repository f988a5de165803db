// libFuzzer target: the social peer's reader of the world a last run kept ("world.json"). Run by
// scripts/fuzz; its corpus is replayed by ctest.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "social/KeptWorld.h"

namespace {

// Everything a loaded world names is in it, and every port is one.
bool whole(const peers::KeptWorld& world) {
    std::set<long long> people, photos;
    for (const auto& u : world.users)
        if (!people.insert(u.id).second) return false;
    auto known = [&](long long id) { return people.count(id) == 1; };
    for (const auto& p : world.photos) {
        if (!known(p.userId) || !photos.insert(p.id).second || p.id >= world.nextPhoto)
            return false;
        for (const auto& l : p.likes)
            if (!known(l.userId)) return false;
        for (const auto& c : p.comments)
            if (!known(c.userId) || c.id >= world.nextComment) return false;
    }
    for (const auto& f : world.follows)
        if (!known(f.follower) || !known(f.followed)) return false;
    for (const auto& n : world.notices)
        if (!known(n.userId) || !known(n.targetId) || (n.photoId && !photos.count(n.photoId)))
            return false;
    for (const auto& [digest, id] : world.sessions)
        if (!known(id)) return false;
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
