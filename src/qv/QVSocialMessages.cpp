/*
 * Picks a random text for a social post out of a localized property list in the app's main bundle.
 * The two service-specific calls choose the file, and messageWithKey finds, reads and parses it
 * anew on each call before drawing one entry. The random source is shared by all callers and
 * guarded by a mutex.
 */
#include "qv/QVSocialMessages.h"

#include <mutex>
#include <random>

#include "platform/base/AtomicFile.h"
#include "platform/base/Bundle.h"
#include "platform/base/Log.h"
#include "platform/base/Plist.h"
#include "platform/base/SharedSlot.h"
#include "qv/QVLocalization.h"

namespace {

struct MessagesState {
    // Guards both source and engine: drawing a number changes the engine's state, so even readers
    // need the lock.
    std::mutex mutex;
    QVSocialMessages::RandomSource source;
    std::mt19937 engine{std::random_device{}()};
};

MessagesState& messagesState() {
    static base::SharedSlot<MessagesState> slot;
    return *slot.get();
}

std::uint32_t nextRandom() {
    std::lock_guard lock(messagesState().mutex);
    // A replaced source runs with the lock held, so it must not call setRandomSource or draw a
    // message itself; the mutex is not recursive.
    if (messagesState().source) return messagesState().source();
    return static_cast<std::uint32_t>(messagesState().engine());
}

}  // namespace

void QVSocialMessages::setRandomSource(RandomSource source) {
    std::lock_guard lock(messagesState().mutex);
    messagesState().source = std::move(source);
}

std::optional<base::Value> QVSocialMessages::randomMessageFromArray(const base::Array& array) {
    // Also keeps the modulo below from dividing by zero.
    if (array.empty()) return std::nullopt;
    // With three texts a random 7 picks index 7 % 3 = 1.
    return array[nextRandom() % array.size()];
}

std::optional<std::string> QVSocialMessages::facebookMessageWithKey(std::string_view key) {
    return messageWithKey(kFacebookMessagesFile, key);
}

std::optional<std::string> QVSocialMessages::twitterMessageWithKey(std::string_view key) {
    return messageWithKey(kTwitterMessagesFile, key);
}

std::optional<std::string> QVSocialMessages::messageWithKey(std::string_view file,
                                                            std::string_view key) {
    auto bundle = base::Bundle::main();
    if (!bundle) return std::nullopt;
    auto path = qvLocalizedPathForResource(*bundle, file, "");
    if (!path) {
        LOG_WARNING("social messages: no {} in the package", file);
        return std::nullopt;
    }
    auto bytes = base::readFile(*path);
    if (!bytes) {
        LOG_WARNING("social messages: cannot read {}", *path);
        return std::nullopt;
    }
    auto list = base::parsePlist(*bytes);
    if (!list || !list->isDictionary()) {
        LOG_WARNING("social messages: {} is not a dictionary of messages", *path);
        return std::nullopt;
    }
    // A missing key or a value that is no array ends here without a log line, unlike the file
    // problems above.
    const auto* messages = (*list)[key].getArray();
    if (!messages) return std::nullopt;
    auto picked = randomMessageFromArray(*messages);
    // An entry that is no string gives none; no second draw is made.
    if (!picked || !picked->isString()) return std::nullopt;
    return *picked->getString();
}
