#include "platform/base/SharedSlot.h"

#include <vector>

#include "platform/base/Log.h"

namespace base {

namespace {

// Destructors that make an object again, which registers again, settle within a few rounds.
constexpr int kMaxResetRounds = 8;

struct Hook {
    std::function<void()> fn;
    bool keep;  // a clear hook, run at every reset
};

struct Registry {
    std::mutex mutex;
    std::vector<Hook> hooks;  // in registration order
};

// Never destroyed: shared objects may register from static constructors and destructors.
Registry& registry() {
    static auto* r = new Registry;
    return *r;
}

void add(std::function<void()> fn, bool keep) {
    if (!fn) return;
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.hooks.push_back(Hook{std::move(fn), keep});
}

}  // namespace

void registerSharedReset(std::function<void()> drop) {
    add(std::move(drop), false);
}

void registerSharedClear(std::function<void()> clear) {
    add(std::move(clear), true);
}

void resetSharedObjects() {
    auto& r = registry();
    std::vector<Hook> kept;
    for (int round = 0; round < kMaxResetRounds; ++round) {
        std::vector<Hook> due;
        {
            std::lock_guard lock(r.mutex);
            due.swap(r.hooks);
        }
        if (due.empty()) break;
        for (auto it = due.rbegin(); it != due.rend(); ++it) it->fn();
        for (auto& hook : due) {
            if (hook.keep) kept.push_back(std::move(hook));
        }
    }
    bool unsettled = false;
    {
        std::lock_guard lock(r.mutex);
        unsettled = !r.hooks.empty();
        kept.insert(kept.end(), std::make_move_iterator(r.hooks.begin()),
                    std::make_move_iterator(r.hooks.end()));
        r.hooks = std::move(kept);
    }
    if (unsettled) LOG_WARNING("shared objects keep making each other again on reset");
}

}  // namespace base
