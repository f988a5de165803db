/*
 * Deletes the files at storePath() before a test and opens a store and context there, and lets the
 * test drop both and open the same file again midway, with either model version, so that checks
 * can read what was saved.
 */
#pragma once

#include <gtest/gtest.h>

#include "StoreTestModel.h"

namespace storetest {

class StoreFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        (void)store::Store::destroyFiles(storePath());  // also when tests share one process
        open();
    }

    void open(bool version2 = false) {
        // Old references go first, so both stay null if opening fails; the ASSERT leaves only this
        // function, not the calling test.
        ctx.reset();
        db.reset();
        auto opened = store::Store::open(workoutModel(version2), storePath());
        ASSERT_TRUE(opened.ok()) << opened.error().description();
        db = *opened;
        ctx = store::Context::create(db);
    }

    store::ObjectPtr insert(const std::string& entity,
                            std::initializer_list<std::pair<const char*, base::Value>> values) {
        auto o = ctx->insert(entity);
        EXPECT_TRUE(o) << entity;
        for (const auto& [key, value] : values) EXPECT_TRUE(o->set(key, value).ok()) << key;
        return o;
    }

    std::vector<store::ObjectPtr> fetch(const store::FetchRequest& request) {
        auto result = ctx->fetch(request);
        EXPECT_TRUE(result.ok()) << result.error().description();
        return result.ok() ? *result : std::vector<store::ObjectPtr>{};
    }

    std::shared_ptr<store::Store> db;
    std::shared_ptr<store::Context> ctx;
};

}  // namespace storetest
