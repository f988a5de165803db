/*
 * Opens SQLite-backed stores and hands the rest of a Store's work to the SqlStore it owns. The
 * opening functions check the model before the file, and construct a Store only after
 * SqlStore::open has succeeded, so failures come back as results. Recovery from an unreadable file
 * is an open, a move and a second open. Reading the version hashes needs no model and no Store: it
 * uses a short-lived connection of its own.
 */
#include "platform/store/Store.h"

#include <sqlite3.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/store/SqlStore.h"

namespace store {

Store::Store(std::unique_ptr<SqlStore> sql) : sql_(std::move(sql)) {}
// Defined here because the header only forward-declares SqlStore, and the unique_ptr needs the
// complete type to delete it.
Store::~Store() = default;

base::Result<std::shared_ptr<Store>> Store::open(std::shared_ptr<Model> model,
                                                 const std::string& path) {
    if (!model) return base::Error::withDescription(kErrorDomain, InvalidModel, "no model");
    BASE_TRY(model->validate());
    auto sql = BASE_TRY(SqlStore::open(std::shared_ptr<const Model>(std::move(model)), path));
    // The constructor is private, so std::make_shared could not call it.
    return std::shared_ptr<Store>(new Store(std::move(sql)));
}

base::Result<std::shared_ptr<Store>> Store::open(Model model, const std::string& path) {
    return open(std::make_shared<Model>(std::move(model)), path);
}

base::Result<std::shared_ptr<Store>> Store::openReplacingUnreadable(std::shared_ptr<Model> model,
                                                                    const std::string& path) {
    // Passes a copy of the pointer, since a second attempt may still need the model.
    auto opened = open(model, path);
    // Only Corrupt goes on to the move; a store that is Busy or NotOwned keeps its files where
    // they are.
    if (opened || opened.error().code() != Corrupt) return opened;
    auto aside = BASE_TRY(moveUnreadableAside(path));
    opened = open(std::move(model), path);
    // Recorded only when the second open succeeds. If it fails, its error is returned and the
    // moved files stay aside.
    if (opened) opened.value()->unreadableMovedTo_ = std::move(aside);
    return opened;
}

// Under a name no earlier move took: two in one second keep both. Another user's file among them
// moves none.
base::Result<std::string> Store::moveUnreadableAside(const std::string& path) {
    // The companions must move with the database: SQLite could otherwise apply an old log or
    // journal to the new file at this path.
    const std::vector<std::string> suffixes(std::begin(SqlStore::kFileSuffixes),
                                            std::end(SqlStore::kFileSuffixes));
    auto aside = base::files::setAside(path, suffixes);
    if (!aside) {
        LOG_ERROR("could not move the unreadable store {} aside: {}; it stays in place", path,
                  aside.error().description());
        return aside.error();
    }
    return std::move(*aside);
}

base::Result<std::shared_ptr<Store>> Store::openReadOnly(std::shared_ptr<Model> model,
                                                         const std::string& path) {
    if (!model) return base::Error::withDescription(kErrorDomain, InvalidModel, "no model");
    BASE_TRY(model->validate());
    auto sql = BASE_TRY(SqlStore::open(std::shared_ptr<const Model>(std::move(model)), path, true));
    return std::shared_ptr<Store>(new Store(std::move(sql)));
}

base::Status Store::destroyFiles(const std::string& path) {
    return SqlStore::removeFiles(path);
}

base::Result<std::map<std::string, std::string>> Store::storedVersionHashes(
    const std::string& path) {
    if (!base::files::exists(path))
        return base::Error::withDescription(kErrorDomain, NotFound, "no store at " + path);
    BASE_TRY(SqlStore::checkFiles(path, true));
    try {
        SQLite::Database db(path, SQLite::OPEN_READONLY | SQLITE_OPEN_NOFOLLOW);
        // Preparing this throws when the file is no database or has no Z_METADATA table, which
        // becomes OpenFailed below. A table without hash rows gives an empty map instead.
        SQLite::Statement st(db, "SELECT Z_KEY, Z_VALUE FROM Z_METADATA WHERE Z_KEY LIKE 'hash:%'");
        std::map<std::string, std::string> out;
        // Dropping five characters removes the "hash:" prefix, so "hash:Photo" is returned under
        // "Photo".
        while (st.executeStep())
            out[st.getColumn(0).getString().substr(5)] = st.getColumn(1).getString();
        return out;
    } catch (const std::exception& e) {
        LOG_WARNING("no store metadata in {}: {}", path, e.what());
        return base::Error::withDescription(kErrorDomain, OpenFailed,
                                            std::string("not a store: ") + e.what());
    }
}

const std::string& Store::path() const {
    return sql_->path();
}
bool Store::isReadOnly() const {
    return sql_->isReadOnly();
}
std::shared_ptr<const Model> Store::model() const {
    return sql_->model();
}
base::Status Store::wipe() {
    return sql_->wipe();
}

}  // namespace store
