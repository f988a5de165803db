#include <gtest/gtest.h>

#include <sys/stat.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "CrmFakeServer.h"
#include "crm/client/QVCRM.h"
#include "crm/client/QVCRMQueueFile.h"
#include "crm/client/QVCTrackEventRequest.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/Files.h"
#include "platform/base/KeyedArchive.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Application.h"

namespace {

namespace fs = std::filesystem;
using Items = std::vector<QVCRMQueueFile::Item>;

std::optional<std::string> fileBytes(const std::string& path) {
    auto data = base::readFile(path);
    if (!data) return std::nullopt;
    return std::string(data->begin(), data->end());
}

void putFile(const std::string& path, const std::optional<std::string>& bytes) {
    std::error_code ec;
    fs::remove(path, ec);
    if (bytes) std::ofstream(path, std::ios::binary) << *bytes;
}

// An item big enough that a few saves fill the journal to its bound.
QVCRMQueueFile::Item item(std::uint64_t seq) {
    return {seq, base::Dictionary{{"n", base::Value(std::int64_t(seq))},
                                  {"pad", base::Value(std::string(1500, 'x'))}}};
}

QVCRMQueueFile::Current currentOf(const Items& items) {
    QVCRMQueueFile::Current now;
    for (const auto& i : items) now.seqs.push_back(i.seq);
    now.archive = [&items](std::size_t i) { return items[i].record; };
    return now;
}

std::vector<std::int64_t> numbersOf(const Items& items) {
    std::vector<std::int64_t> out;
    for (const auto& i : items) {
        EXPECT_EQ(base::ArchiveReader(i.record).integer("n"), std::int64_t(i.seq));
        out.push_back(std::int64_t(i.seq));
    }
    return out;
}

class QVCRMQueueFileTest : public ::testing::Test {
  protected:
    std::string root = *QVCRM::rootDirectory();
    std::string archive = base::files::join(root, "qvcrm-events.bin");
    std::string journal = base::files::join(root, "qvcrm-events.journal");
};

// What a kill can leave at any point of a save (before it, between the archive's write and the
// journal's emptying, within an append) reads back as the queue before or after that save, never
// with an item lost or taken twice; and the next save from there is read back whole.
TEST_F(QVCRMQueueFileTest, AKillAtAnyPointOfASaveLeavesTheQueueBeforeOrAfterIt) {
    std::uint64_t next = 1;
    auto add = [&](std::size_t n) {
        return [&next, n](Items& q) {
            for (std::size_t i = 0; i < n; ++i) q.push_back(item(next++));
        };
    };
    auto dropFirst = [](std::size_t n) {
        return [n](Items& q) { q.erase(q.begin(), q.begin() + std::ptrdiff_t(n)); };
    };
    std::vector<std::function<void(Items&)>> steps = {
        add(3),
        add(1),
        dropFirst(2),
        [&](Items& q) {
            q.erase(q.begin() + 1);  // one from the middle, as a sent group leaves
            add(2)(q);
        },
        [](Items&) {},
    };
    // Enough further saves to fold the journal twice.
    for (int i = 0; i < 40; ++i)
        steps.push_back(i % 3 == 2 ? std::function<void(Items&)>(dropFirst(1))
                                   : std::function<void(Items&)>(add(1)));

    QVCRMQueueFile file("events", "events");
    ASSERT_TRUE(file.load(root).empty());
    Items queue;
    int folds = 0, appends = 0;
    const std::string crashRoot = base::files::join(base::files::tmpPath(), "crash");
    ASSERT_TRUE(base::files::createDirectories(crashRoot));
    for (std::size_t k = 0; k < steps.size(); ++k) {
        SCOPED_TRACE("save " + std::to_string(k));
        const Items before = queue;
        const auto archiveBefore = fileBytes(archive), journalBefore = fileBytes(journal);
        steps[k](queue);
        ASSERT_TRUE(file.save(root, currentOf(queue)));
        const auto archiveAfter = fileBytes(archive), journalAfter = fileBytes(journal);

        std::vector<std::pair<std::string,
                              std::pair<std::optional<std::string>, std::optional<std::string>>>>
            states = {{"before", {archiveBefore, journalBefore}},
                      {"after", {archiveAfter, journalAfter}}};
        if (archiveAfter != archiveBefore) {
            ++folds;
            states.push_back(
                {"archive written, journal not emptied", {archiveAfter, journalBefore}});
        } else if (journalAfter != journalBefore) {
            ++appends;
            const std::string old = journalBefore.value_or("");
            ASSERT_EQ(journalAfter->compare(0, old.size(), old), 0) << "appended, not rewritten";
            for (std::size_t cut = old.size() + 1; cut < journalAfter->size(); cut += 97)
                states.push_back({"append cut at " + std::to_string(cut),
                                  {archiveAfter, journalAfter->substr(0, cut)}});
        }
        for (const auto& [name, files] : states) {
            SCOPED_TRACE(name);
            const std::string crashArchive = base::files::join(crashRoot, "qvcrm-events.bin");
            const std::string crashJournal = base::files::join(crashRoot, "qvcrm-events.journal");
            putFile(crashArchive, files.first);
            putFile(crashJournal, files.second);
            // Opened without its items, the queue has the ids that a whole read finds.
            QVCRMQueueFile opened("events", "events");
            const auto openedSeqs = opened.open(crashRoot);
            QVCRMQueueFile again("events", "events");
            Items read = again.load(crashRoot);
            const auto numbers = numbersOf(read);
            EXPECT_TRUE(numbers == numbersOf(before) || numbers == numbersOf(queue));
            for (const auto& i : read) EXPECT_LT(i.seq, again.nextSeq());
            if (openedSeqs) {
                std::vector<std::int64_t> seqs(openedSeqs->begin(), openedSeqs->end());
                EXPECT_EQ(seqs, numbers);
                EXPECT_EQ(opened.nextSeq(), again.nextSeq());
            }
            // The run after the kill goes on from there, with the queue read or only opened.
            Items grown = read;
            grown.push_back(item(again.nextSeq()));
            ASSERT_TRUE(again.save(crashRoot, currentOf(grown)));
            QVCRMQueueFile third("events", "events");
            EXPECT_EQ(numbersOf(third.load(crashRoot)), numbersOf(grown));
            if (openedSeqs) {
                putFile(crashArchive, files.first);
                putFile(crashJournal, files.second);
                QVCRMQueueFile reopened("events", "events");
                ASSERT_TRUE(reopened.open(crashRoot));
                auto now = currentOf(grown);
                now.unread = read.size();
                now.archive = [&grown, &read](std::size_t i) {
                    EXPECT_GE(i, read.size()) << "an unread item archived";
                    return grown[i].record;
                };
                // A save that must write the queue whole cannot, while some of it is unread.
                const bool saves = !reopened.savesWholeNext() || read.empty();
                EXPECT_EQ(static_cast<bool>(reopened.save(crashRoot, now)), saves);
                QVCRMQueueFile fourth("events", "events");
                EXPECT_EQ(numbersOf(fourth.load(crashRoot)), saves ? numbersOf(grown) : numbers);
            }
        }
    }
    EXPECT_GE(folds, 3) << "the first save and two at the journal's bound";
    EXPECT_GT(appends, 10);
}

// A save after no change writes nothing; one event more at the queue's bound appends a small
// record and leaves the queue's archive as it is.
TEST_F(QVCRMQueueFileTest, ASaveWritesOnlyWhatChanged) {
    auto crm = QVCRM::create();
    for (std::size_t i = 0; i < QVCRM::kMaxQueuedEvents; ++i)
        crm->trackEvent(i + 1, std::string("setting"), base::Dictionary{{"n", base::Value(1)}});
    crm->archive();
    auto stateOf = [](const std::string& path) {
        struct stat info {};
        ::lstat(path.c_str(), &info);
        return std::tuple{std::uint64_t(info.st_ino), std::int64_t(info.st_size),
                          std::int64_t(info.st_mtim.tv_sec), std::int64_t(info.st_mtim.tv_nsec)};
    };
    auto folder = [&] {
        std::vector<
            std::tuple<std::string, std::uint64_t, std::int64_t, std::int64_t, std::int64_t>>
            out;
        for (const auto& name : base::files::list(root)) {
            auto [ino, size, sec, nsec] = stateOf(base::files::join(root, name));
            out.push_back({name, ino, size, sec, nsec});
        }
        return out;
    };

    auto again = QVCRM::create();
    ASSERT_EQ(again->events().size(), QVCRM::kMaxQueuedEvents);
    const auto untouched = folder();
    again->archive();  // as at backgrounding
    base::NotificationCenter::defaultCenter().post(
        ui::Application::kDidEnterBackgroundNotification);
    EXPECT_EQ(folder(), untouched);

    const auto archiveBefore = stateOf(archive);
    const auto journalSize = base::files::fileSize(journal).value_or(0);
    again->trackEvent(9000, std::nullopt, base::Dictionary{});
    base::RunLoop::main().runPending();
    EXPECT_EQ(stateOf(archive), archiveBefore);
    EXPECT_GT(base::files::fileSize(journal).value_or(0), journalSize);
    EXPECT_LT(base::files::fileSize(journal).value_or(0), journalSize + 1024);

    auto third = QVCRM::create();
    ASSERT_EQ(third->events().size(), QVCRM::kMaxQueuedEvents);
    EXPECT_EQ(third->events().front()->eventId(), 2u);
    EXPECT_EQ(third->events().back()->eventId(), 9000u);
}

// A home saved by a build that wrote each queue whole (items alone, no journal) launches with
// its queues; its first save writes them in the form that takes a journal.
TEST_F(QVCRMQueueFileTest, AQueueSavedWholeByAnEarlierBuildIsRead) {
    base::Array events, operations;
    for (std::uint64_t id : {11u, 12u, 13u}) {
        auto event = RXRequest::request<QVCTrackEventRequest>();
        event->setEventId(id);
        event->setTimestamp(1700000000);
        events.push_back(event->archive());
        operations.push_back(
            QVCUserAttributeOperation::setOperationWithName("a" + std::to_string(id), 1)
                ->archive());
    }
    ASSERT_TRUE(base::writeArchive(archive, {{"items", base::Value(events)}}, "QVCRM.events"));
    ASSERT_TRUE(base::writeArchive(base::files::join(root, "qvcrm-actions.bin"),
                                   {{"items", base::Value(operations)}}, "QVCRM.actions"));
    // A journal beside an archive without a generation is never applied to it.
    auto stray = QVCRMQueueFile::journalRecord(1, {item(1)}, {});
    ASSERT_TRUE(stray);
    putFile(journal, std::string(stray->begin(), stray->end()));

    auto ids = [](QVCRM& crm) {
        std::vector<std::uint64_t> out;
        for (const auto& event : crm.events()) out.push_back(event->eventId());
        return out;
    };
    auto crm = QVCRM::create();
    EXPECT_EQ(ids(*crm), (std::vector<std::uint64_t>{11, 12, 13}));
    ASSERT_EQ(crm->operations().size(), 3u);
    EXPECT_EQ(crm->operations()[2].attribute->name, "a13");

    crm->trackEvent(14, std::nullopt, base::Dictionary{});
    base::RunLoop::main().runPending();
    auto again = QVCRM::create();
    EXPECT_EQ(ids(*again), (std::vector<std::uint64_t>{11, 12, 13, 14}));
    EXPECT_EQ(again->operations().size(), 3u);
    auto saved = base::readArchive(archive);
    ASSERT_TRUE(saved);
    EXPECT_EQ(base::ArchiveReader(*saved).array("items")->size(), 4u) << "read as before";
}

// Journals as they may be found: each reads as far as its records are whole and of the
// archive's generation.
TEST_F(QVCRMQueueFileTest, JournalRecordsAreReadAsFarAsTheyAreWhole) {
    auto record = [](std::int64_t generation, Items added, std::vector<std::uint64_t> removed) {
        auto bytes = QVCRMQueueFile::journalRecord(generation, added, removed);
        EXPECT_TRUE(bytes);
        return std::string(bytes->begin(), bytes->end());
    };
    const std::string addTwo = record(3, {item(4), item(5)}, {});
    const std::string dropOne = record(3, {}, {1});
    std::string flipped = dropOne;
    flipped[flipped.size() / 2] ^= 0x20;
    const struct {
        const char* name;
        std::string journal;
        std::vector<std::int64_t> expected;
        bool whole;
    } cases[] = {
        {"empty", "", {1, 2}, true},
        {"an add and a removal", addTwo + dropOne, {2, 4, 5}, true},
        {"an add taken twice", addTwo + addTwo, {1, 2, 4, 5}, true},
        {"another generation's record skipped",
         record(2, {item(9)}, {2}) + addTwo,
         {1, 2, 4, 5},
         true},
        {"a cut record", addTwo + dropOne.substr(0, dropOne.size() - 3), {1, 2, 4, 5}, false},
        {"a cut header", addTwo + dropOne.substr(0, 5), {1, 2, 4, 5}, false},
        {"a changed byte", addTwo + flipped, {1, 2, 4, 5}, false},
        {"zeros after a record", addTwo + std::string(64, '\0'), {1, 2, 4, 5}, false},
        {"a length past the end", std::string("\xff\xff\xff\x7f\0\0\0\0", 8), {1, 2}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Items items = {item(1), item(2)};
        std::uint64_t highest = 0, good = 0;
        const base::Data bytes(c.journal.begin(), c.journal.end());
        const bool whole = QVCRMQueueFile::applyJournal(bytes, 3, items, &good, &highest);
        EXPECT_EQ(whole, c.whole);
        EXPECT_EQ(numbersOf(items), c.expected);
        // Read for the ids alone, it ends at the same record with the same ids.
        std::vector<std::uint64_t> seqs = {1, 2};
        std::uint64_t seqsHighest = 0, seqsGood = 0;
        EXPECT_EQ(QVCRMQueueFile::applyJournalSeqs(bytes, 3, seqs, &seqsGood, &seqsHighest), whole);
        EXPECT_EQ(std::vector<std::int64_t>(seqs.begin(), seqs.end()), c.expected);
        EXPECT_EQ(seqsGood, good);
        EXPECT_EQ(seqsHighest, highest);
    }
}

// The saved queues at their bound, and a launch that adds to them before their items are read:
// whenever they are read (before the launch's save, after it, or by the next launch only), they
// come first, the oldest dropped, nothing lost or taken twice; and until then no save rewrites
// an archive.
TEST_F(QVCRMQueueFileTest, ItemsAddedBeforeTheSavedQueuesAreReadFollowThem) {
    auto eventIds = [](QVCRM& crm) {
        std::vector<std::uint64_t> out;
        for (const auto& event : crm.events()) out.push_back(event->eventId());
        return out;
    };
    auto attributeNames = [](QVCRM& crm) {
        std::vector<std::string> out;
        for (const auto& operation : crm.operations())
            out.push_back(operation.attribute->name.value_or(""));
        return out;
    };
    auto operation = [](const std::string& name) {
        return *QVCUserAttributeOperation::setOperationWithName(name, std::int64_t(1));
    };
    const std::size_t bound = QVCRM::kMaxQueuedEvents;
    ASSERT_EQ(QVCRM::kMaxQueuedOperations, bound);
    std::vector<std::uint64_t> expectedIds;
    std::vector<std::string> expectedNames;
    for (std::size_t i = 3; i <= bound + 2; ++i) expectedIds.push_back(i);
    for (std::size_t i = 2; i <= bound; ++i) expectedNames.push_back("a" + std::to_string(i));
    expectedNames.push_back("b");

    enum class Read { BeforeTheSave, AfterTheSave, ByTheNextLaunch };
    for (auto when : {Read::BeforeTheSave, Read::AfterTheSave, Read::ByTheNextLaunch}) {
        SCOPED_TRACE(int(when));
        ASSERT_TRUE(base::files::removeAll(root));
        {
            auto crm = QVCRM::create();
            std::vector<QVCUserAttributeOperation> operations;
            for (std::size_t i = 1; i <= bound; ++i) {
                crm->trackEvent(i, std::nullopt, base::Dictionary{});
                operations.push_back(operation("a" + std::to_string(i)));
            }
            crm->performUserAttributeOperations(std::move(operations));
            crm->archive();
        }
        const std::string actions = base::files::join(root, "qvcrm-actions.bin");
        const auto archivesBefore = std::pair{fileBytes(archive), fileBytes(actions)};

        auto crm = QVCRM::create();
        crm->trackEvent(bound + 1, std::nullopt, base::Dictionary{});
        crm->performUserAttributeOperations({operation("b")});
        if (when == Read::BeforeTheSave) crm->readSavedQueues();
        crm->trackEvent(bound + 2, std::nullopt, base::Dictionary{});
        base::RunLoop::main().runPending();  // the launch's save
        if (when != Read::BeforeTheSave)
            EXPECT_EQ(std::pair(fileBytes(archive), fileBytes(actions)), archivesBefore)
                << "appended to the journals alone";
        if (when == Read::AfterTheSave) {
            EXPECT_EQ(eventIds(*crm), expectedIds);
            EXPECT_EQ(attributeNames(*crm), expectedNames);
        }
        crm->archive();  // as at backgrounding
        crm.reset();

        auto again = QVCRM::create();
        EXPECT_EQ(eventIds(*again), expectedIds);
        EXPECT_EQ(attributeNames(*again), expectedNames);
        // The next launch's items take ids of their own.
        again->trackEvent(9000, std::nullopt, base::Dictionary{});
        base::RunLoop::main().runPending();
        auto third = QVCRM::create();
        const auto ids = eventIds(*third);
        ASSERT_EQ(ids.size(), bound);
        EXPECT_EQ(ids.front(), 4u);
        EXPECT_EQ(ids.back(), 9000u);
    }
}

// An archive whose items turn out damaged only when they are read starts the queue afresh, but
// keeps what launches that never read it appended to its journal.
TEST_F(QVCRMQueueFileTest, ADamagedArchiveFoundByTheReadKeepsItsJournalsItems) {
    {
        auto crm = QVCRM::create();
        for (std::uint64_t id = 1; id <= 3; ++id)
            crm->trackEvent(id, std::nullopt, base::Dictionary{});
        crm->archive();
    }
    {
        auto crm = QVCRM::create();
        crm->trackEvent(4, std::nullopt, base::Dictionary{});
        base::RunLoop::main().runPending();  // appended to the journal, the archive unread
    }
    auto bytes = fileBytes(archive);
    ASSERT_TRUE(bytes);
    const std::string key = "timestamp";
    auto at = bytes->find(key);
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ((*bytes)[at - 1], char(0x59));  // an ASCII text of 9
    (*bytes)[at - 1] = char(0x13);            // now an integer: an item key that is no text
    putFile(archive, bytes);

    auto crm = QVCRM::create();
    const auto events = crm->events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events.front()->eventId(), 4u);
    crm->trackEvent(5, std::nullopt, base::Dictionary{});
    crm->archive();
    crm.reset();
    std::vector<std::uint64_t> ids;
    for (const auto& event : QVCRM::create()->events()) ids.push_back(event->eventId());
    EXPECT_EQ(ids, (std::vector<std::uint64_t>{4, 5}));
}

// Launches that add to the saved queue and never read it: once the journal outgrows its bound, a
// save reads the queue and writes it whole, with every item in order.
TEST_F(QVCRMQueueFileTest, AJournalPastItsBoundIsFoldedEvenWhenNothingReadTheQueue) {
    const std::string pad(400, 'p');
    std::uint64_t next = 1;
    int folds = 0;
    for (int launch = 0; launch < 12; ++launch) {
        SCOPED_TRACE("launch " + std::to_string(launch));
        const auto archiveBefore = fileBytes(archive);
        auto crm = QVCRM::create();
        for (int i = 0; i < 8; ++i, ++next)  // texts of their own: an archive keeps one of each
            crm->trackEvent(next, std::nullopt,
                            base::Dictionary{{"pad", base::Value(std::to_string(next) + pad)}});
        base::RunLoop::main().runPending();
        if (launch > 0 && fileBytes(archive) != archiveBefore) {
            ++folds;
            EXPECT_EQ(base::files::fileSize(journal).value_or(1), 0u);
        }
        EXPECT_LT(base::files::fileSize(journal).value_or(0),
                  QVCRMQueueFile::kMinFoldBytes + 8 * (pad.size() + 200));
    }
    EXPECT_GE(folds, 1);
    auto crm = QVCRM::create();
    const auto events = crm->events();
    ASSERT_EQ(events.size(), next - 1);
    for (std::size_t i = 0; i < events.size(); ++i) EXPECT_EQ(events[i]->eventId(), i + 1);
}

// Saved events and those of a launch that has not read them yet go out in order, each once.
TEST_F(QVCRMQueueFileTest, EventsAddedBeforeTheSavedOnesAreReadAreSentAfterThem) {
    {
        auto crm = QVCRM::create();
        for (std::uint64_t id = 1; id <= 6; ++id)
            crm->trackEvent(id, std::nullopt, base::Dictionary{});
        crm->archive();
    }
    crmtest::FakeCrmServer server;
    auto crm = QVCRM::create();
    crm->setDispatcher(server.wire.dispatcher);
    crm->setAppId("app");
    crm->trackEvent(7, std::nullopt, base::Dictionary{});
    crm->trackEvent(8, std::nullopt, base::Dictionary{});
    crm->authorizeWithDeviceId("dev-1", nullptr);
    server.settle();
    std::vector<std::uint64_t> sent;
    for (const auto& m : server.received) {
        if (m.action() == 2000002) {
            auto bulk =
                crmtest::FakeCrmServer::payloadOf<crmtest::click::TrackEventsBulkRequest>(m);
            for (const auto& e : bulk.events()) sent.push_back(e.event_id());
        } else if (m.action() == 2000001) {
            sent.push_back(
                crmtest::FakeCrmServer::payloadOf<crmtest::click::TrackEventRequest>(m).event_id());
        }
    }
    EXPECT_EQ(sent, (std::vector<std::uint64_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_TRUE(crm->events().empty());
    base::RunLoop::main().runPending();
    EXPECT_TRUE(QVCRM::create()->events().empty());
}

}  // namespace
