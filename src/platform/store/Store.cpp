#include "platform/store/Store.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <filesystem>

#include "platform/base/Log.h"
#include "platform/store/SqlStore.h"

namespace store {

Store::Store(std::unique_ptr<SqlStore> sql) : sql_(std::move(sql)) {}
Store::~Store() = default;

base::Result<std::shared_ptr<Store>> Store::open(std::shared_ptr<Model> model,
                                                 const std::string& path) {
    if (!model) return base::Error::withDescription(kErrorDomain, InvalidModel, "no model");
    BASE_TRY(model->validate());
    auto sql = BASE_TRY(SqlStore::open(std::shared_ptr<const Model>(std::move(model)), path));
    return std::shared_ptr<Store>(new Store(std::move(sql)));
}

base::Result<std::shared_ptr<Store>> Store::open(Model model, const std::string& path) {
    return open(std::make_shared<Model>(std::move(model)), path);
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
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return base::Error::withDescription(kErrorDomain, NotFound, "no store at " + path);
    try {
        SQLite::Database db(path, SQLite::OPEN_READONLY);
        SQLite::Statement st(db, "SELECT Z_KEY, Z_VALUE FROM Z_METADATA WHERE Z_KEY LIKE 'hash:%'");
        std::map<std::string, std::string> out;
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
