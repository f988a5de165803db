#pragma once

// Internal to the store library (includes SQLiteCpp): the SQL side of a Store. Not for use
// outside src/platform/store.

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/base/Error.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/Model.h"
#include "platform/store/ObjectId.h"

namespace store {

// One table per hierarchy root: Z_PK, Z_ENT (entity name), then a column for every attribute and
// every to-one relationship of the hierarchy. Many-to-many and inverse-less to-many
// relationships use link tables (Z_SRC, Z_DST). Z_METADATA keeps version hashes and the next
// primary key of each table.
class SqlStore {
  public:
    struct Column {
        std::string name;
        bool isForeignKey = false;
        AttributeType type = AttributeType::Integer64;
        base::Value defaultValue;
        bool indexed = false;
    };
    struct Table {
        const Entity* root = nullptr;
        std::string name;
        std::vector<Column> columns;
        std::int64_t nextPk = 1;
        bool pkDirty = false;
        std::string insertSql, updateSql, deleteSql, rowSql;  // prepared once, reused
        std::string selectColumns;                            // "t.Z_PK, t.Z_ENT, t.\"a\", ..."
        SQLite::Statement* insertStatement = nullptr;         // owned by the statement cache
    };
    // Column of each attribute and relationship slot of one entity (-1: none).
    struct Layout {
        std::vector<int> attributeColumn;
        std::vector<int> relationshipColumn;
    };
    // One fetched row: identity, entity, and (when values were read) its values.
    struct Row {
        ObjectId id;
        const Entity* entity = nullptr;
        std::vector<base::Value> values;  // by attribute slot
        std::vector<ObjectId> toOne;      // by relationship slot
    };

    static base::Result<std::unique_ptr<SqlStore>> open(std::shared_ptr<const Model> model,
                                                        const std::string& path,
                                                        bool readOnly = false);
    // The store's file, then what SQLite keeps beside it: each name is the path and a suffix.
    static constexpr const char* kFileSuffixes[] = {"", "-wal", "-shm", "-journal"};

    // Another user's entry among them is refused before any is removed.
    static base::Status removeFiles(const std::string& path);
    // Whether what lies at `path` and beside it (journal, log, shared memory) can be SQLite's:
    // each absent or a regular file of its own that opens (read-write unless `readOnly`). A
    // folder, a named pipe, a link or a file that cannot be opened gives Store::Corrupt. Looked
    // at without following links, opened without blocking.
    static base::Status checkFiles(const std::string& path, bool readOnly);

    const std::string& path() const { return path_; }
    bool isReadOnly() const { return readOnly_; }
    const std::shared_ptr<const Model>& model() const { return model_; }

    base::Status wipe();

    // Reads.
    // `needsValues` (when given) is asked for each row's identity: a row it declines comes
    // without values, as its object holds them already.
    base::Result<std::vector<Row>> fetch(const FetchRequest& request,
                                         const std::function<bool(ObjectId)>& needsValues = {});
    base::Result<std::size_t> count(const FetchRequest& request);
    base::Result<std::optional<Row>> row(ObjectId id);
    // Identities (and entities) of the objects related through a to-many relationship.
    base::Result<std::vector<std::pair<ObjectId, const Entity*>>> relatedIds(
        const Entity& entity, ObjectId id, const Relationship& rel);

    // Runs `writes` and the key counters in one SQLite::Transaction and commits. An exception
    // from `writes` or the commit rolls the transaction back and gives an error; nothing is
    // written then.
    base::Status write(const std::function<void()>& writes);

    // Writes, for inside write(); they throw on failure.
    std::int64_t allocatePk(int root);
    void insertRow(const Entity& e, ObjectId id, std::span<const base::Value> values,
                   std::span<const ObjectId> toOne);
    void updateRow(const Entity& e, ObjectId id, std::span<const base::Value> values,
                   std::span<const ObjectId> toOne);
    void deleteRow(ObjectId id);
    void replaceLinks(const Relationship& rel, ObjectId source,
                      const std::vector<ObjectId>& targets);
    // Deletes every row of `entity` and its subentities in a few statements: the to-one columns
    // that point at them through the inverse of a relationship in `nullify` are cleared, their
    // link rows go. Gives the keys of the deleted rows.
    std::vector<std::int64_t> deleteAll(const Entity& entity,
                                        const std::vector<const Relationship*>& nullify);

  private:
    SqlStore(std::shared_ptr<const Model> model, std::string path, bool readOnly);
    base::Status openDatabase();
    void buildSchema();
    void migrate();
    void createMissingIndexes(bool noneYet = false);
    struct Metadata {
        std::map<std::string, std::string> hashes;                  // by entity
        std::map<std::string, std::int64_t, std::less<>> nextKeys;  // by table
    };
    std::optional<Metadata> readMetadata() const;
    void readNextKeys(const std::map<std::string, std::int64_t, std::less<>>& stored);
    void readPendingNextKeys();
    bool neverWritten();
    void readPkCounters();
    SQLite::Statement& statement(const std::string& sql);
    // `borrow`: the value outlives the statement's next step, so text and bytes are not copied.
    void bindValue(SQLite::Statement& st, int index, const base::Value& v, AttributeType type,
                   bool borrow = false);
    void clearStatements();
    base::Value readValue(const SQLite::Column& column, AttributeType type) const;
    const Entity* entityNamed(int root, const char* name) const;
    base::Status compile(const Entity& e, const Predicate& p, std::string& sql,
                         std::vector<base::Value>& binds) const;
    base::Status compileLeaf(const Entity& e, const Predicate::Node& n, std::string& sql,
                             std::vector<base::Value>& binds) const;
    std::string relatedCondition(const Relationship& rel) const;
    base::Status selectSql(const FetchRequest& request, const Entity& e, bool countOnly,
                           std::string& sql, std::vector<base::Value>& binds) const;
    // The request's SELECT (or count) prepared with its values bound; `binds` holds the values,
    // bound without copies, so it must outlive the steps. Throws as SQLiteCpp does.
    base::Result<SQLite::Statement*> boundSelect(const FetchRequest& request, const Entity& e,
                                                 bool countOnly, std::vector<base::Value>& binds);
    void readRowInto(SQLite::Statement& st, int firstColumn, Row& row) const;
    std::string columnList(const Table& t) const;
    void savePkCounters();
    // The stored counters of a store opened without migration, until its next keys are read.
    std::optional<std::map<std::string, std::int64_t, std::less<>>> pendingNextKeys_;

    std::shared_ptr<const Model> model_;
    std::string path_;
    bool readOnly_ = false;
    std::unique_ptr<SQLite::Database> db_;
    std::vector<Table> tables_;
    std::unordered_map<const Entity*, Layout> layouts_;
    std::map<std::string, std::pair<int, int>>
        linkTables_;  // name -> (source root, destination root)
    std::unordered_map<std::string, std::unique_ptr<SQLite::Statement>> statements_;
};

}  // namespace store
