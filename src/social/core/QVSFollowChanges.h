#pragma once

#include <cstdint>
#include <optional>

namespace store {
class Context;
}

// Follow changes made on this device (a tap shown at once, a follow the server accepted). A
// reply to a request sent before such a change was computed before it too: its "is_follow"
// leaves the changed state alone. Main thread.
class QVSFollowChanges {
  public:
    // How many changes were made so far; a request takes it when it leaves.
    using Mark = std::uint64_t;
    static Mark mark();

    // The user's follow state as changed here.
    static void record(std::int64_t userId, std::optional<bool> follows);
    // Whether the user's state changed after a request that left at `sent`.
    static bool changedSince(std::int64_t userId, Mark sent);

    // After a reply to a request that left at `sent` was mapped into `context`: the users
    // changed since then get their changed state back; for the others the reply's state is the
    // latest one known.
    static void replyMapped(Mark sent, store::Context& context);
};
