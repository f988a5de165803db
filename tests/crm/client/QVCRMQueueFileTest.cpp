#include <gtest/gtest.h>

#include <sys/stat.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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
            QVCRMQueueFile again("events", "events");
            Items read = again.load(crashRoot);
            const auto numbers = numbersOf(read);
            EXPECT_TRUE(numbers == numbersOf(before) || numbers == numbersOf(queue));
            for (const auto& i : read) EXPECT_LT(i.seq, again.nextSeq());
            // The run after the kill goes on from there.
            read.push_back(item(again.nextSeq()));
            ASSERT_TRUE(again.save(crashRoot, currentOf(read)));
            QVCRMQueueFile third("events", "events");
            EXPECT_EQ(numbersOf(third.load(crashRoot)), numbersOf(read));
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

    auto ids = [](const QVCRM& crm) {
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
        std::uint64_t highest = 0;
        const bool whole = QVCRMQueueFile::applyJournal(
            base::Data(c.journal.begin(), c.journal.end()), 3, items, nullptr, &highest);
        EXPECT_EQ(whole, c.whole);
        EXPECT_EQ(numbersOf(items), c.expected);
    }
}

}  // namespace
