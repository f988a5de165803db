#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Error.h"
#include "platform/base/Value.h"
#include "platform/store/EntityMapping.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/Object.h"
#include "platform/store/Routes.h"

namespace store {

// The domain of the mapper's own errors: a reply it cannot map.
constexpr const char* kMapperErrorDomain = "store.mapper";

class Context;

// What one reply mapped to: the objects under each descriptor's key path ("" for the whole
// reply), in reply order.
struct MappingResult {
    std::map<std::string, std::vector<ObjectPtr>> objects;
    // Objects deleted as orphans (ResponseDescriptor::orphans), for the caller to drop what it
    // keeps beside them.
    std::vector<ObjectPtr> deleted;

    const std::vector<ObjectPtr>& at(const std::string& keyPath) const;
    ObjectPtr first(const std::string& keyPath = {}) const;
};

// Turns JSON replies into objects of a main-thread context. Within one `map` call an object is
// found once and then reused, so a user that appears under several photos is one object.
// Stored objects are found with one indexed query per entity for the identities in the reply,
// and a call that fails part-way leaves the context as it found it.
class ObjectMapper {
  public:
    explicit ObjectMapper(std::shared_ptr<Context> context);

    const std::shared_ptr<Context>& context() const { return context_; }
    RouteSet& routes() { return routes_; }
    const RouteSet& routes() const { return routes_; }
    void addResponseDescriptor(ResponseDescriptor descriptor);
    const std::vector<ResponseDescriptor>& responseDescriptors() const { return descriptors_; }

    // Maps `json` (the value at the mapping's key path is an object or a list of objects) and
    // gives the top-level objects in order. A value of another kind maps nothing.
    base::Result<std::vector<ObjectPtr>> map(const EntityMapping& mapping, const base::Value& json);
    // Maps one JSON object onto an object the caller made or found (a page created before its
    // request); identification is skipped for it, not for what is nested.
    base::Status mapInto(const ObjectPtr& target, const EntityMapping& mapping,
                         const base::Value& json);

    // Maps a reply with every descriptor that matches its method, URL and status. No descriptor
    // matching is an error; the objects are not saved. `target`, when given, is the object the
    // first descriptor of its entity maps a JSON object onto (as `mapInto`).
    base::Result<MappingResult> mapResponse(Method method, std::string_view url, int status,
                                            const base::Value& json,
                                            const ObjectPtr& target = nullptr);

    // Deletes the objects `scope` fetches that are not among `keep` (a page that replaces what
    // the store held for it).
    base::Status deleteOrphans(const FetchRequest& scope, const std::vector<ObjectPtr>& keep);

  private:
    std::shared_ptr<Context> context_;
    RouteSet routes_;
    std::vector<ResponseDescriptor> descriptors_;
};

}  // namespace store
