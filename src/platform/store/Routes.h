#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Error.h"
#include "platform/base/Value.h"
#include "platform/store/FetchRequest.h"

namespace store {

class EntityMapping;

// HTTP methods as bits, so that a descriptor can accept several.
enum Method : unsigned {
    MethodGet = 1,
    MethodPost = 2,
    MethodPut = 4,
    MethodDelete = 8,
    MethodHead = 16,
    MethodPatch = 32,
    MethodOptions = 64,
    MethodAny = 127,
};

const char* methodName(Method method);         // "GET" ...; "" for a mask of several bits
Method methodFromName(std::string_view name);  // 0 for an unknown name

// Path templates with named placeholders: "user/:userId/info".
namespace paths {

// The template with each ":name" replaced by the parameter of that name, percent-encoded whole
// (so a value can never add a segment or a query). A missing or empty parameter is an error.
base::Result<std::string> build(std::string_view pattern, const base::Dictionary& parameters);

// Whether `path` (its query ignored) has the template's shape, segment by segment; a
// placeholder matches one non-empty segment. `captured`, when given, receives the placeholders'
// decoded values.
bool matches(std::string_view pattern, std::string_view path, base::Dictionary* captured = nullptr);

}  // namespace paths

// A named request: method and path template.
struct Route {
    std::string name;
    std::string pathPattern;
    Method method = MethodGet;
};

class RouteSet {
  public:
    // A later route of the same name replaces the earlier one.
    void add(Route route);
    const Route* routeNamed(std::string_view name) const;
    const std::vector<Route>& routes() const { return routes_; }

    // The path of a named route with its placeholders filled.
    base::Result<std::string> pathForRoute(std::string_view name,
                                           const base::Dictionary& parameters) const;

  private:
    std::vector<Route> routes_;
};

// Tells which mapping turns the reply of a request into objects: the reply's method, its URL
// (below `baseURL`, in the shape of `pathPattern`) and its HTTP status select it; `keyPath`
// names where in the reply the objects lie (empty: the whole reply).
struct ResponseDescriptor {
    std::shared_ptr<const EntityMapping> mapping;
    unsigned methods = MethodAny;
    std::string pathPattern;
    std::string keyPath;
    int minStatus = 200;
    int maxStatus = 299;
    std::string baseURL;  // empty: the path alone is matched
    // Each object mapped from the list at the key path gets its index in the list (from 0) in
    // this attribute; empty: none.
    std::string positionAttribute = {};
    // When set, the objects this fetch finds that the reply did not map are deleted (the
    // entity's objects the reply no longer lists). Only a reply that holds the key path does
    // this: a reply without it deletes nothing.
    std::optional<FetchRequest> orphans = std::nullopt;

    // `url` is the whole request URL, or a path when `baseURL` is empty.
    bool matches(Method method, std::string_view url, int status) const;
};

}  // namespace store
