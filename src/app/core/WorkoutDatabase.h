#pragma once

#include <memory>
#include <string>

namespace store {
class Context;
class Model;
class Store;
}  // namespace store

// The workout database stack that the application delegate owns: the model "Corvana", the
// store "Corvana.sqlite" in Library/"Private Documents" and the one main-thread context, each
// made on first use. It lives here, below every screen, so that the entities and the seeding
// reach it without depending on the start-up code.
class WorkoutDatabase {
  public:
    static constexpr const char* kModelName = "Corvana";
    static constexpr const char* kStoreFileName = "Corvana.sqlite";

    static std::shared_ptr<WorkoutDatabase> shared();
    // Replaces the shared delegate (null: make a fresh one on next use); for tests.
    static void setShared(std::shared_ptr<WorkoutDatabase> database);

    std::shared_ptr<store::Model> managedObjectModel();
    // The store; null when none could be opened.
    std::shared_ptr<store::Store> persistentStoreCoordinator();
    // Null when there is no store.
    std::shared_ptr<store::Context> managedObjectContext();

    // Saves pending changes (none while the store was never opened); false when there is no
    // store or the save failed. A failure is logged and the changes stay.
    bool saveContext();
    // True while nothing can be written: no store could be opened, or the last save failed (a
    // full disk). A later save that succeeds has written what was pending.
    bool writesFailing() const { return writesFailing_; }
    // True when the store found at opening was damaged or no store file (a folder, a named pipe,
    // a link, a file that cannot be opened) and was moved aside, so a new one holds nothing yet.
    bool unreadableStoreSetAside() const;
    // True when the store file or its folder belongs to another user: it is left as it is, and
    // the workouts of this run are kept in memory only.
    bool storeKeptInMemory() const { return storeKeptInMemory_; }
    // Why no store could be opened, when it was not for space (a link in its path, a folder
    // that cannot be written, a path too long): what the store said. Empty otherwise.
    const std::string& storeUnusableReason() const { return storeUnusableReason_; }
    // True once the store was asked for (opened, or tried and failed).
    bool storeOpened() const { return storeTried_; }
    // Replaces the store file with an empty store. The context forgets its objects too, since
    // the empty store hands out identities afresh.
    void clearAllData();

    std::string applicationDocumentsDirectory() const;
    std::string storePath() const;

  private:
    void openStore();

    std::shared_ptr<store::Model> model_;
    std::shared_ptr<store::Store> store_;
    std::shared_ptr<store::Context> context_;
    bool storeTried_ = false;
    bool writesFailing_ = false;
    bool storeKeptInMemory_ = false;
    std::string storeUnusableReason_;
};
