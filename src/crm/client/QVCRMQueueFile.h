#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Error.h"
#include "platform/base/Value.h"

// One of the CRM client's saved queues, kept as two files in its folder: the queue itself
// ("qvcrm-<piece>.bin", a keyed archive whose "items" every build reads) and a journal beside it
// ("qvcrm-<piece>.journal") of the items added and removed since. A save appends only what
// changed to the journal; past a bound the whole queue is written again as the archive, with the
// next generation number, and the journal emptied. Journal records carry the archive's
// generation, so records left from before a fold (a kill between its two writes) are skipped.
// Every item has an id that is unique in the queue; ids are kept in the archive ("seqs") and
// name the items the journal removes. Main thread only.
class QVCRMQueueFile {
  public:
    struct Item {
        std::uint64_t seq = 0;
        base::Dictionary record;
    };
    // The queue as a save finds it: each item's id, in order, and how to archive an item. The
    // first `unread` items are saved ones not read yet (see open()): they cannot be archived.
    struct Current {
        std::vector<std::uint64_t> seqs;
        std::function<base::Dictionary(std::size_t index)> archive;
        std::size_t unread = 0;
    };

    // The journal is folded into the archive once it is larger than a quarter of the archive, or
    // than this: a launch reads little more than the queue, and writes it whole rarely.
    static constexpr std::uint64_t kMinFoldBytes = 16 << 10;

    QVCRMQueueFile(std::string piece, std::string what);

    // Reads the archive and then the journal's records of its generation; the items in order.
    // A missing or unreadable archive gives none (the next save writes the queue whole); a
    // damaged journal record ends the journal there (the next save folds).
    std::vector<Item> load(const std::optional<std::string>& root);
    // What a save needs without the items: the id of each saved item, in order, read from the
    // archive's ids and the journal's records. None when the files need a whole read (no
    // generation, ids that do not match the items, a damaged or unreadable journal, an
    // unreadable archive): load() reads them, and logs what it finds. After it, load() reads
    // the items of the same files, with whatever saves have appended since.
    std::optional<std::vector<std::uint64_t>> open(const std::optional<std::string>& root);

    // One above every id the files named.
    std::uint64_t nextSeq() const { return nextSeq_; }

    // Writes what changed since the last load or save: nothing when nothing did. The new items
    // go after the ones already saved. A save that must write the queue whole fails, changing
    // nothing, while some of its items are unread.
    base::Status save(const std::optional<std::string>& root, const Current& current);
    // The next save that changes something writes the whole queue (and so needs every item).
    bool savesWholeNext() const;

    // Applies the journal's records of `generation` to `items`; false when a record was damaged
    // (the ones before it are applied). `goodBytes` gets the length of the records read whole,
    // `highestSeq` the highest id a record named.
    static bool applyJournal(const base::Data& journal, std::int64_t generation,
                             std::vector<Item>& items, std::uint64_t* goodBytes = nullptr,
                             std::uint64_t* highestSeq = nullptr);
    // The same for a queue known by its ids alone: the items' contents are not decoded.
    static bool applyJournalSeqs(const base::Data& journal, std::int64_t generation,
                                 std::vector<std::uint64_t>& seqs,
                                 std::uint64_t* goodBytes = nullptr,
                                 std::uint64_t* highestSeq = nullptr);
    // The journal record for these changes.
    static base::Result<base::Data> journalRecord(std::int64_t generation,
                                                  const std::vector<Item>& added,
                                                  const std::vector<std::uint64_t>& removed);

  private:
    // The journal's records of `generation` in order, each given to `apply` as its removed ids,
    // added ids and added items (in outline, nulls, without `items`); false at a damaged one.
    using RecordApply =
        std::function<void(const std::vector<std::uint64_t>& removed,
                           const std::vector<std::uint64_t>& addedSeqs, base::Array& added)>;
    static bool readJournal(const base::Data& journal, std::int64_t generation, bool items,
                            const RecordApply& apply, std::uint64_t* goodBytes);
    void reset();
    // The items the journal of `generation` added, for an archive that cannot be read.
    std::vector<Item> journalItems(const std::string& root, std::int64_t generation);
    // The items read, now the queue's saved ones; the next new item's id follows `highestSeq`.
    std::vector<Item> taken(std::vector<Item> items, std::uint64_t highestSeq);
    std::string archivePath(const std::string& root) const;
    std::string journalPath(const std::string& root) const;
    base::Status fold(const std::string& root, const Current& current);
    base::Status emptyJournal(const std::string& root) const;

    std::string piece_;
    std::string what_;
    // The generation of the archive on disk; 0 for none or one without (an older build's).
    std::int64_t generation_ = 0;
    // The ids the files hold now, in ascending order.
    std::vector<std::uint64_t> saved_;
    bool isSaved(std::uint64_t seq) const {
        return std::binary_search(saved_.begin(), saved_.end(), seq);
    }
    void setSaved(std::vector<std::uint64_t> seqs) {
        std::sort(seqs.begin(), seqs.end());
        saved_ = std::move(seqs);
    }
    std::uint64_t archiveBytes_ = 0;
    std::uint64_t journalBytes_ = 0;
    std::uint64_t nextSeq_ = 1;
    // The next save writes the whole queue (no archive of this generation, or a journal that
    // cannot take another record).
    bool mustFold_ = true;
    // The journal could not be read this run: writing would drop what it holds.
    bool readOnly_ = false;
};
