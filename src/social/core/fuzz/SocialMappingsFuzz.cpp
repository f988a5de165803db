// libFuzzer target: the social server's replies mapped into the store as the client maps them:
// the reply's payload (or the whole text) as a feed page, a photo with its comments, likes and
// files, a user's info, followers, following and notifications, and a photo's likes. Every
// other input starts from an empty store. Run by scripts/fuzz; its corpus (reply shapes the
// servers send) is replayed by ctest.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "platform/base/Json.h"
#include "platform/base/RunLoop.h"
#include "platform/base/fuzz/FuzzQuiet.h"
#include "platform/store/Context.h"
#include "platform/store/ObjectMapper.h"
#include "platform/store/Store.h"
#include "social/core/QVSCoreData.h"
#include "social/core/QVSMappings.h"

namespace {

struct Fixture {
    Fixture() {
        (void)base::RunLoop::main();
        const char* tmp = std::getenv("TMPDIR");
        const std::string path = std::string(tmp ? tmp : "/tmp") + "/social_mappings_fuzz.sqlite";
        (void)store::Store::destroyFiles(path);
        auto opened = store::Store::open(QVSCoreData::model(), path);
        if (!opened.ok()) std::abort();
        context = store::Context::create(*opened);
        mapper = std::make_unique<store::ObjectMapper>(context);
    }
    std::shared_ptr<store::Context> context;
    std::unique_ptr<store::ObjectMapper> mapper;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quietFuzzLog();
    static Fixture fixture;
    auto reply = base::parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!reply.ok()) return 0;
    const base::Value* payload = reply->find("payload");
    const base::Value& json = payload ? *payload : *reply;

    auto page = fixture.context->insert("QVSFeed");
    (void)page->set("feedId", "feed/random");
    (void)fixture.mapper->mapInto(page, QVSMappings::feedMapping(), json);
    for (const auto& mapping :
         {QVSMappings::photoMapping(), QVSMappings::photoLikesMapping(),
          QVSMappings::currentUserInfoMapping(), QVSMappings::userFollowersMapping(),
          QVSMappings::userFollowingMapping(), QVSMappings::userNotificationsMapping()})
        (void)fixture.mapper->map(mapping, json);
    if (size % 2)
        (void)fixture.context->save();
    else
        fixture.context->rollback();
    return 0;
}
