#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Error.h"
#include "platform/base/Value.h"
#include "platform/store/ObjectMapper.h"

// An object-mapped request of the social store: the reply's envelope is looked at, the payload
// mapped by the response descriptors of its URL and the store saved, all on the main thread.
class QVSObjectRequest {
  public:
    // The "message" of a status 3 reply about a banned user.
    static constexpr const char* kUserBannedMessage = "user_banned";
    // No list of a reply keeps more entries than this, and a page's list (the lists right under
    // "payload") no more than the "count" it asked for; the rest is dropped before mapping.
    static constexpr std::size_t kMaxListItems = 500;

    // The mapped objects, the reply and the error of the exchange or of the mapping (the status
    // is left to `processMappingResult`).
    using Completion =
        std::function<void(const std::optional<base::Error>& error,
                           const store::MappingResult& result, const base::Value& reply)>;

    // The object a reply's top-level object maps onto, chosen once the reply is in (a feed page
    // for its request); null: the reply is not mapped.
    using MappingTarget = std::function<store::ObjectPtr(const base::Value& reply)>;

    // Sends `path` (placeholders already filled) with the method's parameters. `checkEnvelope`
    // clears the session flags for a numeric status (status 1: no longer authorized).
    static void send(const std::string& method, const std::string& path,
                     const base::Value& parameters, bool checkEnvelope, Completion completion,
                     MappingTarget target = {});

    using ErrorHandler = std::function<void(const std::optional<base::Error>&)>;
    // Sends the named route of the object mapper, its placeholders filled from `object`, and
    // hands the error of the exchange or of the reply's status (`processMappingResult`) to the
    // handler; a failure is logged, and an exchange's error (with `alertStatus` a status's too)
    // goes to the manager's alerts first. An unknown route or a placeholder without a value: 609.
    static void sendRoute(const std::string& routeName, const base::Dictionary& object,
                          const base::Value& parameters, ErrorHandler handler,
                          bool alertStatus = false);

    // The reply's `QVSStatus` (with the form errors of `formFields`): status 0, none; another
    // status, an error of the SSO domain with the status as code and those form errors as user
    // info; no status: 609.
    static std::optional<base::Error> processMappingResult(
        const base::Value& reply, const std::vector<std::string>& formFields = {});
    // What a reply with a numeric status says about the session, before mapping.
    static void willDeserializeObject(const base::Value& reply);
    // Cuts the reply's lists to the bounds above (`pageSize` 0: none asked); the entries dropped.
    static std::size_t trimLists(base::Value& reply, std::size_t pageSize);
};
