// libFuzzer target: what the social client reads from the servers and from its own files. A
// reply's envelope and status with the form-error walk of its alerts, a notification's top-list
// text, a kept session (a property list, or JSON) read back, and a Facebook profile with its
// birthday. Run by scripts/fuzz; its corpus
// is replayed by ctest.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/base/Json.h"
#include "platform/base/Plist.h"
#include "platform/base/fuzz/FuzzQuiet.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSNotification.h"
#include "social/core/QVSObjectRequest.h"
#include "social/core/QVSOperation.h"
#include "social/core/QVSSession.h"

namespace {

void readSession(const base::Value& value) {
    const base::Dictionary* dictionary = value.getDictionary();
    if (!dictionary) return;
    QVSSession session;
    session.loadFromDictionary(dictionary);
    (void)session.sessionDictionary();
    (void)QVSUserInfo::userInfoFromDictionary(*dictionary).userDictionary();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quietFuzzLog();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto reply = base::parseJson(text); reply.ok()) {
        (void)QVSOperation::checkEnvelope(*reply);
        if (auto error = QVSObjectRequest::processMappingResult(
                *reply, {"email", "name", "password", "birthday", "gender", "location"}))
            (void)QVSAppManager::formErrorMessages(error->userInfo());
        readSession(*reply);
        (void)QVSAppManager::sessionWithFacebookProfile(*reply);
    }
    (void)QVSAppManager::facebookBirthday(text);
    if (auto stored = base::parsePlist(text); stored.ok()) readSession(*stored);
    (void)QVSNotification::topPlaceAndCount(std::string(text));
    return 0;
}
