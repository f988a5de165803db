#include "platform/store/SqlStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <SQLiteCpp/Transaction.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>

#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/store/Matching.h"
#include "platform/store/Store.h"

namespace store {

namespace {

using Op = Predicate::Op;

// How long a connection waits for another one's lock before it reports the store busy.
constexpr int kBusyTimeoutMs = 10000;

// The store's error for what SQLite said as it opened a file.
int openErrorCode(int sqliteCode) {
    switch (sqliteCode & 0xFF) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return Store::Corrupt;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return Store::Busy;
        default:
            return Store::OpenFailed;
    }
}

// A connection lives on the main thread with its context, so SQLite's own locks only cost:
// without memory statistics no allocation takes the global mutex, and a connection opened
// without its mutex skips one at every call. Set once, before SQLite starts; later it refuses.
int connectionFlags(bool readOnly) {
    static const bool configured = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        // Pages are allocated as they are read, not 20 at once when the first is: a later launch
        // reads a few, and each fresh page of memory touched costs on a virtual machine.
        sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
        return true;
    }();
    (void)configured;
    int flags = readOnly ? SQLite::OPEN_READONLY : SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE;
    return flags | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
}

// Whether the disk of a store's folder has no room left for a block or a file.
bool diskIsFull(const std::string& path) {
    struct statvfs disk {};
    const auto folder = std::filesystem::path(path).parent_path();
    return ::statvfs(folder.c_str(), &disk) == 0 &&
           (disk.f_bavail == 0 || (disk.f_files > 0 && disk.f_favail == 0));
}

// Why SQLite could not open a store, in words a person can act on, and the store's code for it:
// NoSpace for a full disk or a write it refused (a quota, a file size limit), the storage's doing.
std::pair<int, std::string> whyNotOpened(const std::string& path, int extendedCode,
                                         const std::string& said) {
    const int code = extendedCode & 0xFF;
    if (code == SQLITE_FULL || (code == SQLITE_CANTOPEN && diskIsFull(path)))
        return {Store::NoSpace, "the disk is full"};
    if (code == SQLITE_IOERR) return {Store::NoSpace, "the disk refused a write: " + said};
    if (code != SQLITE_CANTOPEN) return {openErrorCode(extendedCode), said};
    if (extendedCode == SQLITE_CANTOPEN_SYMLINK)
        return {Store::OpenFailed,
                "a link stands in its path, and a store is not opened "
                "through one"};
    // SQLite takes paths up to its file system's length, with room for a log's suffix.
    const sqlite3_vfs* system = sqlite3_vfs_find(nullptr);
    if (system && path.size() + std::strlen("-journal") >= std::size_t(system->mxPathname))
        return {Store::OpenFailed, "its path is longer than the database can take (" +
                                       std::to_string(system->mxPathname - 9) + " bytes)"};
    const auto folder = std::filesystem::path(path).parent_path();
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return {Store::OpenFailed, "its folder " + folder.string() + " cannot be written (" +
                                       std::strerror(errno) + ")"};
    return {Store::OpenFailed, said};
}

base::Error storeError(int code, const std::string& text) {
    return base::Error::withDescription(Store::kErrorDomain, code, text);
}

// Whether a failed open of a store's file was the entry's own doing (its mode, a link put there
// meanwhile, a device), not the process's (out of descriptors or memory), which moves nothing.
bool openRefusedByTheEntry(int error) {
    return error == EACCES || error == EPERM || error == ELOOP || error == EISDIR ||
           error == ENXIO || error == ENODEV || error == ETXTBSY;
}

// One of a store's files: absent, or a regular file that opens. A folder in the way of the path
// (or one that cannot be searched) is not the entry's fault: OpenFailed.
base::Status checkStoreFile(const std::string& file, bool readOnly) {
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0) {
        if (errno == ENOENT) return {};
        return storeError(Store::OpenFailed,
                          "cannot look at " + file + ": " + std::strerror(errno));
    }
    if (base::files::isOtherUsersEntry(info))
        return storeError(Store::NotOwned, file + " belongs to another user");
    if (!S_ISREG(info.st_mode)) return storeError(Store::Corrupt, file + " is not a regular file");
    const int fd =
        ::open(file.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        return storeError(openRefusedByTheEntry(error) ? Store::Corrupt : Store::OpenFailed,
                          "cannot open " + file + ": " + std::strerror(error));
    }
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    if (!regular) return storeError(Store::Corrupt, file + " is not a regular file");
    return {};
}

// Names are checked plain identifiers (Model::validate); quoting keeps keywords such as
// "index" and "order" usable.
std::string ident(const std::string& name) {
    return "\"" + name + "\"";
}

// Appends pieces and quoted names to one string, without a temporary for each.
void appendIdent(std::string& out, std::string_view name) {
    out.append(1, '"').append(name).append(1, '"');
}

const char* declType(const SqlStore::Column& c) {
    if (c.isForeignKey) return "INTEGER";
    switch (c.type) {
        case AttributeType::Integer16:
        case AttributeType::Integer32:
        case AttributeType::Integer64:
        case AttributeType::Boolean:
            return "INTEGER";
        case AttributeType::Double:
        case AttributeType::Date:
            return "REAL";
        case AttributeType::String:
            return "TEXT";
        default:
            return "BLOB";
    }
}

const char* sqlOp(Op op) {
    switch (op) {
        case Op::Less:
            return "<";
        case Op::LessOrEqual:
            return "<=";
        case Op::Greater:
            return ">";
        case Op::GreaterOrEqual:
            return ">=";
        case Op::NotEqual:
            return "<>";
        default:
            return "=";
    }
}

// Readies a cached statement for another run. tryReset, not reset: a statement whose last run
// failed keeps that error in sqlite3_reset, and it was reported (and rolled back) already.
void rewind(SQLite::Statement& st) {
    st.tryReset();
    st.clearBindings();
}

// Rewinds a cached statement when its read is done, so that no read stays open between calls: an
// open read would make SQLite skip the busy handler for the next BEGIN IMMEDIATE.
class ReadScope {
  public:
    explicit ReadScope(SQLite::Statement& st) : st_(st) {}
    ~ReadScope() { rewind(st_); }
    ReadScope(const ReadScope&) = delete;
    ReadScope& operator=(const ReadScope&) = delete;

  private:
    SQLite::Statement& st_;
};

std::string_view textOf(sqlite3_value* v) {
    auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? std::string_view(p, std::size_t(sqlite3_value_bytes(v))) : std::string_view();
}

// z_fold(text): Unicode case folding, the same rule the in-memory evaluation uses.
void foldFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    std::string folded = matching::fold(textOf(argv[0]));
    sqlite3_result_text(ctx, folded.data(), int(folded.size()), SQLITE_TRANSIENT);
}

// z_text(op, text, pattern, ci): begins-with / contains / ends-with; 0 for anything not text.
void textFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[1]) != SQLITE_TEXT || sqlite3_value_type(argv[2]) != SQLITE_TEXT) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    auto op = Op(sqlite3_value_int(argv[0]));
    bool ci = sqlite3_value_int(argv[3]) != 0;
    std::string text(textOf(argv[1]));
    std::string pattern(textOf(argv[2]));
    sqlite3_result_int(ctx, matching::textMatch(op, text, pattern, ci) ? 1 : 0);
}

}  // namespace

SqlStore::SqlStore(std::shared_ptr<const Model> model, std::string path, bool readOnly)
    : model_(std::move(model)), path_(std::move(path)), readOnly_(readOnly) {}

base::Result<std::unique_ptr<SqlStore>> SqlStore::open(std::shared_ptr<const Model> model,
                                                       const std::string& path, bool readOnly) {
    std::unique_ptr<SqlStore> store(new SqlStore(std::move(model), path, readOnly));
    store->buildSchema();
    BASE_TRY(store->openDatabase());
    return store;
}

base::Status SqlStore::checkFiles(const std::string& path, bool readOnly) {
    // Another user's folder: what this process made there would be root's, or theirs removed.
    const std::string folder = std::filesystem::path(path).parent_path().string();
    struct stat info {};
    if (!folder.empty() && ::stat(folder.c_str(), &info) == 0 &&
        base::files::isOtherUsersEntry(info))
        return storeError(Store::NotOwned, "the folder of " + path + " belongs to another user");
    for (const char* suffix : kFileSuffixes) BASE_TRY(checkStoreFile(path + suffix, readOnly));
    return {};
}

base::Status SqlStore::removeFiles(const std::string& path) {
    for (const char* suffix : kFileSuffixes)
        if (base::files::isOtherUsersEntry(path + suffix))
            return storeError(Store::NotOwned,
                              "not removing " + path + suffix + ": it belongs to another user");
    for (const char* suffix : kFileSuffixes) {
        std::error_code ec;
        std::filesystem::remove(path + suffix, ec);
        if (ec)
            return storeError(Store::OpenFailed,
                              "cannot remove " + path + suffix + ": " + ec.message());
    }
    return {};
}

std::string SqlStore::columnList(const Table& t) const {
    std::string out = "t.Z_PK, t.Z_ENT";
    for (const auto& c : t.columns) {
        out += ", t.";
        appendIdent(out, c.name);
    }
    return out;
}

void SqlStore::buildSchema() {
    tables_.clear();
    layouts_.clear();
    linkTables_.clear();
    for (const Entity* root : model_->roots()) {
        Table t;
        t.root = root;
        t.name = root->name();
        std::map<std::string, int> index;
        for (const Entity* e : root->hierarchy()) {
            for (const auto& a : e->attributes()) {
                if (index.count(a.name)) continue;
                index[a.name] = int(t.columns.size());
                t.columns.push_back(Column{a.name, false, a.type, a.defaultValue, a.indexed});
            }
            for (const auto& r : e->relationships()) {
                if (r.toMany || index.count(r.name)) continue;
                index[r.name] = int(t.columns.size());
                t.columns.push_back(Column{r.name, true, AttributeType::Integer64, {}, true});
            }
        }
        for (const Entity* e : root->hierarchy()) {
            Layout layout;
            for (const auto& a : e->attributes())
                layout.attributeColumn.push_back(index.at(a.name));
            for (const auto& r : e->relationships()) {
                layout.relationshipColumn.push_back(r.toMany ? -1 : index.at(r.name));
                if (!r.joinTable.empty() && r.ownsJoinRows)
                    linkTables_[r.joinTable] = {e->rootIndex(), r.destinationEntity->rootIndex()};
            }
            layouts_[e] = std::move(layout);
        }
        const std::string name = ident(t.name);
        std::string marks = "?, ?";
        t.insertSql = "INSERT INTO " + name + " (Z_PK, Z_ENT";
        t.updateSql = "UPDATE " + name + " SET Z_ENT = ?";
        for (const auto& c : t.columns) {
            t.insertSql += ", ";
            appendIdent(t.insertSql, c.name);
            t.updateSql += ", ";
            appendIdent(t.updateSql, c.name);
            t.updateSql += " = ?";
            marks += ", ?";
        }
        t.insertSql.append(") VALUES (").append(marks).append(1, ')');
        t.updateSql += " WHERE Z_PK = ?";
        t.deleteSql = "DELETE FROM " + name + " WHERE Z_PK = ?";
        t.selectColumns = columnList(t);
        t.rowSql = "SELECT " + t.selectColumns + " FROM " + name + " t WHERE t.Z_PK = ?";
        tables_.push_back(std::move(t));
    }
}

base::Status SqlStore::openDatabase() {
    clearStatements();
    db_.reset();
    pendingNextKeys_.reset();
    if (auto usable = checkFiles(path_, readOnly_); !usable) {
        LOG_ERROR("cannot open store: {}", usable.error().localizedDescription());
        return usable;
    }
    try {
        std::error_code ec;
        const auto size = std::filesystem::file_size(path_, ec);
        const bool created =
            !readOnly_ && (ec ? ec == std::errc::no_such_file_or_directory : size == 0);
        db_ = std::make_unique<SQLite::Database>(path_, connectionFlags(readOnly_));
        db_->setBusyTimeout(kBusyTimeoutMs);
        if (readOnly_) {
            // Nothing is created or migrated; a file that is not a store fails on this read.
            db_->exec("SELECT COUNT(*) FROM Z_METADATA");
        } else {
            // A new file holds nothing to lose yet: its switch to the log and its schema are
            // written without waiting for the disk. A kill leaves it whole either way.
            if (created) db_->exec("PRAGMA synchronous=OFF");
            // A file that is not a database fails here, on its first read.
            db_->exec("PRAGMA journal_mode=WAL");
            if (!created) db_->exec("PRAGMA synchronous=NORMAL");
        }
        db_->createFunction("z_fold", 1, true, nullptr, foldFunction);
        db_->createFunction("z_text", 4, true, nullptr, textFunction);
        if (readOnly_) {
            readPkCounters();
        } else {
            migrate();
            if (created) db_->exec("PRAGMA synchronous=NORMAL");
        }
    } catch (const SQLite::Exception& e) {
        clearStatements();
        db_.reset();
        const auto [code, why] = whyNotOpened(path_, e.getExtendedErrorCode(), e.what());
        LOG_ERROR("cannot open store {}: {}", path_, why);
        return storeError(code, "cannot open store: " + why);
    } catch (const std::exception& e) {
        clearStatements();
        db_.reset();
        LOG_ERROR("cannot open store {}: {}", path_, e.what());
        return storeError(Store::OpenFailed, std::string("cannot open store: ") + e.what());
    }
    return {};
}

void SqlStore::readPkCounters() {
    for (auto& t : tables_) {
        // Without migration the file must already hold every table and column of the model.
        if (!db_->tableExists(t.name))
            throw std::runtime_error("the store needs a migration: no table " + t.name);
        std::set<std::string> existing;
        SQLite::Statement info(*db_, "PRAGMA table_info(" + ident(t.name) + ")");
        while (info.executeStep()) existing.insert(info.getColumn(1).getString());
        for (const auto& c : t.columns)
            if (!existing.count(c.name))
                throw std::runtime_error("the store needs a migration: no column " + t.name + "." +
                                         c.name);
        // Objects inserted in memory must not take the identity of a stored row.
        SQLite::Statement max(*db_, "SELECT COALESCE(MAX(Z_PK), 0) + 1 FROM " + ident(t.name));
        if (max.executeStep()) t.nextPk = std::max(t.nextPk, max.getColumn(0).getInt64());
    }
}

// What the last migration and saves stored: the model's hashes and the next key of each table
// ever written; none before the first migration. One read for both.
std::optional<SqlStore::Metadata> SqlStore::readMetadata() const {
    if (!db_->tableExists("Z_METADATA")) return std::nullopt;
    Metadata out;
    SQLite::Statement stored(*db_, "SELECT Z_KEY, Z_VALUE FROM Z_METADATA");
    while (stored.executeStep()) {
        std::string key = stored.getColumn(0).getString();
        if (key.starts_with("hash:")) {
            out.hashes[key.substr(5)] = stored.getColumn(1).getString();
        } else if (key.starts_with("pk:") && stored.getColumn(1).isInteger()) {
            out.nextKeys[key.substr(3)] = stored.getColumn(1).getInt64();
        }
    }
    return out;
}

// Each table's next key: past its highest row and its stored counter. One statement for every
// table's highest key: preparing one per table was a large part of opening a store that needs no
// migration (a compound of plain MAX reads prepares faster than scalar subqueries).
void SqlStore::readNextKeys(const std::map<std::string, std::int64_t, std::less<>>& stored) {
    // SQLite takes up to 500 terms in a compound statement.
    constexpr std::size_t kTablesPerRead = 250;
    std::vector<std::int64_t> next(tables_.size(), 1);
    for (std::size_t first = 0; first < tables_.size(); first += kTablesPerRead) {
        std::string sql;
        for (std::size_t i = first; i < std::min(tables_.size(), first + kTablesPerRead); ++i) {
            if (i > first) sql += " UNION ALL ";
            sql += "SELECT " + std::to_string(i) + ", MAX(Z_PK) FROM " + ident(tables_[i].name);
        }
        SQLite::Statement max(*db_, sql);
        while (max.executeStep()) {
            const auto i = std::size_t(max.getColumn(0).getInt64());
            if (i < next.size() && !max.getColumn(1).isNull())
                next[i] = max.getColumn(1).getInt64() + 1;
        }
    }
    for (std::size_t i = 0; i < tables_.size(); ++i) {
        auto& t = tables_[i];
        if (auto it = stored.find(t.name); it != stored.end())
            next[i] = std::max(next[i], it->second);
        t.nextPk = std::max(t.nextPk, next[i]);
    }
}

// Nothing of this store was written by this process before this read, so it finds what opening
// would have found. On a failure the keys stay pending, and the next save fails on them.
void SqlStore::readPendingNextKeys() {
    if (!pendingNextKeys_) return;
    readNextKeys(*pendingNextKeys_);
    pendingNextKeys_.reset();
}

// Indexes do not change a model's hashes: a store of the same shape gets the ones a newer model
// declares here. Nothing is written when every index exists. `noneYet`: the tables were all made
// just now, so there is nothing to ask about.
void SqlStore::createMissingIndexes(bool noneYet) {
    std::set<std::string> existing;
    if (!noneYet) {
        SQLite::Statement names(*db_, "SELECT name FROM sqlite_master WHERE type = 'index'");
        while (names.executeStep()) existing.insert(names.getColumn(0).getString());
    }
    for (const auto& t : tables_) {
        for (const auto& c : t.columns) {
            std::string name = "Z_I_" + t.name + "_" + c.name;
            if (!c.indexed || existing.count(name)) continue;
            db_->exec("CREATE INDEX IF NOT EXISTS " + ident(name) + " ON " + ident(t.name) + " (" +
                      ident(c.name) + ")");
        }
    }
}

void SqlStore::migrate() {
    const auto stored = readMetadata();
    // A store last migrated to this very model needs no schema work, and no write at opening.
    // Its next keys are read when a key is first handed out or a save begins: a launch that only
    // reads never needs them.
    if (stored && stored->hashes == model_->versionHashes()) {
        pendingNextKeys_ = stored->nextKeys;
        createMissingIndexes();
        return;
    }
    // Immediate: the write lock is waited for up front, not refused on an upgrade later.
    SQLite::Transaction transaction(*db_, SQLite::TransactionBehavior::IMMEDIATE);
    db_->exec("CREATE TABLE IF NOT EXISTS Z_METADATA (Z_KEY TEXT PRIMARY KEY, Z_VALUE)");
    std::set<std::string> tables;
    SQLite::Statement names(*db_, "SELECT name FROM sqlite_master WHERE type = 'table'");
    while (names.executeStep()) tables.insert(names.getColumn(0).getString());
    // No store in the file yet (no metadata, no other table): every table is made below, empty,
    // and no key was ever handed out, so there are no indexes or keys to read.
    const bool empty = !stored && tables.size() == 1;
    for (auto& t : tables_) {
        if (!tables.count(t.name)) {
            std::string sql =
                "CREATE TABLE " + ident(t.name) + " (Z_PK INTEGER PRIMARY KEY, Z_ENT TEXT NOT NULL";
            for (const auto& c : t.columns) sql += ", " + ident(c.name) + " " + declType(c);
            db_->exec(sql + ")");
        } else {
            std::set<std::string> existing;
            SQLite::Statement info(*db_, "PRAGMA table_info(" + ident(t.name) + ")");
            while (info.executeStep()) existing.insert(info.getColumn(1).getString());
            for (const auto& c : t.columns) {
                if (existing.count(c.name)) continue;
                db_->exec("ALTER TABLE " + ident(t.name) + " ADD COLUMN " + ident(c.name) + " " +
                          declType(c));
                LOG_INFO("store {}: added column {}.{}", path_, t.name, c.name);
                if (!c.defaultValue.isNull()) {
                    // Old rows read the new attribute's default; the value is bound, not spliced.
                    SQLite::Statement fill(
                        *db_, "UPDATE " + ident(t.name) + " SET " + ident(c.name) + " = ?");
                    bindValue(fill, 1,
                              matching::coerce(c.defaultValue, c.type).value_or(base::Value()),
                              c.type);
                    fill.exec();
                }
            }
        }
    }
    createMissingIndexes(empty);
    if (!empty) readNextKeys(stored ? stored->nextKeys : decltype(Metadata::nextKeys){});
    for (const auto& [name, roots] : linkTables_) {
        db_->exec("CREATE TABLE IF NOT EXISTS " + ident(name) +
                  " (Z_SRC INTEGER NOT NULL, Z_DST INTEGER NOT NULL, PRIMARY KEY (Z_SRC, Z_DST)) "
                  "WITHOUT ROWID");
        db_->exec("CREATE INDEX IF NOT EXISTS " + ident("Z_I_" + name + "_DST") + " ON " +
                  ident(name) + " (Z_DST)");
    }
    db_->exec("DELETE FROM Z_METADATA WHERE Z_KEY LIKE 'hash:%'");
    SQLite::Statement hash(*db_, "INSERT INTO Z_METADATA (Z_KEY, Z_VALUE) VALUES (?, ?)");
    for (const auto& [entity, digest] : model_->versionHashes()) {
        hash.reset();
        hash.bind(1, "hash:" + entity);
        hash.bind(2, digest);
        hash.exec();
    }
    transaction.commit();
}

// True while no row was ever saved: no table holds one, and no key was ever handed out.
bool SqlStore::neverWritten() {
    try {
        for (const auto& t : tables_) {
            SQLite::Statement any(*db_, "SELECT EXISTS (SELECT 1 FROM " + ident(t.name) + ")");
            if (!any.executeStep() || any.getColumn(0).getInt() != 0) return false;
        }
        for (const auto& [name, roots] : linkTables_) {
            SQLite::Statement any(*db_, "SELECT EXISTS (SELECT 1 FROM " + ident(name) + ")");
            if (!any.executeStep() || any.getColumn(0).getInt() != 0) return false;
        }
        SQLite::Statement keys(*db_,
                               "SELECT EXISTS (SELECT 1 FROM Z_METADATA WHERE Z_KEY LIKE 'pk:%')");
        return keys.executeStep() && keys.getColumn(0).getInt() == 0;
    } catch (const SQLite::Exception& e) {
        LOG_WARNING("store {}: cannot tell whether it is empty: {}", path_, e.what());
        return false;
    }
}

base::Status SqlStore::wipe() {
    if (readOnly_) return storeError(Store::SaveFailed, "the store is open read-only");
    // An empty store is what a wipe would make: keep its files (a first launch fills a store it
    // has just created).
    if (db_ && neverWritten()) {
        LOG_INFO("store {}: data reset (already empty)", path_);
        return {};
    }
    clearStatements();
    db_.reset();
    auto removed = removeFiles(path_);
    if (!removed) LOG_ERROR("store wipe: {}", removed.error().description());
    LOG_INFO("store {}: data reset", path_);
    return openDatabase();
}

SQLite::Statement& SqlStore::statement(const std::string& sql) {
    if (!db_) throw std::runtime_error("store is not open");
    auto it = statements_.find(sql);
    if (it == statements_.end())
        it = statements_.emplace(sql, std::make_unique<SQLite::Statement>(*db_, sql)).first;
    rewind(*it->second);
    return *it->second;
}

void SqlStore::clearStatements() {
    for (auto& t : tables_) t.insertStatement = nullptr;
    statements_.clear();
}

void SqlStore::bindValue(SQLite::Statement& st, int index, const base::Value& v, AttributeType type,
                         bool borrow) {
    if (v.isNull()) {
        st.bind(index);
        return;
    }
    if (type == AttributeType::Transformable) {
        base::Data bytes = matching::encodeValue(v);
        st.bind(index, bytes.data(), int(bytes.size()));
        return;
    }
    switch (v.type()) {
        case base::Value::Type::Bool:
            st.bind(index, *v.getBool() ? 1 : 0);
            return;
        case base::Value::Type::Integer:
            st.bind(index, static_cast<std::int64_t>(*v.getInteger()));
            return;
        case base::Value::Type::Double:
            st.bind(index, *v.getDouble());
            return;
        case base::Value::Type::Date:
            st.bind(index, v.getDate()->seconds());
            return;
        case base::Value::Type::String:
            if (borrow)
                st.bindNoCopy(index, *v.getString());
            else
                st.bind(index, *v.getString());
            return;
        case base::Value::Type::Data:
            if (borrow)
                st.bindNoCopy(index, v.getData()->data(), int(v.getData()->size()));
            else
                st.bind(index, v.getData()->data(), int(v.getData()->size()));
            return;
        default: {
            base::Data bytes = matching::encodeValue(v);
            st.bind(index, bytes.data(), int(bytes.size()));
        }
    }
}

base::Value SqlStore::readValue(const SQLite::Column& c, AttributeType type) const {
    // The column's type is asked once: each ask is a call into SQLite.
    const int stored = c.getType();
    if (stored == SQLITE_NULL) return {};
    const bool numeric = stored == SQLITE_INTEGER || stored == SQLITE_FLOAT;
    switch (type) {
        case AttributeType::Integer16:
        case AttributeType::Integer32:
        case AttributeType::Integer64:
            if (stored == SQLITE_INTEGER)
                return base::Value(static_cast<std::int64_t>(c.getInt64()));
            if (stored == SQLITE_FLOAT)
                return matching::coerce(base::Value(c.getDouble()), type).value_or(base::Value());
            return {};
        case AttributeType::Double:
            return numeric ? base::Value(c.getDouble()) : base::Value();
        case AttributeType::Boolean:
            return numeric ? base::Value(c.getInt64() != 0) : base::Value();
        case AttributeType::Date:
            return numeric ? base::Value(base::Time::fromSeconds(c.getDouble())) : base::Value();
        case AttributeType::String:
            return stored == SQLITE_BLOB ? base::Value() : base::Value(c.getString());
        case AttributeType::Binary: {
            auto* p = static_cast<const std::uint8_t*>(c.getBlob());
            return base::Value(base::Data(p, p + c.getBytes()));
        }
        case AttributeType::Transformable: {
            if (stored != SQLITE_BLOB) return {};
            auto* p = static_cast<const std::uint8_t*>(c.getBlob());
            auto v = matching::decodeValue(base::Data(p, p + c.getBytes()));
            if (!v) {
                LOG_WARNING("store {}: unreadable transformable value in {}", path_, c.getName());
                return {};
            }
            return *v;
        }
    }
    return {};
}

const Entity* SqlStore::entityNamed(int root, const char* name) const {
    if (!name) return nullptr;
    for (const Entity* e : tables_[std::size_t(root)].root->hierarchy())
        if (e->name() == name) return e;
    return nullptr;
}

// SQL that is true when row d (of the destination table) is related to row t through `rel`.
std::string SqlStore::relatedCondition(const Relationship& rel) const {
    if (!rel.toMany) return "d.Z_PK = t." + ident(rel.name);
    if (rel.joinTable.empty()) return "d." + ident(rel.inverse) + " = t.Z_PK";
    if (rel.ownsJoinRows)
        return "d.Z_PK IN (SELECT Z_DST FROM " + ident(rel.joinTable) + " WHERE Z_SRC = t.Z_PK)";
    return "d.Z_PK IN (SELECT Z_SRC FROM " + ident(rel.joinTable) + " WHERE Z_DST = t.Z_PK)";
}

base::Status SqlStore::compile(const Entity& e, const Predicate& p, std::string& sql,
                               std::vector<base::Value>& binds) const {
    const Predicate::Node& n = p.node();
    switch (n.op) {
        case Op::True:
            sql += "1";
            return {};
        case Op::And:
        case Op::Or:
            sql += "(";
            for (std::size_t i = 0; i < n.children.size(); ++i) {
                if (i) sql += n.op == Op::And ? " AND " : " OR ";
                BASE_TRY(compile(e, n.children[i], sql, binds));
            }
            sql += ")";
            return {};
        case Op::Not:
            sql += "NOT (";
            BASE_TRY(compile(e, n.children.front(), sql, binds));
            sql += ")";
            return {};
        default:
            return compileLeaf(e, n, sql, binds);
    }
}

// Every leaf is two-valued (never SQL NULL) so NOT behaves as it does in memory.
base::Status SqlStore::compileLeaf(const Entity& e, const Predicate::Node& n, std::string& sql,
                                   std::vector<base::Value>& binds) const {
    if (!n.operand.variable.empty())
        return storeError(Store::BadRequest, "unsubstituted variable $" + n.operand.variable);
    if (n.op == Op::Count) {
        const Relationship* rel = e.relationship(n.key);
        if (!rel) return storeError(Store::BadRequest, e.name() + " has no relationship " + n.key);
        auto count = matching::coerce(n.operand.value, AttributeType::Integer64);
        if (!count || count->isNull()) return storeError(Store::BadRequest, "count needs a number");
        sql += "((SELECT COUNT(*) FROM " +
               ident(tables_[std::size_t(rel->destinationEntity->rootIndex())].name) + " d WHERE " +
               relatedCondition(*rel) + ") " + sqlOp(n.cmp) + " ?)";
        binds.push_back(*count);
        return {};
    }
    std::string column;
    const Attribute* attr = nullptr;
    const Relationship* via = nullptr;
    if (auto dot = n.key.find('.'); dot != std::string::npos) {
        via = e.relationship(std::string_view(n.key).substr(0, dot));
        if (!via)
            return storeError(Store::BadRequest,
                              e.name() + " has no relationship for key " + n.key);
        std::string name = n.key.substr(dot + 1);
        for (const Entity* d : via->destinationEntity->hierarchy())
            if ((attr = d->attribute(name))) break;
        column = "d." + ident(name);
    } else {
        attr = e.attribute(n.key);
        column = "t." + ident(n.key);
    }
    if (!attr)
        return storeError(Store::BadRequest, e.name() + " has no attribute for key " + n.key);

    auto coerced = [&](const base::Value& v) -> base::Result<base::Value> {
        auto c = matching::coerce(v, attr->type);
        if (!c)
            return storeError(Store::BadRequest,
                              "value " + v.description() + " does not fit " + n.key);
        if (attr->type == AttributeType::Transformable && !c->isNull())
            return base::Value(matching::encodeValue(*c));
        return *c;
    };
    bool ci = n.caseInsensitive && attr->type == AttributeType::String;
    std::string lhs = ci ? "z_fold(" + column + ")" : column;
    std::string rhs = ci ? "z_fold(?)" : "?";
    std::string leaf;
    switch (n.op) {
        case Op::Equal:
        case Op::NotEqual: {
            leaf = lhs + (n.op == Op::Equal ? " IS " : " IS NOT ") + rhs;
            binds.push_back(BASE_TRY(coerced(n.operand.value)));
            break;
        }
        case Op::Less:
        case Op::LessOrEqual:
        case Op::Greater:
        case Op::GreaterOrEqual: {
            auto v = BASE_TRY(coerced(n.operand.value));
            if (v.isNull()) {
                leaf = "0";
                break;
            }
            leaf = "(" + column + " IS NOT NULL AND " + lhs + " " + sqlOp(n.op) + " " + rhs + ")";
            binds.push_back(std::move(v));
            break;
        }
        case Op::In: {
            std::string list;
            std::size_t count = 0;
            for (const auto& item : n.values) {
                auto v = BASE_TRY(coerced(item));
                if (v.isNull()) continue;
                list += list.empty() ? "?" : ", ?";
                binds.push_back(std::move(v));
                ++count;
            }
            // Lists grow to a power of two by repeating the last value, so that the statement
            // cache holds a few shapes of a query however many values callers pass.
            for (std::size_t padded = count; count && (padded & (padded - 1)); ++padded) {
                list += ", ?";
                base::Value last = binds.back();
                binds.push_back(std::move(last));
            }
            leaf = list.empty()
                       ? "0"
                       : "(" + column + " IS NOT NULL AND " + column + " IN (" + list + "))";
            break;
        }
        case Op::BeginsWith:
        case Op::Contains:
        case Op::EndsWith: {
            if (attr->type != AttributeType::String)
                return storeError(Store::BadRequest, "text match on non-text key " + n.key);
            if (!n.operand.value.isString()) {
                leaf = "0";
                break;
            }
            leaf = "z_text(" + std::to_string(int(n.op)) + ", " + column + ", ?, " +
                   (n.caseInsensitive ? "1" : "0") + ")";
            binds.push_back(n.operand.value);
            break;
        }
        default:
            return storeError(Store::BadRequest, "unsupported predicate on " + n.key);
    }
    if (!via) {
        sql += leaf;
        return {};
    }
    sql += "EXISTS (SELECT 1 FROM " +
           ident(tables_[std::size_t(via->destinationEntity->rootIndex())].name) + " d WHERE " +
           relatedCondition(*via) + " AND " + leaf + ")";
    return {};
}

base::Status SqlStore::selectSql(const FetchRequest& request, const Entity& e, bool countOnly,
                                 std::string& sql, std::vector<base::Value>& binds) const {
    const Table& t = tables_[std::size_t(e.rootIndex())];
    if (countOnly)
        sql = "SELECT COUNT(*)";
    else if (request.includesPropertyValues)
        sql = "SELECT " + t.selectColumns;
    else
        sql = "SELECT t.Z_PK, t.Z_ENT";
    sql += " FROM " + ident(t.name) + " t WHERE ";
    // Rows of the requested entities only; a root with its subentities needs no filter.
    if (e.parent() || !request.includesSubentities) {
        sql += "t.Z_ENT IN (";
        std::size_t i = 0;
        for (const Entity* sub : e.hierarchy()) {
            if (!request.includesSubentities && sub != &e) continue;
            sql += i++ ? ", ?" : "?";
            binds.push_back(base::Value(sub->name()));
        }
        sql += ") AND ";
    }
    BASE_TRY(compile(e, request.predicate, sql, binds));
    if (countOnly) return {};
    sql += " ORDER BY ";
    for (const auto& s : request.sortDescriptors) {
        std::string expr;
        const Attribute* attr = nullptr;
        if (auto dot = s.key.find('.'); dot != std::string::npos) {
            const Relationship* rel = e.relationship(std::string_view(s.key).substr(0, dot));
            if (!rel || rel->toMany)
                return storeError(Store::BadRequest, "cannot sort " + e.name() + " by " + s.key);
            std::string name = s.key.substr(dot + 1);
            for (const Entity* d : rel->destinationEntity->hierarchy())
                if ((attr = d->attribute(name))) break;
            expr = "(SELECT d." + ident(name) + " FROM " +
                   ident(tables_[std::size_t(rel->destinationEntity->rootIndex())].name) +
                   " d WHERE d.Z_PK = t." + ident(rel->name) + ")";
        } else {
            attr = e.attribute(s.key);
            expr = "t." + ident(s.key);
        }
        if (!attr) return storeError(Store::BadRequest, "cannot sort " + e.name() + " by " + s.key);
        if (s.caseInsensitive && attr->type == AttributeType::String) expr = "z_fold(" + expr + ")";
        sql += expr + (s.ascending ? " ASC, " : " DESC, ");
    }
    sql += "t.Z_PK";
    if (request.limit || request.offset) {
        sql += " LIMIT ? OFFSET ?";
        binds.push_back(
            base::Value(request.limit ? std::int64_t(request.limit) : std::int64_t(-1)));
        binds.push_back(base::Value(std::int64_t(request.offset)));
    }
    return {};
}

void SqlStore::readRowInto(SQLite::Statement& st, int first, Row& row) const {
    const Layout& layout = layouts_.at(row.entity);
    const auto& attrs = row.entity->attributes();
    const auto& rels = row.entity->relationships();
    row.values.resize(attrs.size());
    row.toOne.assign(rels.size(), ObjectId{});
    for (std::size_t i = 0; i < attrs.size(); ++i)
        row.values[i] = readValue(st.getColumn(first + layout.attributeColumn[i]), attrs[i].type);
    for (std::size_t i = 0; i < rels.size(); ++i) {
        if (layout.relationshipColumn[i] < 0) continue;
        auto c = st.getColumn(first + layout.relationshipColumn[i]);
        if (c.isInteger())
            row.toOne[i] = ObjectId{rels[i].destinationEntity->rootIndex(), c.getInt64()};
    }
}

base::Result<SQLite::Statement*> SqlStore::boundSelect(const FetchRequest& request, const Entity& e,
                                                       bool countOnly,
                                                       std::vector<base::Value>& binds) {
    std::string sql;
    BASE_TRY(selectSql(request, e, countOnly, sql, binds));
    auto& st = statement(sql);
    for (std::size_t i = 0; i < binds.size(); ++i)
        bindValue(st, int(i + 1), binds[i], AttributeType::Integer64, true);
    return &st;
}

base::Result<std::vector<SqlStore::Row>> SqlStore::fetch(
    const FetchRequest& request, const std::function<bool(ObjectId)>& needsValues) {
    const Entity* e = model_->findEntity(request.entity);
    if (!e) return storeError(Store::BadRequest, "no entity " + request.entity);
    try {
        std::vector<base::Value> binds;  // bound without copies: kept until the steps end
        auto select = boundSelect(request, *e, false, binds);
        if (!select) return select.error();
        auto& st = **select;
        ReadScope done(st);
        std::vector<Row> rows;
        while (st.executeStep()) {
            Row row;
            row.id = ObjectId{e->rootIndex(), st.getColumn(0).getInt64()};
            row.entity = entityNamed(e->rootIndex(), st.getColumn(1).getText(nullptr));
            if (!row.entity) continue;  // an entity the model no longer has
            if (request.includesPropertyValues && (!needsValues || needsValues(row.id)))
                readRowInto(st, 2, row);
            rows.push_back(std::move(row));
        }
        return rows;
    } catch (const std::exception& ex) {
        LOG_ERROR("store fetch of {} failed: {}", request.entity, ex.what());
        return storeError(Store::BadRequest, std::string("fetch failed: ") + ex.what());
    }
}

base::Result<std::size_t> SqlStore::count(const FetchRequest& request) {
    const Entity* e = model_->findEntity(request.entity);
    if (!e) return storeError(Store::BadRequest, "no entity " + request.entity);
    try {
        std::vector<base::Value> binds;  // bound without copies: kept until the steps end
        auto select = boundSelect(request, *e, true, binds);
        if (!select) return select.error();
        auto& st = **select;
        ReadScope done(st);
        std::size_t total = st.executeStep() ? std::size_t(st.getColumn(0).getInt64()) : 0;
        total = total > request.offset ? total - request.offset : 0;
        if (request.limit) total = std::min(total, request.limit);
        return total;
    } catch (const std::exception& ex) {
        LOG_ERROR("store count of {} failed: {}", request.entity, ex.what());
        return storeError(Store::BadRequest, std::string("count failed: ") + ex.what());
    }
}

base::Result<std::optional<SqlStore::Row>> SqlStore::row(ObjectId id) {
    if (id.root < 0 || std::size_t(id.root) >= tables_.size())
        return storeError(Store::NotFound, "bad object id " + id.description());
    const Table& t = tables_[std::size_t(id.root)];
    try {
        auto& st = statement(t.rowSql);
        ReadScope done(st);
        st.bind(1, static_cast<std::int64_t>(id.pk));
        if (!st.executeStep()) return std::optional<Row>();
        Row row;
        row.id = id;
        row.entity = entityNamed(id.root, st.getColumn(1).getText(nullptr));
        if (!row.entity) return std::optional<Row>();
        readRowInto(st, 2, row);
        return std::optional<Row>(std::move(row));
    } catch (const std::exception& ex) {
        LOG_ERROR("store read of {} failed: {}", id.description(), ex.what());
        return storeError(Store::NotFound, std::string("read failed: ") + ex.what());
    }
}

base::Result<std::vector<std::pair<ObjectId, const Entity*>>> SqlStore::relatedIds(
    const Entity& entity, ObjectId id, const Relationship& rel) {
    int destRoot = rel.destinationEntity->rootIndex();
    const Table& d = tables_[std::size_t(destRoot)];
    std::string sql = "SELECT d.Z_PK, d.Z_ENT FROM " + ident(d.name) + " d WHERE ";
    if (rel.joinTable.empty())
        sql += "d." + ident(rel.inverse) + " = ?";
    else if (rel.ownsJoinRows)
        sql += "d.Z_PK IN (SELECT Z_DST FROM " + ident(rel.joinTable) + " WHERE Z_SRC = ?)";
    else
        sql += "d.Z_PK IN (SELECT Z_SRC FROM " + ident(rel.joinTable) + " WHERE Z_DST = ?)";
    try {
        auto& st = statement(sql + " ORDER BY d.Z_PK");
        ReadScope done(st);
        st.bind(1, static_cast<std::int64_t>(id.pk));
        std::vector<std::pair<ObjectId, const Entity*>> out;
        while (st.executeStep()) {
            const Entity* e = entityNamed(destRoot, st.getColumn(1).getText(nullptr));
            if (e) out.emplace_back(ObjectId{destRoot, st.getColumn(0).getInt64()}, e);
        }
        return out;
    } catch (const std::exception& ex) {
        LOG_ERROR("store read of {}.{} failed: {}", entity.name(), rel.name, ex.what());
        return storeError(Store::NotFound, std::string("relationship read failed: ") + ex.what());
    }
}

base::Status SqlStore::write(const std::function<void()>& writes) {
    if (readOnly_) return storeError(Store::SaveFailed, "the store is open read-only");
    try {
        if (!db_) throw std::runtime_error("store is not open");
        SQLite::Transaction transaction(*db_, SQLite::TransactionBehavior::IMMEDIATE);
        readPendingNextKeys();
        writes();
        savePkCounters();
        transaction.commit();
    } catch (const std::exception& e) {
        LOG_ERROR("store save failed: {}", e.what());
        return storeError(Store::SaveFailed, std::string("save failed: ") + e.what());
    }
    for (auto& t : tables_) t.pkDirty = false;  // written for good only now
    return {};
}

std::int64_t SqlStore::allocatePk(int root) {
    try {
        readPendingNextKeys();
    } catch (const std::exception& e) {
        LOG_ERROR("store {}: cannot read the next keys: {}", path_, e.what());
    }
    Table& t = tables_[std::size_t(root)];
    t.pkDirty = true;
    return t.nextPk++;
}

void SqlStore::insertRow(const Entity& e, ObjectId id, std::span<const base::Value> values,
                         std::span<const ObjectId> toOne) {
    const Table& t = tables_[std::size_t(id.root)];
    Table& table = tables_[std::size_t(id.root)];
    if (!table.insertStatement) table.insertStatement = &statement(t.insertSql);
    auto& st = *table.insertStatement;
    const Layout& layout = layouts_.at(&e);
    // Every column is bound below when the entity has them all (no sibling in its table adds
    // any); else the others must read null.
    std::size_t covered = values.size();
    for (int column : layout.relationshipColumn) covered += column >= 0 ? 1 : 0;
    if (covered == t.columns.size())
        st.tryReset();
    else
        rewind(st);
    st.bind(1, static_cast<std::int64_t>(id.pk));
    st.bindNoCopy(2, e.name());
    for (std::size_t i = 0; i < values.size(); ++i)
        bindValue(st, 3 + layout.attributeColumn[i], values[i], e.attributes()[i].type, true);
    for (std::size_t i = 0; i < toOne.size(); ++i) {
        if (layout.relationshipColumn[i] < 0) continue;
        if (toOne[i].isValid())
            st.bind(3 + layout.relationshipColumn[i], static_cast<std::int64_t>(toOne[i].pk));
        else
            st.bind(3 + layout.relationshipColumn[i]);
    }
    st.exec();
}

void SqlStore::updateRow(const Entity& e, ObjectId id, std::span<const base::Value> values,
                         std::span<const ObjectId> toOne) {
    const Table& t = tables_[std::size_t(id.root)];
    auto& st = statement(t.updateSql);
    st.bindNoCopy(1, e.name());
    const Layout& layout = layouts_.at(&e);
    for (std::size_t i = 0; i < values.size(); ++i)
        bindValue(st, 2 + layout.attributeColumn[i], values[i], e.attributes()[i].type, true);
    for (std::size_t i = 0; i < toOne.size(); ++i)
        if (layout.relationshipColumn[i] >= 0 && toOne[i].isValid())
            st.bind(2 + layout.relationshipColumn[i], static_cast<std::int64_t>(toOne[i].pk));
    st.bind(int(t.columns.size()) + 2, static_cast<std::int64_t>(id.pk));
    st.exec();
}

void SqlStore::deleteRow(ObjectId id) {
    const Table& t = tables_[std::size_t(id.root)];
    auto& st = statement(t.deleteSql);
    st.bind(1, static_cast<std::int64_t>(id.pk));
    st.exec();
    for (const auto& [name, roots] : linkTables_) {
        for (const auto& [root, column] :
             {std::pair{roots.first, "Z_SRC"}, std::pair{roots.second, "Z_DST"}}) {
            if (root != id.root) continue;
            auto& del = statement("DELETE FROM " + ident(name) + " WHERE " + column + " = ?");
            del.bind(1, static_cast<std::int64_t>(id.pk));
            del.exec();
        }
    }
}

void SqlStore::replaceLinks(const Relationship& rel, ObjectId source,
                            const std::vector<ObjectId>& targets) {
    if (rel.joinTable.empty() || !rel.ownsJoinRows) return;
    auto& del = statement("DELETE FROM " + ident(rel.joinTable) + " WHERE Z_SRC = ?");
    del.bind(1, static_cast<std::int64_t>(source.pk));
    del.exec();
    for (const ObjectId& target : targets) {
        auto& ins = statement("INSERT OR IGNORE INTO " + ident(rel.joinTable) +
                              " (Z_SRC, Z_DST) VALUES (?, ?)");
        ins.bind(1, static_cast<std::int64_t>(source.pk));
        ins.bind(2, static_cast<std::int64_t>(target.pk));
        ins.exec();
    }
}

std::vector<std::int64_t> SqlStore::deleteAll(const Entity& entity,
                                              const std::vector<const Relationship*>& nullify) {
    auto kinds = [](const Entity& e) {
        std::string list = "?";
        for (std::size_t i = 1; i < e.hierarchy().size(); ++i) list += ", ?";
        return list;
    };
    auto bindKinds = [](SQLite::Statement& st, const Entity& e, int first) {
        for (const Entity* sub : e.hierarchy()) st.bind(first++, sub->name());
        return first;
    };
    const Table& t = tables_[std::size_t(entity.rootIndex())];
    std::string rows =
        "SELECT Z_PK FROM " + ident(t.name) + " WHERE Z_ENT IN (" + kinds(entity) + ")";
    std::vector<std::int64_t> keys;
    {
        SQLite::Statement select(*db_, rows);
        bindKinds(select, entity, 1);
        while (select.executeStep()) keys.push_back(select.getColumn(0).getInt64());
    }
    if (keys.empty()) return keys;
    for (const Relationship* rel : nullify) {
        const Relationship* inverse = rel->inverseRelationship;
        if (!inverse || inverse->toMany) continue;  // a to-many inverse reads this side's rows
        const Entity& holder = *rel->destinationEntity;
        SQLite::Statement clear(
            *db_, "UPDATE " + ident(tables_[std::size_t(holder.rootIndex())].name) + " SET " +
                      ident(inverse->name) + " = NULL WHERE Z_ENT IN (" + kinds(holder) + ") AND " +
                      ident(inverse->name) + " IN (" + rows + ")");
        bindKinds(clear, entity, bindKinds(clear, holder, 1));
        clear.exec();
    }
    for (const auto& [name, roots] : linkTables_) {
        for (const auto& [root, column] :
             {std::pair{roots.first, "Z_SRC"}, std::pair{roots.second, "Z_DST"}}) {
            if (root != entity.rootIndex()) continue;
            SQLite::Statement del(
                *db_, "DELETE FROM " + ident(name) + " WHERE " + column + " IN (" + rows + ")");
            bindKinds(del, entity, 1);
            del.exec();
        }
    }
    // When every row of the table goes, a delete without a condition lets SQLite drop the table's
    // and its indexes' pages whole instead of taking the rows out one by one.
    SQLite::Statement count(*db_, "SELECT COUNT(*) FROM " + ident(t.name));
    bool everyRow =
        count.executeStep() && count.getColumn(0).getInt64() == std::int64_t(keys.size());
    SQLite::Statement del(*db_, "DELETE FROM " + ident(t.name) +
                                    (everyRow ? "" : " WHERE Z_ENT IN (" + kinds(entity) + ")"));
    if (!everyRow) bindKinds(del, entity, 1);
    del.exec();
    return keys;
}

void SqlStore::savePkCounters() {
    for (auto& t : tables_) {
        if (!t.pkDirty) continue;
        auto& st = statement("INSERT OR REPLACE INTO Z_METADATA (Z_KEY, Z_VALUE) VALUES (?, ?)");
        st.bind(1, "pk:" + t.name);
        st.bind(2, static_cast<std::int64_t>(t.nextPk));
        st.exec();
    }
}

}  // namespace store
