#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/Error.h"
#include "platform/store/Context.h"
#include "platform/store/Model.h"
#include "platform/store/ObjectMapper.h"

// How a route's reply list is kept: each object's index in the list goes to
// `positionAttribute` (empty: none); with `deleteOrphans` the mapping entity's objects that the
// list no longer holds are deleted.
struct QVSListOptions {
    std::string positionAttribute = {};
    bool deleteOrphans = false;
};

// The social data store: the model of the social and ads entities, one SQLite file in the caches
// folder (everything in it can be fetched again) and the mapper with the
// routes of the social servers. Everything runs on the main thread.
class QVSCoreData {
  public:
    static constexpr const char* kObjectStoreFilename = "Social_v2.sqlite";

    static store::Model model();
    static std::string objectStoreDirectory();  // Library/Caches
    static std::string objectStorePath();

    // Opens the store and registers the mappings once; a store that cannot be opened is logged
    // and the default context stays empty.
    static base::Status setup();
    // The store on first use (a launch that shows nothing of the social service does not open
    // it); its mapper and routes wait for the first use of `objectMapper`.
    static std::shared_ptr<store::Context> socialDefaultContext();
    // Whether the store was opened (or tried) in this run.
    static bool isStoreOpen();
    static std::shared_ptr<store::ObjectMapper> objectMapper();

    using ListOptions = QVSListOptions;
    // Adds a GET route of the path type and the descriptors of its reply: the mapping at
    // `keyPath` and the reply's status record; kept until the mapper is made.
    static base::Status registerRouteWithMapping(const std::string& routeName, unsigned pathType,
                                                 const std::string& keyPath,
                                                 const store::EntityMapping& mapping,
                                                 const ListOptions& options = {});
    // The GET shorthand: the mapping takes the whole reply (no key path).
    static base::Status registerMapping(const store::EntityMapping& mapping,
                                        const std::string& routeName, unsigned pathType) {
        return registerRouteWithMapping(routeName, pathType, "", mapping);
    }
    // The same for several routes that share a mapping; one that cannot be added is logged.
    struct MappedRoute {
        const char* name;
        unsigned pathType;
        const char* keyPath;
        ListOptions options = {};
    };
    static void registerRoutesWithMapping(std::initializer_list<MappedRoute> routes,
                                          const store::EntityMapping& mapping);

    // Save options: up to the store file (every level), and waiting for each level. The social
    // contexts have no parents, so a save always reaches the store file and ends before the call
    // returns; the callback still comes later, on the main loop.
    enum SaveOptions : unsigned { SaveToPersistentStore = 1, SaveAndWait = 2 };
    using SaveCompletion = std::function<void(bool saved, const std::optional<base::Error>&)>;
    // A context without changes: (false, none). A failed save is logged: (false, its error).
    static void socialSaveWithOptions(const std::shared_ptr<store::Context>& context,
                                      unsigned options, SaveCompletion completion);
    static void socialSaveToPersistentStoreWithCompletion(
        const std::shared_ptr<store::Context>& context, SaveCompletion completion) {
        socialSaveWithOptions(context, SaveToPersistentStore, std::move(completion));
    }
    static void socialSaveToPersistentStoreAndWait(const std::shared_ptr<store::Context>& context) {
        socialSaveWithOptions(context, SaveToPersistentStore | SaveAndWait, {});
    }
    static void socialSaveOnlySelfWithCompletion(const std::shared_ptr<store::Context>& context,
                                                 SaveCompletion completion) {
        socialSaveWithOptions(context, 0, std::move(completion));
    }
    static void socialSaveOnlySelfAndWait(const std::shared_ptr<store::Context>& context) {
        socialSaveWithOptions(context, SaveAndWait, {});
    }
};
