#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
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
    // The queue as a save finds it: each item's id, in order, and how to archive an item.
    struct Current {
        std::vector<std::uint64_t> seqs;
        std::function<base::Dictionary(std::size_t index)> archive;
    };

    // The journal is folded into the archive once it is larger than a quarter of the archive, or
    // than this: a launch reads little more than the queue, and writes it whole rarely.
    static constexpr std::uint64_t kMinFoldBytes = 16 << 10;

    QVCRMQueueFile(std::string piece, std::string what);

    // Reads the archive and then the journal's records of its generation; the items in order.
    // A missing or unreadable archive gives none (the next save writes the queue whole); a
    // damaged journal record ends the journal there (the next save folds).
    std::vector<Item> load(const std::optional<std::string>& root);
    // One above every id the files named.
    std::uint64_t nextSeq() const { return nextSeq_; }

    // Writes what changed since the last load or save: nothing when nothing did. The new items
    // go after the ones already saved.
    base::Status save(const std::optional<std::string>& root, const Current& current);

    // Applies the journal's records of `generation` to `items`; false when a record was damaged
    // (the ones before it are applied). `goodBytes` gets the length of the records read whole,
    // `highestSeq` the highest id a record named.
    static bool applyJournal(const base::Data& journal, std::int64_t generation,
                             std::vector<Item>& items, std::uint64_t* goodBytes = nullptr,
                             std::uint64_t* highestSeq = nullptr);
    // The journal record for these changes.
    static base::Result<base::Data> journalRecord(std::int64_t generation,
                                                  const std::vector<Item>& added,
                                                  const std::vector<std::uint64_t>& removed);

  private:
    std::string archivePath(const std::string& root) const;
    std::string journalPath(const std::string& root) const;
    base::Status fold(const std::string& root, const Current& current);
    base::Status emptyJournal(const std::string& root) const;

    std::string piece_;
    std::string what_;
    // The generation of the archive on disk; 0 for none or one without (an older build's).
    std::int64_t generation_ = 0;
    // The ids the files hold now.
    std::unordered_set<std::uint64_t> saved_;
    std::uint64_t archiveBytes_ = 0;
    std::uint64_t journalBytes_ = 0;
    std::uint64_t nextSeq_ = 1;
    // The next save writes the whole queue (no archive of this generation, or a journal that
    // cannot take another record).
    bool mustFold_ = true;
    // The journal could not be read this run: writing would drop what it holds.
    bool readOnly_ = false;
};
