/*
 * Tests an object store kept in SQLite: a context hands out objects for rows, tracks their changes
 * and links, and writes them on save. Most tests build a small graph, save it, then look at it
 * again through a reopened store, a second context or plain SQL, so that memory and file are
 * checked apart. Others compare pointers, since a context keeps one object per row. The later part
 * fills pairs of stores alike and compares bulk deletion with deleting object by object. Objects
 * are also held past the life of their context and store to check what they still answer.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <thread>

#include "StoreFixture.h"
#include "platform/store/EntityObject.h"

using namespace storetest;
using store::FetchRequest;
using store::ObjectPtr;
using store::Predicate;

namespace {

// Sorted, so that callers can compare the members of a relationship without relying on the order
// in which they come back.
std::vector<std::int64_t> ints(const std::vector<ObjectPtr>& objects, const char* key) {
    std::vector<std::int64_t> out;
    for (const auto& o : objects) out.push_back(o->intValue(key));
    std::sort(out.begin(), out.end());
    return out;
}

// Runs SQL on the store's file through a connection of its own.
void execOnFile(const std::string& path, const std::string& sql) {
    // An ASSERT in here returns from this helper alone: the test fails, but its next lines still
    // run.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    // The text is copied before SQLite's buffer is freed, and the check on rc waits until the
    // connection is closed, because a failing ASSERT returns at once and would leave both behind.
    std::string why = message ? message : "";
    sqlite3_free(message);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << why;
}

std::vector<std::string> groupRows(const std::shared_ptr<store::Store>& db) {
    // Reads through a context made for this call, so the rows show what the store holds and not
    // the unsaved values of the fixture's context. A row with groupId 1 and title Classic gives
    // "1:Classic".
    FetchRequest request("RealtimeLessonsGroup");
    request.sortDescriptors = {{"groupId", true}};
    auto groups = store::Context::create(db)->fetch(request);
    // This function returns a value, which rules out ASSERT. A failed fetch is recorded here and
    // then read as an empty list.
    EXPECT_TRUE(groups.ok());
    std::vector<std::string> out;
    for (const auto& g : groups.valueOr({}))
        out.push_back(std::to_string(g->intValue("groupId")) + ":" + g->stringValue("title"));
    return out;
}

// A typed view over a stored object: the getters and the setter pass attribute names to the base
// class, and kEntityName is the name the object is inserted under.
class FitnessLesson : public store::EntityObject {
  public:
    static constexpr const char* kEntityName = "FitnessLesson";
    using EntityObject::EntityObject;
    std::string lessonId() const { return getString("lessonId"); }
    void setLessonId(const std::string& v) { put("lessonId", v); }
    std::int32_t videoId() const { return std::int32_t(getInt("videoId")); }
};

}  // namespace

using ContextTest = StoreFixture;

TEST_F(ContextTest, EveryAttributeTypeAndRelationshipSurvivesAReopen) {
    // Nests an array, a time, bytes and a null in one dictionary, so that the comparison after the
    // reopen covers the type of each element as well as its content. The bytes include 0, which
    // would cut them short if they were handled as a C string.
    base::Value tags = base::Value::dictionary({{"ids", base::Value::array({1, 2.5, "x", true})},
                                                {"when", base::Time::fromSeconds(12.25)},
                                                {"raw", base::Data{0, 255, 7}},
                                                {"none", nullptr}});
    auto lesson = insert("FitnessLesson", {{"lessonId", "22l"},
                                           {"title", "Wall sit \"quoted\""},
                                           {"timeInSeconds", 30},
                                           {"iconFlip", true},
                                           {"videoId", 7}});
    auto realtime = insert("RealtimeLesson", {{"id", "22l"}});
    ASSERT_TRUE(lesson->setRelated("realtimeLesson", realtime).ok());
    auto v1 = insert("RealtimeLessonVideo", {{"videoId", 10}});
    auto v2 = insert("RealtimeLessonVideo", {{"videoId", 9}});
    ASSERT_TRUE(realtime->addRelated("videos", v1).ok());
    ASSERT_TRUE(v2->setRelated("lesson", realtime).ok());  // the other side of the same pair
    // Fractions such as 0.125 and 2.75 are exact in binary, which lets the checks after the reopen
    // ask for equality instead of nearness.
    auto item = insert("AchivementDO", {{"achivementID", 4},
                                        {"trainigLastDay", base::Time::fromSeconds(1.5e9 + 0.125)},
                                        {"complitedHours", 2.75},
                                        {"achivementIsComplite", false}});
    // The photo's id is 2 to the power 40, beyond 32 bits, so a narrowing anywhere on the way to
    // the file and back would show.
    auto photo = insert(
        "QVSPhoto",
        {{"photoId", std::int64_t(1) << 40}, {"tags", tags}, {"thumb", base::Data{1, 0, 2}}});
    auto feed = insert("QVSFeed", {{"feedId", "popular"}});
    ASSERT_TRUE(feed->addRelated("photos", photo).ok());
    EXPECT_EQ(photo->relatedSet("feeds").size(), 1u);  // many-to-many kept in step
    // Taken before the save and used after the reopen: the id given at insertion has to be the one
    // the row is stored under.
    store::ObjectId lessonId = lesson->id();
    ASSERT_TRUE(ctx->save().ok());

    open();  // new store object and context over the same file
    auto loaded = ctx->objectWithId(lessonId);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->entity().name(), "FitnessLesson");
    EXPECT_EQ(loaded->stringValue("title"), "Wall sit \"quoted\"");
    EXPECT_EQ(loaded->value("timeInSeconds"), base::Value(30));
    EXPECT_EQ(loaded->value("iconFlip"), base::Value(true));
    EXPECT_EQ(loaded->value("light"), base::Value(false));  // default
    auto rt = loaded->related("realtimeLesson");
    ASSERT_TRUE(rt);
    // Compares pointers: following the link there and back must lead to the object already loaded,
    // not to a second copy of the row.
    EXPECT_EQ(rt->related("fitnessLesson"), loaded);
    EXPECT_EQ(ints(rt->relatedSet("videos"), "videoId"), (std::vector<std::int64_t>{9, 10}));
    for (const auto& v : rt->relatedSet("videos")) EXPECT_EQ(v->related("lesson"), rt);

    auto items = fetch(FetchRequest("AchivementDO"));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->dateValue("trainigLastDay"), base::Time::fromSeconds(1.5e9 + 0.125));
    EXPECT_EQ(items[0]->doubleValue("complitedHours"), 2.75);
    EXPECT_EQ(items[0]->value("achivementIsComplite"), base::Value(false));
    EXPECT_TRUE(items[0]->value("section").isNull());  // not an attribute: logged, null

    auto photos = fetch(FetchRequest("QVSPhoto"));
    ASSERT_EQ(photos.size(), 1u);
    EXPECT_EQ(photos[0]->intValue("photoId"), std::int64_t(1) << 40);
    EXPECT_EQ(photos[0]->value("tags"), tags);
    EXPECT_EQ(photos[0]->dataValue("thumb"), (base::Data{1, 0, 2}));
    ASSERT_EQ(photos[0]->relatedSet("feeds").size(), 1u);
    EXPECT_EQ(photos[0]->relatedSet("feeds")[0]->stringValue("feedId"), "popular");
    // Walks the many-to-many link from photo to feed and back, which must end at the same object.
    EXPECT_EQ(photos[0]->relatedSet("feeds")[0]->relatedSet("photos")[0], photos[0]);
}

TEST_F(ContextTest, OneObjectPerRowAndStableIds) {
    auto a = insert("RealtimeLessonsGroup", {{"groupId", 1}});
    auto id = a->id();
    EXPECT_TRUE(id.isValid());
    ASSERT_TRUE(ctx->save().ok());
    // Saving must not replace the id: it is valid from insertion on, and code may have kept it.
    EXPECT_EQ(a->id(), id);
    auto first = fetch(FetchRequest("RealtimeLessonsGroup"));
    auto second = fetch(FetchRequest("RealtimeLessonsGroup").where(Predicate::eq("groupId", 1)));
    ASSERT_EQ(first.size(), 1u);
    // Both fetches, one plain and one with a predicate, must give the object that was inserted,
    // since the context has it for that row.
    EXPECT_EQ(first[0], a);
    EXPECT_EQ(second[0], a);
    EXPECT_EQ(ctx->objectWithId(id), a);

    // A second context has its own object for the same row.
    auto other = store::Context::create(db);
    auto there = other->objectWithId(id);
    ASSERT_TRUE(there);
    EXPECT_NE(there, a);
    EXPECT_EQ(there->intValue("groupId"), 1);
    // A key with no row behind it gives an empty pointer, not a blank object.
    EXPECT_FALSE(other->objectWithId(store::ObjectId{id.root, id.pk + 100}));
}

TEST_F(ContextTest, ToOneMovesBetweenOwnersAndSetsFollow) {
    auto g1 = insert("RealtimeLessonsGroup", {{"groupId", 1}});
    auto g2 = insert("RealtimeLessonsGroup", {{"groupId", 2}});
    auto info = insert("RealtimeLessonInfo", {{"index", 0}});
    ASSERT_TRUE(g1->addRelated("realtimeLessonIds", info).ok());
    ASSERT_TRUE(ctx->save().ok());
    // An info has one group, so adding it to g2 has to take it out of g1. The checks below look at
    // both sides before anything is saved, then the same is read back from the file.
    ASSERT_TRUE(g2->addRelated("realtimeLessonIds", info).ok());
    EXPECT_EQ(info->related("realtimeLessonsGroup"), g2);
    EXPECT_TRUE(g1->relatedSet("realtimeLessonIds").empty());
    ASSERT_TRUE(ctx->save().ok());

    open();
    auto groups = fetch(FetchRequest("RealtimeLessonsGroup").sortedBy("groupId"));
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0]->relatedCount("realtimeLessonIds"), 0u);
    ASSERT_EQ(groups[1]->relatedCount("realtimeLessonIds"), 1u);
    auto moved = groups[1]->relatedSet("realtimeLessonIds")[0];
    // Setting the to-one side to null detaches the info, and the group's count must fall from 1 to
    // 0 at once, without a save.
    ASSERT_TRUE(moved->setRelated("realtimeLessonsGroup", nullptr).ok());
    EXPECT_EQ(groups[1]->relatedCount("realtimeLessonIds"), 0u);
}

// A save writes a stored object's row only when the row changed: a group that only gained a
// member (kept on the member's side) leaves what another connection wrote meanwhile, and is
// still reported as updated.
TEST_F(ContextTest, ASaveRewritesOnlyRowsThatChanged) {
    auto group = insert("RealtimeLessonsGroup", {{"groupId", 1}, {"title", "before"}});
    auto other = insert("RealtimeLessonsGroup", {{"groupId", 2}, {"title", "two"}});
    ASSERT_TRUE(ctx->save().ok());
    std::vector<store::ChangeSet> seen;
    // Registered after the first save, so seen holds just the change set of the save under test.
    // The subscription has to stay alive for the calls to arrive.
    auto subscription =
        ctx->addChangeObserver([&](const store::ChangeSet& c) { seen.push_back(c); });
    execOnFile(storePath(),
               "UPDATE RealtimeLessonsGroup SET title = 'elsewhere' WHERE groupId = 1;"
               "UPDATE RealtimeLessonsGroup SET title = 'elsewhere' WHERE groupId = 2;");

    auto info = insert("RealtimeLessonInfo", {{"index", 0}});
    ASSERT_TRUE(group->addRelated("realtimeLessonIds", info).ok());
    ASSERT_TRUE(other->set("title", "changed").ok());
    ASSERT_TRUE(other->set("title", "two").ok());  // back as it was read: nothing to write
    ASSERT_TRUE(ctx->save().ok());
    ASSERT_EQ(seen.size(), 1u);
    // The order inside a change set is not part of the check, so both lists are sorted by pointer
    // before they are compared.
    auto updated = seen[0].updated;
    std::sort(updated.begin(), updated.end());
    auto expected = std::vector<ObjectPtr>{group, other};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(updated, expected);
    // Neither row was written: the first gained a member, which is stored in the member's row, and
    // the second went from two to changed and back. Had either been rewritten, its old title would
    // have replaced 'elsewhere'.
    EXPECT_EQ(groupRows(db), (std::vector<std::string>{"1:elsewhere", "2:elsewhere"}));

    // The value read was two, so three is a difference and the row is written, over the
    // 'elsewhere' put there by the other connection.
    ASSERT_TRUE(other->set("title", "three").ok());  // a real change is written
    ASSERT_TRUE(ctx->save().ok());
    open();
    auto groups = fetch(FetchRequest("RealtimeLessonsGroup").sortedBy("groupId"));
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0]->relatedCount("realtimeLessonIds"), 1u);
    EXPECT_EQ(groups[1]->stringValue("title"), "three");
}

// Rows inserted one after another in one save keep nothing of the row before: an unset value or
// link reads null.
TEST_F(ContextTest, InsertedRowsHoldOnlyTheirOwnValues) {
    auto group = insert("RealtimeLessonsGroup", {{"groupId", 1}});
    auto first = insert("RealtimeLessonInfo", {{"index", 1}, {"duration", 30}});
    ASSERT_TRUE(first->setRelated("realtimeLessonsGroup", group).ok());
    // Leaves out the duration and the group that the first info has. SQLite keeps bound parameters
    // when a statement is reset, so a statement used for both rows would carry 30 and the group's
    // key over unless they are cleared or bound anew.
    insert("RealtimeLessonInfo", {{"index", 2}});
    ASSERT_TRUE(ctx->save().ok());

    open();
    auto infos = fetch(FetchRequest("RealtimeLessonInfo").sortedBy("index"));
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(infos[0]->intValue("duration"), 30);
    EXPECT_TRUE(infos[0]->related("realtimeLessonsGroup"));
    EXPECT_TRUE(infos[1]->value("duration").isNull());
    EXPECT_FALSE(infos[1]->related("realtimeLessonsGroup"));
}

TEST_F(ContextTest, WrongKindsAndUnknownNamesAreRefused) {
    auto lesson = insert("FitnessLesson", {});
    auto video = insert("RealtimeLessonVideo", {});
    // The relationship leads to a RealtimeLesson, and a video is of another entity, so the link is
    // refused rather than stored with a key into the wrong table.
    EXPECT_FALSE(lesson->setRelated("realtimeLesson", video).ok());
    EXPECT_FALSE(lesson->set("nope", 1).ok());
    // Text is not parsed into a number, while the double in the next call is accepted and cut to
    // 7, not rounded to 8.
    EXPECT_FALSE(lesson->set("videoId", "seven").ok());
    EXPECT_TRUE(lesson->set("videoId", 7.9).ok());  // numbers convert to the attribute's type
    EXPECT_EQ(lesson->value("videoId"), base::Value(7));
    EXPECT_FALSE(ctx->insert("Lesson"));  // abstract
    EXPECT_FALSE(ctx->insert("Nobody"));
}

TEST_F(ContextTest, CascadeDeletesChildren) {
    auto group = insert("RealtimeLessonsGroup", {{"groupId", 3}});
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(
            group->addRelated("realtimeLessonIds", insert("RealtimeLessonInfo", {{"index", i}}))
                .ok());
    insert("RealtimeLessonInfo", {{"index", 99}});  // belongs to nobody
    ASSERT_TRUE(ctx->save().ok());
    ctx->deleteObject(group);
    // The group and its three infos: the cascade marks the children as soon as the parent is
    // deleted, before the save.
    EXPECT_EQ(ctx->deletedObjects().size(), 4u);
    ASSERT_TRUE(ctx->save().ok());
    open();
    auto left = fetch(FetchRequest("RealtimeLessonInfo"));
    EXPECT_EQ(ints(left, "index"), (std::vector<std::int64_t>{99}));
    EXPECT_EQ(*ctx->count(FetchRequest("RealtimeLessonsGroup")), 0u);
}

TEST_F(ContextTest, NullifyClearsTheInverse) {
    auto lesson = insert("RealtimeLesson", {{"id", "5"}});
    auto keep = insert("RealtimeLessonVideo", {{"videoId", 1}});
    auto drop = insert("RealtimeLessonVideo", {{"videoId", 2}});
    ASSERT_TRUE(lesson->addRelated("videos", keep).ok());
    ASSERT_TRUE(lesson->addRelated("videos", drop).ok());
    ASSERT_TRUE(ctx->save().ok());
    ctx->deleteObject(drop);
    // The set drops the deleted video right away, so code that walks the lesson before the save
    // does not meet it.
    EXPECT_EQ(lesson->relatedSet("videos"), std::vector<ObjectPtr>{keep});
    ASSERT_TRUE(ctx->save().ok());
    // Holding the pointer does not keep the object usable: once its deletion is saved it reports
    // itself as invalid.
    EXPECT_FALSE(drop->isValid());
    open();
    auto lessons = fetch(FetchRequest("RealtimeLesson"));
    ASSERT_EQ(lessons.size(), 1u);
    EXPECT_EQ(ints(lessons[0]->relatedSet("videos"), "videoId"), (std::vector<std::int64_t>{1}));
}

TEST_F(ContextTest, DenyRefusesTheSaveWhileChildrenRemain) {
    auto section = insert("AchivementSection", {{"sectionID", 1}});
    auto item = insert("AchivementDO", {{"achivementID", 0}});
    ASSERT_TRUE(section->addRelated("achivements", item).ok());
    ASSERT_TRUE(ctx->save().ok());

    // The call itself accepts the deletion. The rule is applied at the save, which fails while an
    // item still belongs to the section.
    ctx->deleteObject(section);
    auto refused = ctx->save();
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code(), store::Store::DeleteDenied);
    EXPECT_TRUE(ctx->hasChanges());
    // Counts through a second context, because the first one still has the section marked as
    // deleted and would not show whether the row is there.
    EXPECT_EQ(*store::Context::create(db)->count(FetchRequest("AchivementSection")),
              1u);  // nothing written

    ctx->deleteObject(item);  // nullify takes it out of the section
    // The section's deletion is still pending from the refused save, so it is not asked for again:
    // with the item gone too, both go in this save.
    ASSERT_TRUE(ctx->save().ok());
    EXPECT_EQ(*ctx->count(FetchRequest("AchivementSection")), 0u);
    EXPECT_EQ(*ctx->count(FetchRequest("AchivementDO")), 0u);
}

// The last statement of the save (the delete) is refused after the insert and the update went
// through: the transaction rolls them back, and the context keeps its changes to try again.
TEST_F(ContextTest, FailedSaveLeavesTheStoreAsItWas) {
    insert("RealtimeLessonsGroup", {{"groupId", 1}, {"title", "Classic"}});
    auto doomed = insert("RealtimeLessonsGroup", {{"groupId", 2}, {"title", "Hard"}});
    ASSERT_TRUE(ctx->save().ok());
    FetchRequest first("RealtimeLessonsGroup");
    first.predicate = Predicate::eq("groupId", 1);
    auto kept = fetch(first);
    ASSERT_EQ(kept.size(), 1u);
    // The trigger fires on deletion alone, so the new row and the changed title get through before
    // the save runs into it.
    execOnFile(storePath(),
               "CREATE TRIGGER refuse BEFORE DELETE ON RealtimeLessonsGroup "
               "BEGIN SELECT RAISE(ABORT, 'refused'); END");

    ASSERT_TRUE(kept[0]->set("title", "Changed").ok());
    insert("RealtimeLessonsGroup", {{"groupId", 3}, {"title", "New"}});
    ctx->deleteObject(doomed);
    auto failed = ctx->save();
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().code(), store::Store::SaveFailed);
    EXPECT_TRUE(ctx->hasChanges());
    // Group 3 is missing and group 1 has its old title, so the two statements that had succeeded
    // were undone along with the refused one.
    EXPECT_EQ(groupRows(db), (std::vector<std::string>{"1:Classic", "2:Hard"}));

    // Changing the schema from another connection needs a write lock on the file, so this step
    // would also fail if the refused save had left its transaction open.
    execOnFile(storePath(), "DROP TRIGGER refuse");
    ASSERT_TRUE(ctx->save().ok());  // no transaction left open, no statement keeps the error
    // The same pending changes go through on the second try without being made again: the title,
    // the new group and the deletion of group 2.
    EXPECT_EQ(groupRows(db), (std::vector<std::string>{"1:Changed", "3:New"}));
    open();  // and so it stays in the file
    EXPECT_EQ(groupRows(db), (std::vector<std::string>{"1:Changed", "3:New"}));
}

TEST_F(ContextTest, RollbackRestoresSavedState) {
    auto group = insert("RealtimeLessonsGroup", {{"groupId", 1}, {"title", "Classic"}});
    auto info = insert("RealtimeLessonInfo", {{"index", 0}});
    ASSERT_TRUE(group->addRelated("realtimeLessonIds", info).ok());
    ASSERT_TRUE(ctx->save().ok());

    // Piles up one change of each sort, a value, an insertion, a link and a deletion, so that a
    // single rollback has to undo them together.
    ASSERT_TRUE(group->set("title", "Changed").ok());
    auto fresh = insert("RealtimeLessonInfo", {{"index", 1}});
    ASSERT_TRUE(group->addRelated("realtimeLessonIds", fresh).ok());
    ctx->deleteObject(info);
    ctx->rollback();

    EXPECT_FALSE(ctx->hasChanges());
    EXPECT_EQ(group->stringValue("title"), "Classic");
    // The object inserted since the save has no row to go back to and becomes invalid, while the
    // deleted one returns to use with its place in the group.
    EXPECT_FALSE(fresh->isValid());
    EXPECT_FALSE(info->isDeleted());
    EXPECT_EQ(group->relatedSet("realtimeLessonIds"), std::vector<ObjectPtr>{info});
    EXPECT_EQ(*ctx->count(FetchRequest("RealtimeLessonInfo")), 1u);
}

TEST_F(ContextTest, ASavepointUndoesOnlyWhatCameAfterIt) {
    auto group = insert("RealtimeLessonsGroup", {{"groupId", 1}, {"title", "Classic"}});
    auto info = insert("RealtimeLessonInfo", {{"index", 0}});
    ASSERT_TRUE(group->addRelated("realtimeLessonIds", info).ok());
    ASSERT_TRUE(ctx->save().ok());

    ASSERT_TRUE(group->set("title", "Changed").ok());  // before the savepoint
    ASSERT_TRUE(ctx->beginSavepoint());
    ASSERT_TRUE(group->set("title", "Again").ok());
    auto fresh = insert("RealtimeLessonInfo", {{"index", 1}});
    ASSERT_TRUE(group->addRelated("realtimeLessonIds", fresh).ok());
    ctx->rollbackToSavepoint();

    EXPECT_EQ(group->stringValue("title"), "Changed");
    EXPECT_FALSE(fresh->isValid());
    EXPECT_EQ(group->relatedSet("realtimeLessonIds"), std::vector<ObjectPtr>{info});
    // The group is still listed as updated because its first change came before the savepoint and
    // is still waiting for a save. Going back to the savepoint must not make the object look
    // unchanged.
    EXPECT_EQ(ctx->updatedObjects(), std::vector<ObjectPtr>{group});

    // The state saved before the savepoint is still there to go back to.
    ctx->rollback();
    EXPECT_FALSE(ctx->hasChanges());
    EXPECT_EQ(group->stringValue("title"), "Classic");
    EXPECT_EQ(group->relatedSet("realtimeLessonIds"), std::vector<ObjectPtr>{info});

    // Shows that the context still tracks and writes changes after both kinds of rollback.
    ASSERT_TRUE(group->set("title", "Kept").ok());
    ASSERT_TRUE(ctx->save().ok());
    EXPECT_EQ(groupRows(db), (std::vector<std::string>{"1:Kept"}));
}

TEST_F(ContextTest, ResetForgetsObjects) {
    auto group = insert("RealtimeLessonsGroup", {{"groupId", 1}});
    ASSERT_TRUE(ctx->save().ok());
    ASSERT_TRUE(group->set("groupId", 2).ok());
    // Calls reset on the context itself, which forgets its objects and unsaved changes but stays
    // usable. Elsewhere ctx.reset() drops the pointer to the context.
    ctx->reset();
    EXPECT_FALSE(ctx->hasChanges());
    EXPECT_FALSE(group->isValid());
    EXPECT_FALSE(group->set("groupId", 3).ok());
    auto again = fetch(FetchRequest("RealtimeLessonsGroup"));
    ASSERT_EQ(again.size(), 1u);
    // The old object is detached for good: the row comes back as a new object, with the saved
    // groupId 1 and not the pending 2.
    EXPECT_NE(again[0], group);
    EXPECT_EQ(again[0]->intValue("groupId"), 1);
}

// An object holds its values and relationship members in its own allocation, and may be the
// last to go: after its context, store and model (the sanitizer checks it reads nothing of them).
TEST_F(ContextTest, ObjectsOutliveTheirContextAndModel) {
    auto group =
        insert("RealtimeLessonsGroup", {{"groupId", 1}, {"title", "a longer title past SSO"}});
    auto info = insert("RealtimeLessonInfo", {{"index", 0}});
    ASSERT_TRUE(group->addRelated("realtimeLessonIds", info).ok());
    ASSERT_TRUE(ctx->save().ok());
    // Leaves an unsaved change behind, so the context goes away while one of its objects is still
    // marked as changed.
    ASSERT_TRUE(group->set("title", "changed after the save, also past SSO").ok());
    EXPECT_EQ(group->context(), ctx);
    // Lets go of the context, not to be confused with Context::reset. The object's link to it must
    // then read as null, which shows that objects do not keep their context alive.
    ctx.reset();
    EXPECT_FALSE(group->context());
    EXPECT_FALSE(group->set("title", "after the context").ok());
    // The group still had a member when the context went. Without a context the set reads as empty
    // instead of handing out members.
    EXPECT_TRUE(group->relatedSet("realtimeLessonIds").empty());
    db.reset();
    EXPECT_FALSE(group->isValid());
    info.reset();
    group.reset();
}

// Thousands of objects of two tables: the identity map grows, takes deletions and a savepoint's
// drops, and the objects (kept in chunks of their own past a count) outlive the context.
TEST_F(ContextTest, ManyObjectsKeepTheirIdentityAndOutliveTheContext) {
    const int count = 10000;
    std::vector<ObjectPtr> groups, infos;
    for (int i = 0; i < count; ++i) {
        groups.push_back(
            insert("RealtimeLessonsGroup",
                   {{"groupId", i}, {"title", "a title past SSO, number " + std::to_string(i)}}));
        infos.push_back(insert("RealtimeLessonInfo", {{"index", i % 100}, {"duration", i}}));
    }
    ASSERT_TRUE(ctx->save().ok());
    // Takes out 0, 3, 6 up to 9999, which is 3334 groups. The count further down works it out as
    // 10000 / 3 + 1 and expects 6666 to remain.
    for (int i = 0; i < count; i += 3) ctx->deleteObject(groups[std::size_t(i)]);
    ASSERT_TRUE(ctx->save().ok());
    ASSERT_TRUE(ctx->beginSavepoint());
    std::vector<ObjectPtr> dropped;
    // Enough insertions to make the identity map take in many entries and then drop them again.
    // The lookups below must still find the older objects afterwards.
    for (int i = 0; i < 3000; ++i) dropped.push_back(insert("RealtimeLessonInfo", {{"index", 1}}));
    ctx->rollbackToSavepoint();

    for (int i = 0; i < count; ++i) {
        // Deleted groups still answer id(), which is used here to check that their keys lead
        // nowhere. Surviving keys must lead to the very same objects.
        auto group = ctx->objectWithId(groups[std::size_t(i)]->id());
        if (i % 3 == 0)
            EXPECT_FALSE(group) << i;
        else
            EXPECT_EQ(group, groups[std::size_t(i)]) << i;
        ASSERT_EQ(ctx->objectWithId(infos[std::size_t(i)]->id()), infos[std::size_t(i)]) << i;
    }
    for (const auto& o : dropped) {
        EXPECT_FALSE(ctx->objectWithId(o->id()));
        EXPECT_FALSE(o->context());
    }
    EXPECT_EQ(*ctx->count(FetchRequest("RealtimeLessonsGroup")),
              std::size_t(count - count / 3 - 1));

    // A few objects from the first, middle and last chunks stay; the rest go with the context.
    std::vector<ObjectPtr> kept{groups[1], groups[count / 2 + 1], groups[count - 2],
                                infos[count - 1]};
    groups.clear();
    infos.clear();
    dropped.clear();
    ctx.reset();
    // Number 5001 is a multiple of 3, so this group was deleted above. Its title must still be
    // readable, with both its row and its context gone.
    EXPECT_EQ(kept[1]->stringValue("title"),
              "a title past SSO, number " + std::to_string(count / 2 + 1));
    EXPECT_EQ(kept[2]->intValue("groupId"), count - 2);
    EXPECT_EQ(kept[3]->intValue("duration"), count - 1);
    // This group was not deleted. It is invalid because its context is gone, though the values of
    // such objects can still be read.
    EXPECT_FALSE(kept[0]->isValid());
    db.reset();
    kept.clear();
}

TEST_F(ContextTest, ObserversSeeWhatASaveWrote) {
    std::vector<store::ChangeSet> seen;
    auto subscription =
        ctx->addChangeObserver([&](const store::ChangeSet& c) { seen.push_back(c); });
    auto a = insert("RealtimeLessonsGroup", {{"groupId", 1}});
    auto b = insert("RealtimeLessonsGroup", {{"groupId", 2}});
    ASSERT_TRUE(ctx->save().ok());
    // Counts on seen staying as it is: the size of 2 checked below allows for the first save and
    // the one after the deletion, and for no others.
    ASSERT_TRUE(ctx->save().ok());           // nothing to write: no call
    ASSERT_TRUE(a->set("groupId", 1).ok());  // same value: no change
    EXPECT_FALSE(ctx->hasChanges());
    ASSERT_TRUE(a->set("title", "x").ok());
    ctx->deleteObject(b);
    ASSERT_TRUE(ctx->save().ok());
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].inserted.size(), 2u);
    EXPECT_EQ(seen[1].updated, std::vector<ObjectPtr>{a});
    EXPECT_EQ(seen[1].deleted, std::vector<ObjectPtr>{b});
    // Dropping the subscription ends the calls, so the save that follows must leave seen at 2.
    subscription.reset();
    ASSERT_TRUE(a->set("title", "y").ok());
    ASSERT_TRUE(ctx->save().ok());
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(ContextTest, EntityObjectWrapsTypedAccess) {
    FitnessLesson lesson(ctx->insert(FitnessLesson::kEntityName));
    lesson.setLessonId("54al");
    ASSERT_TRUE(lesson.object()->set("videoId", 3).ok());
    ASSERT_TRUE(ctx->save().ok());
    // Uses a request stored in the model under this name and fills in its lessonId variable. The
    // objects found are then wrapped in the typed view.
    auto found = store::EntityObject::wrap<FitnessLesson>(
        *ctx->fetch("lesson_by_id", {{"lessonId", "54al"}}));
    ASSERT_EQ(found.size(), 1u);
    // Two views made separately count as equal when they stand for the same stored object.
    EXPECT_EQ(found[0], lesson);
    EXPECT_EQ(found[0].videoId(), 3);
    EXPECT_EQ(FitnessLesson().lessonId(), "");  // an empty view reads nothing
}

#ifndef NDEBUG

// Contexts and their objects belong to the main thread: a call from a worker aborts in debug
// builds, naming the call.
TEST_F(ContextTest, CallsFromAnotherThreadAbort) {
    // In this style the child process runs the test from its beginning instead of continuing from
    // a fork, which suits a statement that starts a thread. The fixture and the group are
    // therefore built anew in the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto group = insert("RealtimeLessonsGroup", {{"groupId", 1}});
    ASSERT_TRUE(ctx->save().ok());
    // The name does double duty: it labels a failure and begins the message expected on the error
    // stream, so it has to match the name the abort prints.
    struct Case {
        const char* name;
        std::function<void()> call;
    };
    // Each call aborts before it returns anything to look at.
    const Case cases[] = {
        {"fetch", [&] { (void)ctx->fetch(FetchRequest("RealtimeLessonsGroup")); }},
        {"insert", [&] { ctx->insert("RealtimeLessonsGroup"); }},
        {"deleteObject", [&] { ctx->deleteObject(group); }},
        {"save", [&] { (void)ctx->save(); }},
        {"value", [&] { group->value("groupId"); }},
        {"set", [&] { (void)group->set("groupId", 2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(std::thread(c.call).join(),
                     std::string(c.name) + " must run on the main thread");
    }
    // The calls ran in child processes, so the object and context of this process must be as they
    // were before the loop.
    EXPECT_EQ(group->intValue("groupId"), 1);
    EXPECT_FALSE(ctx->hasChanges());
}

#endif

namespace {

// Every object of every concrete entity with its values and links, by key.
std::string describeAll(store::Context& ctx) {
    std::string out;
    for (const char* name :
         {"FitnessLesson", "RealtimeLesson", "RealtimeLessonVideo", "RealtimeLessonsGroup",
          "RealtimeLessonInfo", "AchivementSection", "AchivementDO", "QVSPhoto", "QVSFeed"}) {
        auto found = ctx.fetch(FetchRequest(name));
        if (!found) return "fetch failed: " + found.error().description();
        for (const auto& o : *found) {
            // Keys are part of the text, so two dumps match only if both stores gave the same
            // keys. Filling them by the same calls in the same order is what makes them
            // comparable.
            out += std::string(name) + " " + std::to_string(o->id().pk) + ":";
            for (const auto& a : o->entity().attributes())
                out += " " + a.name + "=" + o->value(a.name).description();
            for (const auto& r : o->entity().relationships()) {
                std::vector<std::int64_t> keys;
                if (!r.toMany) {
                    if (auto t = o->related(r.name)) keys.push_back(t->id().pk);
                } else {
                    for (const auto& t : o->relatedSet(r.name)) keys.push_back(t->id().pk);
                }
                // Sorted so that the order in which links were made or loaded cannot tell two
                // dumps apart. Targets 2 and 1 print as [1,2,], and a missing to-one target prints
                // as [].
                std::sort(keys.begin(), keys.end());
                out += " " + r.name + "=[";
                for (auto k : keys) out += std::to_string(k) + ",";
                out += "]";
            }
            out += "\n";
        }
    }
    return out;
}

// Lessons with and without partners and videos, groups with slots, sections with items, photos
// in two feeds; saved. Gives every object made, in order.
std::vector<ObjectPtr> fillLinked(store::Context& ctx) {
    std::vector<ObjectPtr> made;
    // Sets each 32-bit integer attribute of the new object to n, whatever its name, so one helper
    // serves all the entities used here. Attributes of other types keep what insertion gave them.
    auto make = [&](const char* entity, std::int64_t n) {
        auto o = ctx.insert(entity);
        for (const auto& a : o->entity().attributes())
            if (a.type == store::AttributeType::Integer32) (void)o->set(a.name, base::Value(n));
        made.push_back(o);
        return o;
    };
    std::vector<ObjectPtr> lessons, partners;
    for (int i = 0; i < 3; ++i) partners.push_back(make("RealtimeLesson", i));
    for (int i = 0; i < 2; ++i) {
        lessons.push_back(make("FitnessLesson", i));
        // There are three partners and two lessons, so partner 2 stays without one.
        EXPECT_TRUE(lessons.back()->setRelated("realtimeLesson", partners[std::size_t(i)]).ok());
    }
    // i / 2 gives 0, 0, 1: partner 0 gets two videos, partner 1 gets one and partner 2 none.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(make("RealtimeLessonVideo", i)->setRelated("lesson", partners[i / 2]).ok());
    auto group = make("RealtimeLessonsGroup", 1);
    for (int i = 0; i < 3; ++i) {
        auto slot = make("RealtimeLessonInfo", i);
        // The last slot is left without a group, so that deleting the group has an unrelated row
        // to spare. The items of the section below follow the same pattern.
        if (i < 2) {
            EXPECT_TRUE(slot->setRelated("realtimeLessonsGroup", group).ok());
        }
    }
    auto section = make("AchivementSection", 1);
    for (int i = 0; i < 3; ++i) {
        auto item = make("AchivementDO", i);
        if (i < 2) {
            EXPECT_TRUE(item->setRelated("section", section).ok());
        }
    }
    std::vector<ObjectPtr> photos;
    for (int i = 0; i < 3; ++i) photos.push_back(make("QVSPhoto", i));
    // Feed 0 takes photos 0 and 1, feed 1 takes photos 1 and 2. Photo 1 is in both, so deleting
    // one feed must leave its link to the other.
    for (int i = 0; i < 2; ++i) {
        auto feed = make("QVSFeed", i);
        EXPECT_TRUE(feed->addRelated("photos", photos[std::size_t(i)]).ok());
        EXPECT_TRUE(feed->addRelated("photos", photos[std::size_t(i + 1)]).ok());
    }
    EXPECT_TRUE(ctx.save().ok());
    return made;
}

}  // namespace

// deleteAll leaves in memory and in the file what deleting each fetched object and saving
// leaves, whether the context holds every object or reads them afresh (some links loaded).
TEST(ContextDeleteAll, LeavesWhatDeletingEachObjectLeaves) {
    const char* entities[] = {"RealtimeLessonVideo",
                              "FitnessLesson",
                              "Lesson",
                              "RealtimeLesson",
                              "RealtimeLessonsGroup",
                              "RealtimeLessonInfo",
                              "AchivementSection",
                              "AchivementDO",
                              "QVSPhoto",
                              "QVSFeed"};
    // Opens a store of its own on each call, so a context made here shares no objects with earlier
    // ones and reads its rows from the file.
    auto openContext = [](const std::string& path) {
        auto opened = store::Store::open(workoutModel(), path);
        EXPECT_TRUE(opened.ok());
        return store::Context::create(*opened);
    };
    for (const char* entity : entities) {
        for (bool afresh : {false, true}) {
            SCOPED_TRACE(std::string(entity) + (afresh ? " afresh" : " held"));
            // Two files are filled alike: the first is cleared with deleteAll, the second by
            // deleting one object after another. The second serves as the measure for the first.
            std::string paths[2] = {storePath("All.sqlite"), storePath("Each.sqlite")};
            std::shared_ptr<store::Context> ctx[2];
            std::vector<ObjectPtr> made[2];
            for (int k = 0; k < 2; ++k) {
                (void)store::Store::destroyFiles(paths[k]);
                ctx[k] = openContext(paths[k]);
                made[k] = fillLinked(*ctx[k]);
                if (!afresh) continue;
                // Lets go of the objects from the filling, so the new context starts with none. It
                // also empties the list that the validity check runs over, which therefore applies
                // to the held case alone.
                made[k].clear();
                ctx[k] = openContext(paths[k]);
                // Loads the videos and feed photos but leaves other links unread, so the deletion
                // meets both links it has in memory and links it must take care of in the file.
                auto lessons = ctx[k]->fetch(FetchRequest("RealtimeLesson"));
                for (const auto& o : *lessons) (void)o->relatedSet("videos");
                (void)ctx[k]->fetch(FetchRequest("FitnessLesson"));
                auto feeds = ctx[k]->fetch(FetchRequest("QVSFeed"));
                for (const auto& o : *feeds) (void)o->relatedSet("photos");
            }
            auto all = ctx[0]->deleteAll(entity);
            auto found = ctx[1]->fetch(FetchRequest(entity).identitiesOnly());
            ASSERT_TRUE(found.ok());
            for (const auto& o : *found) ctx[1]->deleteObject(o);
            // Not every entity can be cleared: two items still belong to the section, and the deny
            // rule refuses its deletion. Both ways must then fail and leave the same state.
            auto each = ctx[1]->save();
            EXPECT_EQ(all.ok(), each.ok());  // a denied delete stays pending in both
            EXPECT_EQ(describeAll(*ctx[0]), describeAll(*ctx[1]));
            // Both stores were filled in the same order, so index i stands for the same object in
            // each, and one must be invalid exactly when the other is.
            for (std::size_t i = 0; i < made[0].size(); ++i)
                EXPECT_EQ(made[0][i]->isValid(), made[1][i]->isValid()) << i;
            // The comparison before looked at what the contexts hold. This one opens both files
            // again and compares what was written.
            EXPECT_EQ(describeAll(*openContext(paths[0])), describeAll(*openContext(paths[1])));
        }
    }
}

// Kinds of one table (a root and its subentities): deleteAll takes out its entity's kinds only,
// whether they are every row of the table or not; a row of a kind the model no longer has stays.
TEST(ContextDeleteAll, TakesOnlyItsOwnKindsOutOfASharedTable) {
    auto model = std::make_shared<store::Model>();
    // Item is the root, and its subentities share its table, where the Z_ENT column tells the
    // kinds apart.
    model->entity("Item").attribute("n", store::AttributeType::Integer32).indexed();
    model->entity("Special").parent("Item").attribute("extra", store::AttributeType::String);
    model->entity("Other").parent("Item");
    // For example, clearing Special from rows Item, Special, Other leaves "Item Other". Clearing
    // Item takes its subentities too, so just a row of a former kind can remain.
    struct Case {
        const char* cleared;
        std::vector<const char*> kinds;  // one row of each, in this order
        bool formerKind;                 // plus a row of a kind no longer in the model
        std::string left;                // the kinds left in the file, in row order
    };
    const Case cases[] = {
        {"Special", {"Item", "Special", "Other"}, false, "Item Other"},
        {"Special", {"Special", "Special"}, false, ""},
        {"Special", {"Special"}, true, "Gone"},
        {"Item", {"Item", "Special", "Other"}, false, ""},
        {"Item", {"Item", "Other"}, true, "Gone"},
        {"Other", {"Special"}, false, "Special"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.cleared) + " of " + std::to_string(c.kinds.size()) +
                     (c.formerKind ? " and a former kind" : ""));
        std::string path = storePath("Shared.sqlite");
        (void)store::Store::destroyFiles(path);
        {
            auto ctx = store::Context::create(store::Store::open(model, path).value());
            // The attribute n is declared on Item and can be set on its subentities as well.
            for (const char* kind : c.kinds) (void)ctx->insert(kind)->set("n", base::Value(1));
            ASSERT_TRUE(ctx->save().ok());
        }
        // Goes in by SQL, because a context inserts just the kinds its model knows. Key 1000
        // places the row after the others, which have the low keys of a new file.
        if (c.formerKind)
            execOnFile(path, "INSERT INTO Item (Z_PK, Z_ENT, n) VALUES (1000, 'Gone', 1)");
        auto ctx = store::Context::create(store::Store::open(model, path).value());
        ASSERT_TRUE(ctx->deleteAll(c.cleared).ok());
        // Holds for Item with a former kind too: the row is still in the table, but a fetch does
        // not return it.
        EXPECT_TRUE(ctx->fetch(FetchRequest(c.cleared))->empty());

        // Reads the table directly, since a fetch would not show a row whose kind the model lacks.
        // Kinds are joined by spaces in key order, to be compared with the case's text.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT Z_ENT FROM Item ORDER BY Z_PK", -1, &st, nullptr),
                  SQLITE_OK);
        std::string left;
        while (sqlite3_step(st) == SQLITE_ROW)
            left += (left.empty() ? "" : " ") +
                    std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        sqlite3_close(db);
        EXPECT_EQ(left, c.left);
    }
}

// With unsaved changes or an observer, deleteAll goes object by object: the changes are saved
// with the deletion and the observer hears of every deleted stored object.
TEST_F(ContextTest, DeleteAllSavesPendingChangesAndTellsObservers) {
    for (int i = 0; i < 2; ++i) insert("RealtimeLessonVideo", {{"videoId", i}});
    ASSERT_TRUE(ctx->save().ok());
    std::size_t heard = 0;
    auto observing = ctx->addChangeObserver(
        [&](const store::ChangeSet& changes) { heard += changes.deleted.size(); });
    // This video is unsaved when deleteAll runs. It goes with the others but had no stored row, so
    // the observer hears of 2 deletions and not 3.
    insert("RealtimeLessonVideo", {{"videoId", 7}});
    insert("QVSFeed", {{"feedId", "kept"}});
    ASSERT_TRUE(ctx->deleteAll("RealtimeLessonVideo").ok());
    EXPECT_EQ(heard, 2u);
    EXPECT_FALSE(ctx->hasChanges());
    open();
    EXPECT_TRUE(fetch(FetchRequest("RealtimeLessonVideo")).empty());
    // The feed was also pending and is of another entity, so deleteAll had to save it rather than
    // drop it.
    EXPECT_EQ(fetch(FetchRequest("QVSFeed")).size(), 1u);
    EXPECT_FALSE(ctx->deleteAll("NoSuchEntity").ok());
}
