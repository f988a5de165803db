/*
 * Keeps one queue on disk as two files: an archive holding the whole queue, and a journal that
 * takes each later change as a checksummed record. A generation number written in both ties them
 * together, so records count only for the archive they were made against. Reading replays the
 * journal over the archive, either for the ids alone (open) or for the items too (load); both
 * start from a reset and set the saved ids, the next id and the generation that save depends on.
 * Saving compares the queue's ids with the saved ones and appends just the difference, or folds
 * everything into a new archive when the journal has grown or cannot be continued.
 */
#include "crm/client/QVCRMQueueFile.h"

#include <zlib.h>

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <unordered_set>

#include "crm/wire/RXLog.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/Files.h"
#include "platform/base/KeyedArchive.h"

namespace {

// The item and id lists are parallel: the id at index i belongs to the item at index i. The same
// holds for the added pair in a journal record.
constexpr const char* kItemsKey = "items";
constexpr const char* kSeqsKey = "seqs";
// Stands in the archive and in each journal record; a record whose number differs from the
// archive's is skipped on reading.
constexpr const char* kGenerationKey = "generation";
constexpr const char* kAddedKey = "added";
constexpr const char* kAddedSeqsKey = "added_seqs";
constexpr const char* kRemovedKey = "removed";
// A record: its payload's length and CRC-32 (little-endian), then the payload, a keyed archive.
constexpr std::size_t kRecordHeaderBytes = 8;

// The inner call, with no buffer, gives zlib's starting value for the checksum.
std::uint32_t crcOf(const std::uint8_t* bytes, std::size_t size) {
    return std::uint32_t(::crc32(::crc32(0L, Z_NULL, 0), bytes, uInt(size)));
}

// The low byte goes first whatever the machine's own order: 0x01020304 is stored as 04 03 02 01.
void putLittleEndian(base::Data& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(value >> (8 * i)));
}

// Starts from the last byte, the highest, so each shift makes room for the next lower one.
std::uint32_t getLittleEndian(const std::uint8_t* bytes) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
}

// Ids are stored as signed integers, so they have to stay between 1 and the signed 64-bit maximum:
// seqsOf refuses a whole list for one value that is zero or negative.
base::Array seqArray(const std::vector<std::uint64_t>& seqs) {
    base::Array out;
    out.reserve(seqs.size());
    for (auto seq : seqs) out.push_back(base::Value(std::int64_t(seq)));
    return out;
}

// The ids of a record's list: none unless each is a positive integer.
std::optional<std::vector<std::uint64_t>> seqsOf(const base::Array* list) {
    // A missing list is not an empty one: an empty list gives an empty vector, which callers
    // accept as "no ids".
    if (!list) return std::nullopt;
    std::vector<std::uint64_t> seqs;
    seqs.reserve(list->size());
    for (const auto& value : *list) {
        const auto seq = value.getInteger();
        if (!seq || *seq <= 0) return std::nullopt;
        seqs.push_back(std::uint64_t(*seq));
    }
    return seqs;
}

// Separates a file that was never written, an ordinary start, from one that may exist but could
// not be read.
bool isFileNotFound(const base::Error& error) {
    return error.domain() == base::kBaseErrorDomain && error.code() == base::kFileNotFoundError;
}

}  // namespace

// The piece names the files and the other text goes into logs and errors: the operations queue,
// made with "actions" and "operations", is saved in qvcrm-actions.bin but logged as operations.
QVCRMQueueFile::QVCRMQueueFile(std::string piece, std::string what)
    : piece_(std::move(piece)), what_(std::move(what)) {}

std::string QVCRMQueueFile::archivePath(const std::string& root) const {
    return base::files::join(root, "qvcrm-" + piece_ + ".bin");
}

std::string QVCRMQueueFile::journalPath(const std::string& root) const {
    return base::files::join(root, "qvcrm-" + piece_ + ".journal");
}

// Returns to the state of a queue without files: generation 0 stands for no usable archive, and
// the fold flag makes the next save write one. The readers clear these only as far as what they
// find allows.
void QVCRMQueueFile::reset() {
    generation_ = 0;
    saved_.clear();
    archiveBytes_ = journalBytes_ = 0;
    nextSeq_ = 1;
    mustFold_ = true;
    readOnly_ = false;
}

// Gives the saved ids in queue order without handing out items, or nullopt when the files cannot
// be relied on for them. The members are set only after the last check, so a nullopt leaves the
// reset state. Example: archive ids 3, 5 and a journal record that removes 3 and adds 6 give 5, 6
// and a next id of 7.
std::optional<std::vector<std::uint64_t>> QVCRMQueueFile::open(
    const std::optional<std::string>& root) {
    reset();
    if (!root) return std::vector<std::uint64_t>{};
    const std::string path = archivePath(*root);
    static constexpr std::string_view kFields[] = {kSeqsKey, kGenerationKey};
    // The items are not checked here: a damaged archive is found when the queue is read, and
    // starts it afresh as it would have at launch.
    auto record = base::readArchiveFields(path, kFields, base::OtherFields::Skipped);
    if (!record) {
        // No archive: nothing saved, and the next save writes the queue whole, as load() finds.
        if (isFileNotFound(record.error())) return std::vector<std::uint64_t>{};
        return std::nullopt;
    }
    base::ArchiveReader reader(*record);
    // Used for its length only, to check that there is one id for each item.
    const base::Array* items = reader.array(kItemsKey);
    const std::size_t count = items ? items->size() : 0;
    auto seqs = seqsOf(reader.array(kSeqsKey));
    const auto generation = reader.integer(kGenerationKey);
    if (!seqs || seqs->size() != count || !generation || *generation <= 0) return std::nullopt;
    // Duplicates are looked for in a sorted copy, since the list itself must keep the queue's
    // order.
    std::vector<std::uint64_t> sorted = *seqs;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return std::nullopt;
    std::uint64_t highest = sorted.empty() ? 0 : sorted.back();
    std::uint64_t journalBytes = 0;
    auto journal = base::readFile(journalPath(*root), base::FileLock::None, base::FileLinks::Refuse,
                                  base::kMaxArchiveBytes);
    // Without a journal the archive alone is the queue. A journal that is damaged or unreadable
    // gives nullopt, because the ids it adds or removes would be missing from the answer.
    if (journal) {
        if (!applyJournalSeqs(*journal, *generation, *seqs, &journalBytes, &highest))
            return std::nullopt;
    } else if (!isFileNotFound(journal.error())) {
        return std::nullopt;
    }
    generation_ = *generation;
    archiveBytes_ = base::files::fileSize(path).value_or(0);
    journalBytes_ = journalBytes;
    setSaved(*seqs);
    // Above each id read, removed ones included, so a new item does not share an id with a record
    // still in the journal.
    nextSeq_ = highest + 1;
    mustFold_ = false;
    return std::move(*seqs);
}

// Reads the items themselves. Unlike open, it keeps what it can: items before a damaged journal
// record stay, and the flags set on the way decide how the next save treats the files.
std::vector<QVCRMQueueFile::Item> QVCRMQueueFile::load(const std::optional<std::string>& root) {
    // Taken before the reset clears it; it is needed to recognise the journal's records if the
    // archive turns out unreadable.
    const std::int64_t openedGeneration = generation_;
    reset();
    if (!root) return {};
    const std::string path = archivePath(*root);
    auto record = base::readArchive(path);
    if (!record) {
        if (isFileNotFound(record.error())) return {};
        RX_LOG("Unable to unarchive {} data, starting fresh", what_);
        // Opened by its ids, the queue may have had items appended to its journal since, by
        // launches that never read it: those are kept.
        return openedGeneration > 0 ? journalItems(*root, openedGeneration) : std::vector<Item>{};
    }
    archiveBytes_ = base::files::fileSize(path).value_or(0);
    std::vector<Item> items;
    if (auto found = record->find(kItemsKey); found != record->end()) {
        if (base::Array* list = found->second.getArray()) {
            items.reserve(list->size());
            for (auto& value : *list) {
                base::Dictionary* dict = value.getDictionary();
                // An entry that is no dictionary becomes an empty one instead of being dropped, so
                // that later items still line up with their ids.
                items.push_back({0, dict ? std::move(*dict) : base::Dictionary{}});
            }
        }
    }
    base::ArchiveReader reader(*record);
    // An archive without ids (an older build's) gets new ones and is written whole next time.
    auto seqs = seqsOf(reader.array(kSeqsKey));
    std::unordered_set<std::uint64_t> distinct;
    if (seqs) distinct.insert(seqs->begin(), seqs->end());
    // Ids are used only when they match the items one to one. Three items with ids 7, 7, 9 are
    // renumbered 1, 2, 3, and the next id is 4.
    const bool hasSeqs = seqs && seqs->size() == items.size() && distinct.size() == items.size();
    std::uint64_t highest = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        items[i].seq = hasSeqs ? (*seqs)[i] : i + 1;
        highest = std::max(highest, items[i].seq);
    }
    const auto generation = reader.integer(kGenerationKey);
    // Otherwise the journal is not read, as its records refer to ids and a generation this archive
    // lacks, and the fold flag from the reset stays on.
    if (hasSeqs && generation && *generation > 0) {
        generation_ = *generation;
        mustFold_ = false;
        auto journal = base::readFile(journalPath(*root), base::FileLock::None,
                                      base::FileLinks::Refuse, base::kMaxArchiveBytes);
        if (journal) {
            if (!applyJournal(*journal, generation_, items, &journalBytes_, &highest)) {
                RX_LOG("Unable to read all of the {} journal: read up to its damaged record",
                       what_);
                // Reading stops at the damaged record, so anything appended after it would never
                // be reached; the queue must be written whole instead.
                mustFold_ = true;
            }
        } else if (!isFileNotFound(journal.error())) {
            if (base::isRefusedByTheEntry(journal.error())) {
                RX_LOG("Unable to read the {} journal: not a file of the client's own", what_);
                mustFold_ = true;
            } else {
                // A read that failed for a moment: what the journal holds stays for a later run.
                RX_LOG("Unable to read the {} journal now; the queue is not saved this run", what_);
                // A fold now would empty a journal whose changes this run has not seen, and an
                // append would rest on an incomplete list of saved ids.
                readOnly_ = true;
            }
        }
    }
    return taken(std::move(items), highest);
}

// Notes the ids as saved before the items go to the caller; later saves compare against them.
std::vector<QVCRMQueueFile::Item> QVCRMQueueFile::taken(std::vector<Item> items,
                                                        std::uint64_t highestSeq) {
    std::vector<std::uint64_t> seqs;
    seqs.reserve(items.size());
    for (const auto& item : items) seqs.push_back(item.seq);
    setSaved(std::move(seqs));
    nextSeq_ = highestSeq + 1;
    return items;
}

// Rebuilds what it can from the journal alone. Removals of archive items match nothing here:
// records adding 8 and 9 and then removing 3 and 8 leave just 9, with 10 as the next id. The
// generation stays 0 and the fold flag on, so the next save writes a new archive.
std::vector<QVCRMQueueFile::Item> QVCRMQueueFile::journalItems(const std::string& root,
                                                               std::int64_t generation) {
    std::vector<Item> items;
    auto journal = base::readFile(journalPath(root), base::FileLock::None, base::FileLinks::Refuse,
                                  base::kMaxArchiveBytes);
    if (!journal) return items;
    std::uint64_t highest = 0;
    (void)applyJournal(*journal, generation, items, nullptr, &highest);
    return taken(std::move(items), highest);
}

// Replays the records over the items in place, which must have their ids by now. On false, the
// items reflect the records before the one where reading stopped.
bool QVCRMQueueFile::applyJournal(const base::Data& journal, std::int64_t generation,
                                  std::vector<Item>& items, std::uint64_t* goodBytes,
                                  std::uint64_t* highestSeq) {
    std::unordered_set<std::uint64_t> present;
    for (const auto& item : items) present.insert(item.seq);
    auto noteSeq = [&](std::uint64_t seq) {
        if (highestSeq) *highestSeq = std::max(*highestSeq, seq);
    };
    return readJournal(
        journal, generation, true,
        [&](const std::vector<std::uint64_t>& removed, const std::vector<std::uint64_t>& addedSeqs,
            base::Array& added) {
            // Removals come before additions, so an id that a record both removes and adds ends up
            // in the queue, at its end.
            if (!removed.empty()) {
                const std::unordered_set<std::uint64_t> gone(removed.begin(), removed.end());
                std::erase_if(items, [&](const Item& item) { return gone.count(item.seq) > 0; });
                for (auto seq : removed) {
                    // Forgotten here too, or a later record adding this id again would be taken
                    // for a duplicate.
                    present.erase(seq);
                    noteSeq(seq);
                }
            }
            for (std::size_t i = 0; i < added.size(); ++i) {
                const std::uint64_t seq = addedSeqs[i];
                noteSeq(seq);
                // An item already there is never taken twice.
                if (!present.insert(seq).second) continue;
                base::Dictionary* dict = added[i].getDictionary();
                items.push_back({seq, dict ? std::move(*dict) : base::Dictionary{}});
            }
        },
        goodBytes);
}

// Follows the same rules as applyJournal for ids alone; the two must change together, or open and
// load would disagree about the queue.
bool QVCRMQueueFile::applyJournalSeqs(const base::Data& journal, std::int64_t generation,
                                      std::vector<std::uint64_t>& seqs, std::uint64_t* goodBytes,
                                      std::uint64_t* highestSeq) {
    // The ids present, in ascending order: a record adds ids above them, as a rule.
    std::vector<std::uint64_t> present = seqs;
    std::sort(present.begin(), present.end());
    auto noteSeq = [&](std::uint64_t seq) {
        if (highestSeq) *highestSeq = std::max(*highestSeq, seq);
    };
    return readJournal(
        journal, generation, false,
        [&](const std::vector<std::uint64_t>& removed, const std::vector<std::uint64_t>& addedSeqs,
            base::Array&) {
            if (!removed.empty()) {
                std::vector<std::uint64_t> gone = removed;
                std::sort(gone.begin(), gone.end());
                auto isGone = [&](std::uint64_t seq) {
                    return std::binary_search(gone.begin(), gone.end(), seq);
                };
                std::erase_if(seqs, isGone);
                std::erase_if(present, isGone);
                for (auto seq : removed) noteSeq(seq);
            }
            for (auto seq : addedSeqs) {
                noteSeq(seq);
                // Two lists are kept: the sorted one for searching, the other in queue order. With
                // 2, 5, 9 present, adding 7 puts it before 9 in the first and at the end of the
                // second.
                auto at = std::lower_bound(present.begin(), present.end(), seq);
                if (at != present.end() && *at == seq) continue;
                present.insert(at, seq);
                seqs.push_back(seq);
            }
        },
        goodBytes);
}

// Walks the records from the start and hands those of the given generation to the callback,
// stopping with false at the first that is cut short, damaged or inconsistent. With items false,
// only the id and generation fields are asked for in decoding.
bool QVCRMQueueFile::readJournal(const base::Data& journal, std::int64_t generation, bool items,
                                 const RecordApply& apply, std::uint64_t* goodBytes) {
    static constexpr std::string_view kSeqFields[] = {kGenerationKey, kAddedSeqsKey, kRemovedKey};
    std::size_t at = 0;
    bool whole = true;
    while (at < journal.size()) {
        // Fewer than 8 bytes cannot hold a header, as when an append was cut off.
        if (journal.size() - at < kRecordHeaderBytes) {
            whole = false;
            break;
        }
        const std::uint32_t length = getLittleEndian(journal.data() + at);
        const std::uint32_t crc = getLittleEndian(journal.data() + at + 4);
        const std::size_t start = at + kRecordHeaderBytes;
        // The length is checked first, so the checksum never reads past the end. In a journal of
        // 100 bytes with a record at 60, the payload starts at 68 and a length above 32 is
        // refused.
        if (journal.size() - start < length || crcOf(journal.data() + start, length) != crc) {
            whole = false;
            break;
        }
        const base::Data payload(journal.begin() + std::ptrdiff_t(start),
                                 journal.begin() + std::ptrdiff_t(start + length));
        auto record =
            items ? base::decodeArchive(payload) : base::decodeArchiveFields(payload, kSeqFields);
        if (!record) {
            whole = false;
            break;
        }
        // Moved on before the generation is looked at, so skipped records count in the good bytes
        // too, and with them towards the next fold.
        at = start + length;
        const base::ArchiveReader reader(*record);
        // A record from before the archive was last written whole is in it already.
        if (reader.integer(kGenerationKey) != generation) continue;
        const auto removed = seqsOf(reader.array(kRemovedKey));
        const auto addedSeqs = seqsOf(reader.array(kAddedSeqsKey));
        // The items are handed over to the queue.
        auto found = record->find(kAddedKey);
        base::Array* added = found == record->end() ? nullptr : found->second.getArray();
        // The callbacks index the ids by the items' positions, so lists of unequal length must not
        // reach them.
        if (!removed || !addedSeqs || !added || added->size() != addedSeqs->size()) {
            whole = false;
            break;
        }
        apply(*removed, *addedSeqs, *added);
    }
    if (goodBytes) *goodBytes = at;
    return whole;
}

// Builds one record ready to append: a payload of 300 bytes gives 308 with its header. The
// checksum covers the payload, not the header.
base::Result<base::Data> QVCRMQueueFile::journalRecord(std::int64_t generation,
                                                       const std::vector<Item>& added,
                                                       const std::vector<std::uint64_t>& removed) {
    base::Array items;
    std::vector<std::uint64_t> seqs;
    items.reserve(added.size());
    for (const auto& item : added) {
        items.push_back(base::Value(item.record));
        seqs.push_back(item.seq);
    }
    base::Dictionary record;
    record[kGenerationKey] = base::Value(generation);
    record[kAddedKey] = std::move(items);
    record[kAddedSeqsKey] = seqArray(seqs);
    record[kRemovedKey] = seqArray(removed);
    auto payload = BASE_TRY(base::encodeArchive(record));
    base::Data out;
    out.reserve(kRecordHeaderBytes + payload.size());
    putLittleEndian(out, std::uint32_t(payload.size()));
    putLittleEndian(out, crcOf(payload.data(), payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// The current ids must include the items not read yet, since a saved id missing from them is
// recorded as removed. Saved ids are updated only after a write succeeds, so a failed change is
// found again by the next save.
base::Status QVCRMQueueFile::save(const std::optional<std::string>& root, const Current& current) {
    // Reported as success, although nothing is written.
    if (readOnly_) return {};
    if (!root)
        return base::Error::withDescription(base::kBaseErrorDomain, base::kFileWriteError,
                                            "No folder for the CRM's saved state");
    // What the files lack, and what they hold that the queue no longer does.
    std::vector<std::size_t> added;
    // Replay puts added items at the end, so an append is right only if no saved item follows a
    // new one. With 1, 2, 3 saved, the queue 3, 4 can be appended, while 1, 4, 3 has to be written
    // whole.
    bool inOrder = true;
    for (std::size_t i = 0; i < current.seqs.size(); ++i) {
        if (isSaved(current.seqs[i])) {
            inOrder = inOrder && added.empty();
        } else {
            added.push_back(i);
        }
    }
    std::vector<std::uint64_t> now = current.seqs;
    std::sort(now.begin(), now.end());
    std::vector<std::uint64_t> removed;
    for (auto seq : saved_)
        if (!std::binary_search(now.begin(), now.end(), seq)) removed.push_back(seq);
    if (!mustFold_ && added.empty() && removed.empty()) return {};
    if (savesWholeNext() || !inOrder) {
        // A fold needs the content of each item, and replacing the archive without the unread ones
        // would lose them.
        if (current.unread > 0)
            return base::Error::withDescription(
                base::kBaseErrorDomain, base::kFileWriteError,
                "The CRM's saved " + what_ + " are written whole only once they are read");
        return fold(*root, current);
    }

    std::sort(removed.begin(), removed.end());
    std::vector<Item> items;
    items.reserve(added.size());
    // Content is asked for new items only, which is why an append works while older ones are still
    // unread.
    for (auto index : added) items.push_back({current.seqs[index], current.archive(index)});
    auto record = journalRecord(generation_, items, removed);
    if (!record) return record.error();
    const std::string_view bytes(reinterpret_cast<const char*>(record->data()), record->size());
    if (auto appended = base::appendToFile(journalPath(*root), bytes); !appended) {
        // Part of the record may be there: the next save starts the journal afresh.
        mustFold_ = true;
        return appended;
    }
    journalBytes_ += record->size();
    std::vector<std::uint64_t> seqs;
    seqs.reserve(saved_.size() + items.size());
    // Mirrors what a replay of the new record would give: the remaining ids in their order, then
    // the added ones.
    for (auto seq : saved_)
        if (!std::binary_search(removed.begin(), removed.end(), seq)) seqs.push_back(seq);
    for (const auto& item : items) seqs.push_back(item.seq);
    setSaved(std::move(seqs));
    return {};
}

// The journal may grow to a quarter of the archive, but at least to the minimum, so that small
// queues are not rewritten at each change. An archive of 4,000,000 bytes allows 1,000,000 of
// journal unless the minimum is higher.
bool QVCRMQueueFile::savesWholeNext() const {
    return mustFold_ || journalBytes_ >= std::max<std::uint64_t>(kMinFoldBytes, archiveBytes_ / 4);
}

// Writes the queue whole under the next generation, then empties the journal. The order matters:
// if the run ends in between, the old records carry the earlier generation and are skipped, while
// emptying first would lose changes should the write fail.
base::Status QVCRMQueueFile::fold(const std::string& root, const Current& current) {
    base::Array items;
    items.reserve(current.seqs.size());
    for (std::size_t i = 0; i < current.seqs.size(); ++i)
        items.push_back(base::Value(current.archive(i)));
    base::Dictionary record;
    record[kItemsKey] = std::move(items);
    record[kSeqsKey] = seqArray(current.seqs);
    record[kGenerationKey] = base::Value(generation_ + 1);
    auto bytes = base::encodeArchive(record, "QVCRM." + piece_);
    if (!bytes) return bytes.error();
    // Without an archive of ours, the journal may hold records of an earlier life whose
    // generation the new archive takes again: it is emptied first. An entry that is no file is
    // never read as a journal, and is left as it is.
    if (generation_ == 0) {
        auto emptied = emptyJournal(root);
        // A failure to empty stops the fold only when a regular file is there, whose records could
        // be read later.
        struct stat info {};
        if (!emptied && ::lstat(journalPath(root).c_str(), &info) == 0 && S_ISREG(info.st_mode))
            return emptied;
    }
    // Rewritten often, lost only to a system crash: swapped with a spare and not synced.
    BASE_TRY(base::writeFileAtomically(archivePath(root), *bytes, -1, base::FileSync::Unsynced,
                                       base::FileSlot::Spare));
    // Raised only once the new archive is in place; after a failed write the old archive and its
    // journal still match.
    ++generation_;
    archiveBytes_ = bytes->size();
    setSaved(current.seqs);
    // The journal's records are of the last generation now; emptied, it takes new ones.
    if (!emptyJournal(root)) return {};  // written whole again next time
    journalBytes_ = 0;
    mustFold_ = false;
    return {};
}

// Opening in truncate mode does the emptying, so the descriptor is closed at once.
base::Status QVCRMQueueFile::emptyJournal(const std::string& root) const {
    const int fd = BASE_TRY(base::openFileForWriting(journalPath(root), base::FileWrite::Truncate));
    ::close(fd);
    return {};
}
