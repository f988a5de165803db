/*
 * Runs QVDataBaseManager against store files in the documents folder and checks what it fetches,
 * saves and refuses. SetUp registers a model factory under the name "Shop"; a manager built with
 * that name loads the model and opens the file on first use, so settings such as read-only are
 * made before the first fetch. Each test expects to start with no saved items. Several tests open
 * a second manager on the same file to see what was really written, not just held in memory by the
 * first.
 */
#include <gtest/gtest.h>

#include "platform/base/Files.h"
#include "platform/store/Model.h"
#include "qv/QVDataBaseManager.h"

namespace {

using store::AttributeType;

// Each flag makes one difference from the registered "Shop" model: a further attribute on an
// existing entity, or a further entity. The hash check needs these variants to differ from the
// stored model in nothing else.
store::Model shopModel(bool extraAttribute = false, bool extraEntity = false) {
    store::Model model;
    auto item = model.entity("Item");
    item.attribute("name", AttributeType::String).attribute("rank", AttributeType::Integer32);
    if (extraAttribute) item.attribute("price", AttributeType::Double);
    model.entity("Shelf").attribute("label", AttributeType::String);
    if (extraEntity) model.entity("Basket").attribute("size", AttributeType::Integer32);
    return model;
}

class QVDataBaseManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        QVDataBaseManager::registerModel("Shop", [] { return shopModel(); });
    }

    // Items "a".."e" with ranks 5..1, saved.
    void fill(QVDataBaseManager& db) {
        const char* names[] = {"a", "b", "c", "d", "e"};
        for (int i = 0; i < 5; ++i) {
            auto item = db.insertObjectWithName("Item");
            ASSERT_TRUE(item);
            ASSERT_TRUE(item->set("name", names[i]));
            // Ranks run against the names: "a" gets 5 and "e" gets 1. An order by rank therefore
            // can't pass for an order by name.
            ASSERT_TRUE(item->set("rank", 5 - i));
        }
        ASSERT_TRUE(db.saveAll());
    }

    static std::vector<std::string> names(
        const std::optional<QVDataBaseManager::Objects>& objects) {
        std::vector<std::string> out;
        // A fetch that failed (empty optional) must stay distinct from one that matched nothing
        // (empty list), so it gets a marker no item is named after.
        if (!objects) return {"<none>"};
        for (const auto& o : *objects) out.push_back(o->value("name").stringValue("?"));
        return out;
    }
};

TEST_F(QVDataBaseManagerTest, StoreLivesInDocumentsUnderTheModelName) {
    QVDataBaseManager db("Shop");
    EXPECT_EQ(db.path(), base::files::join(base::files::documentsPath(), "Shop.sqlite"));
    EXPECT_FALSE(db.model());  // nothing is loaded before first use
    fill(db);
    EXPECT_TRUE(db.model());
    EXPECT_TRUE(base::files::exists(db.path()));
}

TEST_F(QVDataBaseManagerTest, Fetches) {
    QVDataBaseManager db("Shop");
    fill(db);
    // Shares rank 1 with "e", so a match on that rank has two results. By name it falls between
    // "c" and "d".
    auto second = db.insertObjectWithName("Item");
    ASSERT_TRUE(second->set("name", "c2"));
    ASSERT_TRUE(second->set("rank", 1));
    ASSERT_TRUE(db.saveAll());

    using store::Predicate;
    std::vector<store::SortDescriptor> byName{{"name", true, false}};
    struct Case {
        const char* what;
        std::optional<QVDataBaseManager::Objects> actual;
        std::vector<std::string> expected;
    };
    // The fetches run while this array is built, so all of them see the six saved items; the loop
    // below only compares. Rank 2 or less holds for "d" (2), "e" (1) and "c2" (1), which sort by
    // name to c2, d, e.
    const Case cases[] = {
        {"property match, ascending by it",
         db.objects("Item", "rank", base::Value(1)),
         {"e", "c2"}},
        {"limit 0 gives every match",
         db.objects("Item", Predicate::le("rank", 2), byName, 0),
         {"c2", "d", "e"}},
        {"negative limit gives every match",
         db.objects("Item", Predicate::le("rank", 2), byName, -1),
         {"c2", "d", "e"}},
        {"limit 2", db.objects("Item", Predicate::le("rank", 2), byName, 2), {"c2", "d"}},
        {"no predicate fetches all",
         db.objects("Item", Predicate(), byName, 0),
         {"a", "b", "c", "c2", "d", "e"}},
        {"nothing matches", db.objects("Item", "name", base::Value("zz")), {}},
        {"unknown entity", db.objectsWithName("Nope"), {"<none>"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(names(c.actual), c.expected);
    }
    EXPECT_EQ(db.objectsWithName("Item")->size(), 6u);

    // No saveAll follows, so the five items a second manager finds show that the removal itself
    // reached the file.
    db.removeObject(second);
    QVDataBaseManager again("Shop");
    EXPECT_EQ(again.objectsWithName("Item")->size(), 5u);
}

TEST_F(QVDataBaseManagerTest, EntityHashCheck) {
    QVDataBaseManager db("Shop");
    EXPECT_FALSE(db.isEntitiesHashesValid()) << "no store file yet";
    fill(db);
    EXPECT_TRUE(db.isEntitiesHashesValid());

    struct Case {
        const char* what;
        QVDataBaseManager::ModelFactory model;
    };
    const Case cases[] = {
        {"an entity changed", [] { return shopModel(true); }},
        {"an entity added", [] { return shopModel(false, true); }},
        {"an entity dropped",
         [] {
             store::Model m;
             m.entity("Item")
                 .attribute("name", AttributeType::String)
                 .attribute("rank", AttributeType::Integer32);
             return m;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Registering again under the same name replaces the factory, and a new manager is built
        // per case so that it loads the new model. It opens the first store's path, which sets the
        // "Shop" file against another model.
        QVDataBaseManager::registerModel("Shop2", c.model);
        QVDataBaseManager other(db.path(), "Shop2");
        EXPECT_FALSE(other.isEntitiesHashesValid());
    }

    auto junk = base::files::join(base::files::documentsPath(), "junk.sqlite");
    FILE* f = std::fopen(junk.c_str(), "w");
    std::fputs("not a database", f);
    std::fclose(f);
    // A file that exists but isn't a store must give false, like a missing one.
    EXPECT_FALSE(QVDataBaseManager(junk, "Shop").isEntitiesHashesValid());
}

TEST_F(QVDataBaseManagerTest, ReadOnlyStoreReadsAndRefusesSaves) {
    {
        QVDataBaseManager writer("Shop");
        fill(writer);
    }
    QVDataBaseManager reader("Shop");
    reader.setIsReadOnly(true);
    EXPECT_EQ(reader.objectsWithName("Item")->size(), 5u);

    // Inserting and changing objects still works on a read-only store, since that happens in
    // memory. Only the save is refused, and the last manager below confirms the file kept its five
    // items.
    auto item = reader.insertObjectWithName("Item");
    ASSERT_TRUE(item);
    ASSERT_TRUE(item->set("name", "new"));
    EXPECT_FALSE(reader.saveAll());
    auto first = reader.objects("Item", "name", base::Value("a"));
    ASSERT_TRUE(first && first->size() == 1);
    EXPECT_NE(first->front()->id(), item->id()) << "a new object never takes a stored identity";

    QVDataBaseManager check("Shop");
    EXPECT_EQ(check.objectsWithName("Item")->size(), 5u);
}

TEST_F(QVDataBaseManagerTest, StoreThatCannotOpenIsReported) {
    struct Case {
        const char* what;
        std::string path;
        bool readOnly;
    };
    const Case cases[] = {
        {"missing folder", base::files::join(base::files::home(), "no/such/folder/x.sqlite"),
         false},
        {"read-only with no file", base::files::join(base::files::documentsPath(), "absent.sqlite"),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QVDataBaseManager db(c.path, "Shop");
        db.setIsReadOnly(c.readOnly);
        EXPECT_FALSE(db.persistentStoreCoordinator());
        EXPECT_TRUE(db.openError());
        EXPECT_FALSE(db.managedObjectContext());
        EXPECT_FALSE(db.insertObjectWithName("Item"));
        EXPECT_FALSE(db.saveAll());
        EXPECT_FALSE(db.objectsWithName("Item"));
        // A failed open must not leave a file behind, neither in the missing folder nor for the
        // read-only store.
        EXPECT_FALSE(base::files::exists(c.path));
    }
}

TEST_F(QVDataBaseManagerTest, UnknownModelGivesNoStack) {
    // Building a manager with an unknown name succeeds; the failure shows only when a part of the
    // stack is asked for.
    QVDataBaseManager db("Unregistered");
    EXPECT_FALSE(db.managedObjectModel());
    EXPECT_FALSE(db.managedObjectContext());
    EXPECT_FALSE(db.objectsWithName("Item"));
}

}  // namespace
