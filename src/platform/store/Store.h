#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/base/Error.h"
#include "platform/store/Model.h"

namespace store {

class SqlStore;

// One SQLite file holding the objects of one model. Opening migrates additively: new entities,
// attributes and relationships appear; rows that still fit keep their values; a new attribute
// reads its default in old rows.
class Store {
  public:
    static constexpr const char* kErrorDomain = "store";
    // The path of a store kept in memory, gone with it: for a run whose store file cannot be used.
    static constexpr const char* kInMemoryPath = ":memory:";
    // Corrupt: the file is damaged or not a database, or what lies in its place (or in its
    // log's) is no file the store can open: a folder, a named pipe, a link, a file whose mode
    // keeps the process out. Busy: another connection held it past the wait. NotOwned: the store
    // file, or its folder, belongs to another user: it is neither opened, moved nor changed.
    // NoSpace: the disk is full or refused a write. OpenFailed: anything else, its description
    // saying what (a link in the path, a folder that cannot be written, a path longer than SQLite
    // takes).
    enum ErrorCode {
        OpenFailed = 1,
        InvalidModel,
        BadRequest,
        SaveFailed,
        DeleteDenied,
        NotFound,
        Corrupt,
        Busy,
        NotOwned,
        NoSpace
    };

    static base::Result<std::shared_ptr<Store>> open(std::shared_ptr<Model> model,
                                                     const std::string& path);
    static base::Result<std::shared_ptr<Store>> open(Model model, const std::string& path);
    // As `open`; a store that is Corrupt is moved aside with its log and shared memory, as
    // "<path>.unreadable-<seconds>" (a number added when that name is taken), kept for a look,
    // and a new store opens in its place (`unreadableMovedTo` names the aside). A store that
    // cannot be moved, or fails otherwise (busy, a missing folder), gives the error.
    static base::Result<std::shared_ptr<Store>> openReplacingUnreadable(
        std::shared_ptr<Model> model, const std::string& path);
    // An existing store, neither created nor migrated; every save and wipe fails.
    static base::Result<std::shared_ptr<Store>> openReadOnly(std::shared_ptr<Model> model,
                                                             const std::string& path);

    // Removes a store's files (database, journal, WAL) without opening it.
    static base::Status destroyFiles(const std::string& path);
    // The per-entity version hashes recorded in the store at `path`, read without migrating.
    // No file or not a store: an error.
    static base::Result<std::map<std::string, std::string>> storedVersionHashes(
        const std::string& path);

    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    const std::string& path() const;
    bool isReadOnly() const;
    std::shared_ptr<const Model> model() const;
    // Where the unreadable store this one replaced was moved; empty when it replaced none.
    const std::string& unreadableMovedTo() const { return unreadableMovedTo_; }

    // Replaces the file with an empty store of the same model. Contexts stay usable; objects
    // they hold are no longer in the store.
    base::Status wipe();

  private:
    friend class Context;
    explicit Store(std::unique_ptr<SqlStore> sql);
    SqlStore& sql() { return *sql_; }
    static base::Result<std::string> moveUnreadableAside(const std::string& path);

    std::unique_ptr<SqlStore> sql_;
    std::string unreadableMovedTo_;
};

}  // namespace store
