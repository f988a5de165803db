/*
 * Keeps follow changes made on this device from being undone by replies to older requests. A
 * single counter orders changes and requests: a request takes the count as it leaves, record()
 * raises it, and replyMapped() compares the two once the reply is in the store.
 */
#include "social/core/QVSFollowChanges.h"

#include <map>
#include <vector>

#include "platform/base/SharedSlot.h"
#include "platform/base/ThreadCheck.h"
#include "platform/base/Value.h"
#include "platform/store/Context.h"
#include "platform/store/FetchRequest.h"

namespace {

struct FollowChange {
    QVSFollowChanges::Mark at = 0;
    std::optional<bool> follows;
};

struct FollowChangeLog {
    QVSFollowChanges::Mark count = 0;
    std::map<std::int64_t, FollowChange> byUser;
};

FollowChangeLog& followChangeLog() {
    static base::SharedSlot<FollowChangeLog> slot;
    return *slot.get();
}

base::Value followValue(std::optional<bool> follows) {
    return follows ? base::Value(*follows) : base::Value();
}

// A missing or non-numeric value means unknown, which is kept apart from "not following".
std::optional<bool> storedFollow(const store::ObjectPtr& user) {
    base::Value value = user->value("isFollow");
    if (!value.isNumber()) return std::nullopt;
    return value.boolValue();
}

}  // namespace

QVSFollowChanges::Mark QVSFollowChanges::mark() {
    return followChangeLog().count;
}

void QVSFollowChanges::record(std::int64_t userId, std::optional<bool> follows) {
    BASE_DCHECK_MAIN_THREAD();
    auto& log = followChangeLog();
    // Counting before storing makes the change newer than marks already taken. A request leaving
    // at 4 followed by a change numbered 5 gives 5 > 4, so the change wins; a request leaving
    // afterwards takes 5, and its reply stands.
    log.byUser[userId] = {++log.count, follows};
}

bool QVSFollowChanges::changedSince(std::int64_t userId, Mark sent) {
    const auto& byUser = followChangeLog().byUser;
    auto found = byUser.find(userId);
    return found != byUser.end() && found->second.at > sent;
}

void QVSFollowChanges::replyMapped(Mark sent, store::Context& context) {
    BASE_DCHECK_MAIN_THREAD();
    auto& byUser = followChangeLog().byUser;
    if (byUser.empty()) return;
    std::vector<base::Value> ids;
    for (const auto& [id, change] : byUser) ids.emplace_back(id);
    auto users = context.fetch(
        store::FetchRequest("QVSUser").where(store::Predicate::in("userId", std::move(ids))));
    if (!users.ok()) return;
    for (const auto& user : *users) {
        auto found = byUser.find(user->intValue("userId"));
        if (found == byUser.end()) continue;
        FollowChange& change = found->second;
        if (change.at > sent) {
            (void)user->set("isFollow", followValue(change.follows));
        } else {
            // The reply's state is adopted but `at` stays, so a still older reply arriving later
            // is overwritten with this newer state.
            change.follows = storedFollow(user);
        }
    }
}
