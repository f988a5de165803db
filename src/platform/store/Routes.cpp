/*
 * Fills path templates with values and checks request paths against them. RouteSet looks a route
 * up by name and passes its pattern to paths::build; ResponseDescriptor::matches goes the other
 * way, testing method and status, removing the base URL and leaving the rest to paths::matches.
 * Both failures of pathForRoute, an unknown name and a missing value, come back as errors of one
 * domain and code.
 */
#include "platform/store/Routes.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/base/Format.h"
#include "platform/base/Text.h"

namespace store {

namespace {

// Both name lookups read this table, so a new method needs an entry here, and the written size
// must grow with it.
constexpr std::array<std::pair<Method, const char*>, 7> kMethodNames{{
    {MethodGet, "GET"},
    {MethodPost, "POST"},
    {MethodPut, "PUT"},
    {MethodDelete, "DELETE"},
    {MethodHead, "HEAD"},
    {MethodPatch, "PATCH"},
    {MethodOptions, "OPTIONS"},
}};

base::Error routeError(std::string message) {
    return base::Error::withDescription("store.routes", 1, std::move(message));
}

std::string_view withoutQuery(std::string_view path) {
    auto cut = path.find_first_of("?#");
    return cut == std::string_view::npos ? path : path.substr(0, cut);
}

// Empty segments are kept: "/user/7" gives "", "user" and "7", so a leading or trailing slash
// counts when shapes are compared. The views point into path, which must outlive them.
std::vector<std::string_view> segments(std::string_view path) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        out.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Zero gives "0", while null and other kinds without a text form give an empty string, which build
// reports as a missing value.
std::string parameterText(const base::Value& value) {
    if (const auto* s = value.getString()) return *s;
    if (value.isBool()) return value.boolValue() ? "1" : "0";
    if (auto i = value.getInteger()) return std::to_string(*i);
    if (value.isDouble()) return base::text::format("%@", value);
    return {};
}

}  // namespace

const char* methodName(Method method) {
    for (const auto& [bit, name] : kMethodNames)
        if (bit == method) return name;
    return "";
}

Method methodFromName(std::string_view name) {
    for (const auto& [bit, text] : kMethodNames)
        if (name == text) return bit;
    return Method(0);
}

namespace paths {

base::Result<std::string> build(std::string_view pattern, const base::Dictionary& parameters) {
    std::string out;
    std::size_t i = 0;
    while (i < pattern.size()) {
        char c = pattern[i];
        // A colon that no name character follows is literal text.
        if (c != ':' || i + 1 >= pattern.size() || !isNameChar(pattern[i + 1])) {
            out += c;
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        while (end < pattern.size() && isNameChar(pattern[end])) ++end;
        std::string name(pattern.substr(i + 1, end - i - 1));
        auto found = parameters.find(name);
        std::string text = found == parameters.end() ? std::string() : parameterText(found->second);
        if (text.empty())
            return routeError("no value for :" + name + " in " + std::string(pattern));
        out += base::text::percentEncode(text);
        i = end;
    }
    return out;
}

bool matches(std::string_view pattern, std::string_view path, base::Dictionary* captured) {
    auto want = segments(withoutQuery(pattern));
    auto have = segments(withoutQuery(path));
    if (want.size() != have.size()) return false;
    // Collected apart and moved out at the end, so a failed match leaves captured untouched.
    base::Dictionary values;
    for (std::size_t i = 0; i < want.size(); ++i) {
        std::string_view w = want[i];
        if (w.size() > 1 && w[0] == ':') {
            if (have[i].empty()) return false;
            // Decoding comes after the split, so an encoded slash stays inside its segment. Text
            // that does not decode means no match.
            auto decoded = base::text::percentDecode(have[i]);
            if (!decoded) return false;
            values[std::string(w.substr(1))] = *decoded;
        } else if (w != have[i]) {
            return false;
        }
    }
    if (captured) *captured = std::move(values);
    return true;
}

}  // namespace paths

void RouteSet::add(Route route) {
    auto same = std::find_if(routes_.begin(), routes_.end(),
                             [&](const Route& r) { return r.name == route.name; });
    if (same != routes_.end())
        *same = std::move(route);
    else
        routes_.push_back(std::move(route));
}

// The pointer leads into the vector, so it must not be kept across add, which may move the routes.
const Route* RouteSet::routeNamed(std::string_view name) const {
    for (const auto& r : routes_)
        if (r.name == name) return &r;
    return nullptr;
}

base::Result<std::string> RouteSet::pathForRoute(std::string_view name,
                                                 const base::Dictionary& parameters) const {
    const Route* route = routeNamed(name);
    if (!route) return routeError("no route named " + std::string(name));
    return paths::build(route->pathPattern, parameters);
}

bool ResponseDescriptor::matches(Method method, std::string_view url, int status) const {
    if ((methods & method) == 0) return false;
    if (status < minStatus || status > maxStatus) return false;
    std::string_view path = url;
    if (!baseURL.empty()) {
        if (!base::text::startsWith(url, baseURL)) return false;
        // The prefix test above keeps this within the URL. What remains starts right after
        // baseURL, so the slash between them must be in either baseURL or pathPattern, not both.
        path.remove_prefix(baseURL.size());
    }
    return paths::matches(pathPattern, path);
}

}  // namespace store
