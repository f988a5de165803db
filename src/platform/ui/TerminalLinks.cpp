/*
 * Keeps a map from scheme and host to a handler and its help entries, and routes a typed URL
 * through it. A URL passes from `open` through `parse` to a lookup and then to the handler, which
 * gets the parsed link and may ask it for its decoded fields. Registration and parsing lower-case
 * with the same function, so a parsed scheme and host serve as the key as they are. Registration
 * and opening belong to the main thread, since the shared map has no lock here.
 */
#include "platform/ui/TerminalLinks.h"

#include <memory>
#include <utility>

#include "platform/base/SharedSlot.h"
#include "platform/base/Text.h"
#include "platform/base/ThreadCheck.h"

namespace ui {

namespace {

using Key = std::pair<std::string, std::string>;  // scheme, host; lower case

struct Registration {
    TerminalLinks::Handler handler;
    std::vector<TerminalLinks::Entry> entries;
};

struct LinkRegistry {
    std::map<Key, Registration> handlers;
};

std::shared_ptr<LinkRegistry> linkRegistry() {
    static base::SharedSlot<LinkRegistry> slot;
    return slot.get();
}

Key keyOf(const std::string& scheme, const std::string& host) {
    return {base::text::asciiLowercase(scheme), base::text::asciiLowercase(host)};
}

}  // namespace

std::optional<TerminalLinks::Link> TerminalLinks::parse(const std::string& url) {
    auto schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos || schemeEnd == 0) return std::nullopt;
    Link link;
    link.scheme = base::text::asciiLowercase(url.substr(0, schemeEnd));
    std::string rest = url.substr(schemeEnd + 3);
    if (auto question = rest.find('?'); question != std::string::npos) {
        link.query = rest.substr(question + 1);
        rest.erase(question);
    }
    auto slash = rest.find('/');
    // Without a slash `slash` is npos, and the whole rest is the host.
    link.host = base::text::asciiLowercase(rest.substr(0, slash));
    if (link.host.empty()) return std::nullopt;
    if (slash != std::string::npos) link.path = rest.substr(slash + 1);
    return link;
}

std::map<std::string, std::string> TerminalLinks::Link::parameters() const {
    std::map<std::string, std::string> params;
    for (const std::string& part : base::text::split(query, "&")) {
        auto equals = part.find('=');
        if (equals == std::string::npos) continue;
        std::string value = part.substr(equals + 1);
        // Before the decoding, so that an encoded plus survives: "a%2Bb+c" becomes "a%2Bb c" and
        // then "a+b c".
        for (char& c : value)
            if (c == '+') c = ' ';
        auto decoded = base::text::percentDecode(value);
        if (!decoded) continue;
        // The name stays as written, undecoded; when a name comes twice, the last decodable value
        // wins.
        params[part.substr(0, equals)] = std::move(*decoded);
    }
    return params;
}

void TerminalLinks::registerHandler(const std::string& scheme, const std::string& host,
                                    Handler handler, std::vector<Entry> entries) {
    BASE_DCHECK_MAIN_THREAD();
    auto& handlers = linkRegistry()->handlers;
    if (handler)
        handlers[keyOf(scheme, host)] = {std::move(handler), std::move(entries)};
    else
        handlers.erase(keyOf(scheme, host));
}

std::vector<TerminalLinks::Entry> TerminalLinks::listed() {
    std::vector<Entry> out;
    for (const auto& [key, registration] : linkRegistry()->handlers)
        for (const auto& entry : registration.entries)
            out.push_back({key.first + "://" + key.second + "/" + entry.path, entry.what});
    return out;
}

bool TerminalLinks::isRegistered(const std::string& scheme, const std::string& host) {
    return linkRegistry()->handlers.count(keyOf(scheme, host)) > 0;
}

bool TerminalLinks::open(const std::string& url) {
    BASE_DCHECK_MAIN_THREAD();
    auto link = parse(url);
    if (!link) return false;
    // Held until the return, because the iterator below points into this registry.
    auto registered = linkRegistry();
    auto it = registered->handlers.find({link->scheme, link->host});
    if (it == registered->handlers.end()) return false;
    auto handler = it->second.handler;  // a handler may register or remove handlers
    handler(*link);
    return true;
}

}  // namespace ui
