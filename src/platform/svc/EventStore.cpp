/*
 * Saved events and the scripted access answer are shared by the whole process, while the grant
 * belongs to each store object. A new store therefore refuses to save until its own access request
 * has been answered.
 */
#include "platform/svc/EventStore.h"

#include "platform/base/Environment.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SharedSlot.h"

namespace svc {

namespace {

struct StoreState {
    std::vector<CalendarEvent> saved;
    std::optional<bool> answer;
};

StoreState& eventStoreState() {
    static base::SharedSlot<StoreState> slot;
    return *slot.get();
}

bool accessAnswer() {
    if (eventStoreState().answer) return *eventStoreState().answer;
    return base::environmentValue(EventStore::kAccessVariable, "1") != "0";
}

}  // namespace

void EventStore::requestAccessToEntityType(EntityType, AccessCompletion completion) {
    // The answer is fixed when the request is made; a setAccessAnswer() before the posted turn
    // affects later requests only.
    const bool granted = accessAnswer();
    base::postToMain([self = shared_from_this(), granted, completion = std::move(completion)] {
        // Granted first, so the completion can already save events. The captured self keeps the
        // store alive until then.
        self->granted_ = granted;
        if (completion) completion(granted, std::nullopt);
    });
}

base::Status EventStore::saveEvent(const CalendarEvent& event) {
    if (!granted_)
        return base::Error::withDescription("EKErrorDomain", 29, "No access to the calendar.");
    eventStoreState().saved.push_back(event);
    return {};
}

std::vector<CalendarEvent> EventStore::savedEvents() {
    return eventStoreState().saved;
}

void EventStore::setAccessAnswer(std::optional<bool> granted) {
    eventStoreState().answer = granted;
}

}  // namespace svc
