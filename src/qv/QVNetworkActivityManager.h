#pragma once

#include <vector>

// Drives the network-activity indicator from the objects that use the network: on while any
// is registered. One instance; used on the main thread. Objects are identities only (`this`),
// never dereferenced.
class QVNetworkActivityManager {
  public:
    static QVNetworkActivityManager& manager();

    void addActivity(const void* object);     // shows the indicator when the list was empty
    void removeActivity(const void* object);  // every occurrence; hides it when the list empties
    const std::vector<const void*>& activities() const { return activities_; }

    QVNetworkActivityManager(const QVNetworkActivityManager&) = delete;
    QVNetworkActivityManager& operator=(const QVNetworkActivityManager&) = delete;

  private:
    QVNetworkActivityManager() = default;  // only manager() makes one
    std::vector<const void*> activities_;
};
