// libFuzzer target: JSON replies mapped into a store by nested, identified and connected
// mappings, and the path templates. Run by scripts/fuzz; its corpus is replayed by ctest.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "platform/base/Json.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/store/Context.h"
#include "platform/store/ObjectMapper.h"
#include "platform/store/Store.h"

namespace {

// The two entities cover both relationship kinds: photos and user are inverses of each other,
// while friends names no inverse and so is kept in a link table.
store::Model model() {
    using store::AttributeType;
    store::Model m;
    m.entity("User")
        .attribute("userId", AttributeType::Integer64)
        .attribute("name", AttributeType::String)
        .attribute("ids", AttributeType::Transformable)
        .toMany("photos", "Photo", "user")
        .toMany("friends", "User");
    m.entity("Photo")
        .attribute("photoId", AttributeType::Integer64)
        .attribute("userId", AttributeType::Integer64)
        .attribute("createdAt", AttributeType::Double)
        .attribute("liked", AttributeType::Boolean)
        .toOne("user", "User", "photos");
    return m;
}

// The ids found under "friends.id" land in the ids attribute, which the connection in
// photoMapping() names beside userId.
store::EntityMapping userMapping() {
    return store::EntityMapping("User")
        .identifiedBy({"userId"})
        .attribute("id", "userId")
        .attribute("name")
        .attribute("friends.id", "ids");
}

// Identity takes two attributes, one of them from inside the nested user: id 7 under user 1 and id
// 7 under user 2 are different photos. Each userMapping() call returns a fresh value, so the
// friends nesting added here stays out of the inner mapping, and nesting ends at photo, user,
// friends.
store::EntityMapping photoMapping() {
    return store::EntityMapping("Photo")
        .identifiedBy({"photoId", "userId"})
        .attribute("id", "photoId")
        .attribute("user.id", "userId")
        .attribute("created_at", "createdAt")
        .attribute("has_liked", "liked")
        .nested("user", "user",
                userMapping()
                    .nested("friends", "friends", userMapping(), true)
                    .connect("friends", "ids", "userId"))
        .connect("user", "userId");
}

// Holds the one store, context and mapper that all inputs of a process share. Files left by an
// earlier run are removed before the open, so a run does not start from old rows.
struct Fixture {
    Fixture() {
        base::log::setLevel(base::log::Level::Error);
        (void)base::RunLoop::main();
        std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                           "/store_mapper_fuzz.sqlite";
        (void)store::Store::destroyFiles(path);
        auto opened = store::Store::open(model(), path);
        // Without a store no input could be mapped, so a failed setup ends the process at once.
        if (!opened.ok()) std::abort();
        context = store::Context::create(*opened);
        mapper = std::make_unique<store::ObjectMapper>(context);
        store::ResponseDescriptor photos;
        photos.mapping = std::make_shared<const store::EntityMapping>(photoMapping());
        // Matches the "object/1" path passed to mapResponse below, with photoId as "1"; the photos
        // are then looked for under "payload" in the reply.
        photos.pathPattern = "object/:photoId";
        photos.keyPath = "payload";
        mapper->addResponseDescriptor(std::move(photos));
    }
    std::shared_ptr<store::Context> context;
    std::unique_ptr<store::ObjectMapper> mapper;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built on the first input and kept for later ones, so the database is not reopened each time.
    static Fixture fixture;
    // Copied with its length, as the bytes have no terminator and may contain zeros.
    std::string text(reinterpret_cast<const char*>(data), size);

    base::Dictionary captured;
    (void)store::paths::matches("object/:photoId/comment/:commentId", text, &captured);
    (void)store::paths::build(text, {{"userId", text}});

    // Parsed after the path templates have run, so input that is not JSON still exercises those.
    auto json = base::parseJson(text);
    if (!json.ok()) return 0;
    (void)fixture.mapper->map(userMapping(), *json);
    (void)fixture.mapper->mapResponse(store::MethodGet, "object/1", 200, *json);
    // Every other input starts from an empty store, so both fresh and repeated mapping run.
    if (size % 2)
        (void)fixture.context->save();
    else
        fixture.context->rollback();
    return 0;
}
