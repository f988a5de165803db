// libFuzzer target: the CRM client's saved-state records (keyed archives read back from disk),
// the saved queues' journals and the settings reply. Run by scripts/fuzz; its corpus is replayed by
// ctest.
#include <cstddef>
#include <cstdint>

#include "crm/client/QVCCredentials.h"
#include "crm/client/QVCPlatform.h"
#include "crm/client/QVCRMQueueFile.h"
#include "crm/client/QVCSetting.h"
#include "crm/client/QVCSignUpRequest.h"
#include "crm/client/QVCTrackEventRequest.h"
#include "crm/client/QVCUser.h"
#include "crm/client/QVCUserAttributeOperation.h"
#include "crm/wire/proto/CRM_protocol.pb.h"
#include "platform/base/KeyedArchive.h"
#include "platform/base/Log.h"
#include "platform/base/fuzz/FuzzQuiet.h"

namespace {

void readRecord(const base::Dictionary& record) {
    (void)QVCCredentials::fromArchive(record);
    (void)QVCUser::fromArchive(record).message();
    (void)QVCPlatform::fromArchive(record).archive();
    if (auto operation = QVCUserAttributeOperation::fromArchive(record)) (void)operation->message();
    if (auto event = QVCTrackEventRequest::fromArchive(record)) (void)event->data();
    auto setting = QVCSetting::fromArchive(record);
    (void)setting->type();
    (void)setting->message();
    (void)setting->logObject();
    (void)QVCTrafficSource::fromArchive(record).message();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quietFuzzLog();
    auto record = base::decodeArchive(base::Data(data, data + size));
    if (record) {
        readRecord(record.value());
        // The queue files hold their records under "items".
        if (auto items = base::ArchiveReader(record.value()).array("items")) {
            for (const auto& item : *items)
                if (const base::Dictionary* dict = item.getDictionary()) readRecord(*dict);
        }
    }
    // The same bytes as a queue's journal, applied to a queue of two items.
    // Read for the ids alone, as a launch opens a queue, it must agree with the whole read.
    std::vector<QVCRMQueueFile::Item> queue = {{1, {}}, {2, {}}};
    std::vector<std::uint64_t> seqs = {1, 2};
    std::uint64_t highest = 0, seqsHighest = 0, good = 0, seqsGood = 0;
    for (std::int64_t generation : {1, 2}) {
        const bool whole = QVCRMQueueFile::applyJournal(base::Data(data, data + size), generation,
                                                        queue, &good, &highest);
        const bool seqsWhole = QVCRMQueueFile::applyJournalSeqs(
            base::Data(data, data + size), generation, seqs, &seqsGood, &seqsHighest);
        if (whole != seqsWhole || good != seqsGood || highest != seqsHighest ||
            seqs.size() != queue.size())
            __builtin_trap();
        for (std::size_t i = 0; i < seqs.size(); ++i)
            if (seqs[i] != queue[i].seq) __builtin_trap();
    }
    for (const auto& item : queue) readRecord(item.record);
    com::nevoria::crm::server::core::api2::UserSetting setting;
    if (setting.ParseFromArray(data, int(size)))
        (void)QVCSetting::settingWithMessage(setting)->type();
    return 0;
}
