// The CRM client's saved state: one keyed archive per piece in Library/qvcrm, and for each queue
// a journal beside its archive.
#include <unordered_set>

#include "crm/client/QVCRM.h"
#include "crm/client/QVCTrackEventRequest.h"
#include "crm/wire/RXLog.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/Files.h"
#include "platform/base/KeyedArchive.h"
#include "platform/base/RunLoop.h"
#include "platform/base/WeakCallback.h"

namespace {

std::string piecePath(const std::string& root, const std::string& piece) {
    return base::files::join(root, "qvcrm-" + piece + ".bin");
}

// The pieces of one save, written together; a piece that fails is logged, changes nothing else
// and stays unsaved for the next save.
class PieceWriter {
  public:
    explicit PieceWriter(std::optional<std::string> root) : root_(std::move(root)) {}

    void add(unsigned bit, const char* piece, const base::Dictionary& record, const char* what,
             base::FileSync sync = base::FileSync::Synced,
             base::FileSlot slot = base::FileSlot::Temporary) {
        if (!root_) return;
        auto bytes = base::encodeArchive(record, std::string("QVCRM.") + piece);
        if (!bytes) {
            RX_LOG("Unable to archive {} data", what);
            return;
        }
        pieces_.push_back({bit, piecePath(*root_, piece), std::move(*bytes), what, sync, slot});
    }
    // The pieces not written.
    unsigned write() {
        std::vector<base::FileUpdate> files;
        for (const auto& piece : pieces_)
            files.push_back(
                {piece.path,
                 {reinterpret_cast<const char*>(piece.bytes.data()), piece.bytes.size()},
                 -1,
                 piece.sync,
                 piece.slot});
        auto outcomes = base::updateFilesAtomically(files);
        unsigned failed = 0;
        for (std::size_t i = 0; i < outcomes.size(); ++i) {
            if (outcomes[i]) continue;
            RX_LOG("Unable to archive {} data", pieces_[i].what);
            failed |= pieces_[i].bit;
            noRoom_ = noRoom_ || base::isStorageFull(outcomes[i].error());
        }
        return failed;
    }
    // Whether a piece failed for room: worth writing again soon.
    bool noRoom() const { return noRoom_; }

  private:
    struct Piece {
        unsigned bit;
        std::string path;
        base::Data bytes;
        const char* what;
        base::FileSync sync;
        base::FileSlot slot;
    };
    std::optional<std::string> root_;
    std::vector<Piece> pieces_;
    bool noRoom_ = false;
};

// Reads one piece: none (with the log line) when it is there but cannot be read.
std::optional<base::Dictionary> readPiece(const std::optional<std::string>& root, const char* piece,
                                          const char* what) {
    if (!root) return std::nullopt;
    auto record = base::readArchive(piecePath(*root, piece));
    if (!record) {
        const base::Error& error = record.error();
        if (error.domain() == base::kBaseErrorDomain && error.code() == base::kFileNotFoundError)
            return std::nullopt;
        RX_LOG("Unable to unarchive {} data, starting fresh", what);
        return std::nullopt;
    }
    return std::move(record.value());
}

}  // namespace

// Only a folder of the user's own: a link or another user's folder in its place is left as it is,
// and the client goes on without saved state.
std::optional<std::string> QVCRM::rootDirectory() {
    std::string path = base::files::join(base::files::libraryPath(), "qvcrm");
    if (auto status = base::files::createDirectories(path); !status) {
        RX_LOG("Unable to create crm root directory: {}", status.error().description());
        return std::nullopt;
    }
    return path;
}

std::optional<std::string> QVCRM::filePathForData(const std::string& piece) {
    auto root = rootDirectory();
    if (!root) return std::nullopt;
    return piecePath(*root, piece);
}

void QVCRM::scheduleArchive(unsigned pieces) {
    unsavedPieces_ |= pieces;
    if (archiveScheduled_) return;
    archiveScheduled_ = true;
    // Changes of one loop turn are written together, before the next turn's work.
    base::RunLoop::main().post(
        base::bindWeak(this, [](QVCRM& self) { self.archivePieces(self.unsavedPieces_); }));
}

void QVCRM::archive() {
    archivePieces(kAllPieces);
}

void QVCRM::archivePieces(unsigned pieces) {
    archiveScheduled_ = false;
    unsavedPieces_ &= ~pieces;
    // The folder is made, or found, once for all the pieces.
    const auto root = rootDirectory();
    PieceWriter writer(root);
    if (pieces & kCredentialsPiece)
        writer.add(kCredentialsPiece, "credentials", credentials_.archive(), "credentials");
    if (pieces & kUserPiece) writer.add(kUserPiece, "user", user_.archive(), "user");
    if (pieces & kPlatformPiece)
        writer.add(kPlatformPiece, "platform", platform_.archive(), "platform");
    if (pieces & kSettingsPiece) {
        if (settings_) {
            base::Dictionary settings;
            for (const auto& [id, setting] : *settings_) settings[id] = setting->archive();
            writer.add(kSettingsPiece, "settings", settings, "settings");
        } else if (root && base::files::exists(piecePath(*root, "settings")) &&
                   !base::files::remove(piecePath(*root, "settings"))) {
            unsavedPieces_ |= kSettingsPiece;
        }
    }
    // What failed (a full disk, no folder) is written by the next save, whatever that one changes;
    // on a full disk also a while later.
    unsigned failed = root ? writer.write() : pieces;
    bool noRoom = writer.noRoom();
    // The queues change at every launch: only what changed is written (see QVCRMQueueFile).
    auto saveQueue = [&](unsigned bit, QVCRMQueueFile& file, const QVCRMQueueFile::Current& now,
                         const char* what) {
        if (!(pieces & bit)) return;
        auto saved = file.save(root, now);
        if (saved) return;
        if (root)
            RX_LOG("Unable to archive {} data: {}", what, saved.error().localizedDescription());
        failed |= bit;
        noRoom = noRoom || base::isStorageFull(saved.error());
    };
    // Saved items not read yet lead the queue; a save that writes it whole reads them first.
    if ((pieces & kOperationsPiece) && !unreadOperationSeqs_.empty() &&
        operationsFile_.savesWholeNext())
        readSavedOperations(root);
    if ((pieces & kEventsPiece) && !unreadEventSeqs_.empty() && eventsFile_.savesWholeNext())
        readSavedEvents(root);
    {
        QVCRMQueueFile::Current now;
        now.seqs = unreadOperationSeqs_;
        now.unread = unreadOperationSeqs_.size();
        for (const auto& queued : operations_) now.seqs.push_back(queued.seq);
        now.archive = [this, unread = now.unread](std::size_t i) {
            return operations_[i - unread].operation.archive();
        };
        saveQueue(kOperationsPiece, operationsFile_, now, "operations");
    }
    {
        QVCRMQueueFile::Current now;
        now.seqs = unreadEventSeqs_;
        now.unread = unreadEventSeqs_.size();
        for (const auto& queued : events_) now.seqs.push_back(queued.seq);
        now.archive = [this, unread = now.unread](std::size_t i) {
            return events_[i - unread].event->archive();
        };
        saveQueue(kEventsPiece, eventsFile_, now, "events");
    }
    unsavedPieces_ |= failed;
    if (!noRoom || archiveRetryScheduled_) return;
    archiveRetryScheduled_ = true;
    base::RunLoop::main().postDelayed(kArchiveRetrySeconds, base::bindWeak(this, [](QVCRM& self) {
                                          self.archiveRetryScheduled_ = false;
                                          if (self.unsavedPieces_ && !self.archiveScheduled_)
                                              self.archivePieces(self.unsavedPieces_);
                                      }));
}

void QVCRM::readSavedQueues() {
    if (unreadOperationSeqs_.empty() && unreadEventSeqs_.empty()) return;
    const auto root = rootDirectory();
    if (!unreadOperationSeqs_.empty()) readSavedOperations(root);
    if (!unreadEventSeqs_.empty()) readSavedEvents(root);
}

// The saved items go before those added since they were opened; an item dropped since, or added
// by this run (appended by a save), is not taken from the files. Without unread ids (files that
// open() could not take), every item is. An item that cannot be read is left out, and so dropped
// from the files by the next save.
void QVCRM::readSavedOperations(const std::optional<std::string>& root) {
    const std::unordered_set<std::uint64_t> wanted(unreadOperationSeqs_.begin(),
                                                   unreadOperationSeqs_.end());
    const bool all = unreadOperationSeqs_.empty();
    unreadOperationSeqs_.clear();
    std::vector<QueuedOperation> saved;
    for (auto& item : operationsFile_.load(root)) {
        if (!all && !wanted.count(item.seq)) continue;
        if (auto operation = QVCUserAttributeOperation::fromArchive(item.record))
            saved.push_back({item.seq, std::move(*operation)});
    }
    operations_.insert(operations_.begin(), std::make_move_iterator(saved.begin()),
                       std::make_move_iterator(saved.end()));
    nextOperationSeq_ = std::max(nextOperationSeq_, operationsFile_.nextSeq());
}

void QVCRM::readSavedEvents(const std::optional<std::string>& root) {
    const std::unordered_set<std::uint64_t> wanted(unreadEventSeqs_.begin(),
                                                   unreadEventSeqs_.end());
    const bool all = unreadEventSeqs_.empty();
    unreadEventSeqs_.clear();
    std::vector<QueuedEvent> saved;
    auto items = eventsFile_.load(root);
    saved.reserve(items.size());
    for (auto& item : items) {
        if (!all && !wanted.count(item.seq)) continue;
        if (auto event = QVCTrackEventRequest::fromArchive(item.record))
            saved.push_back({item.seq, std::move(event)});
    }
    events_.insert(events_.begin(), std::make_move_iterator(saved.begin()),
                   std::make_move_iterator(saved.end()));
    nextEventSeq_ = std::max(nextEventSeq_, eventsFile_.nextSeq());
}

void QVCRM::unarchive() {
    const auto root = rootDirectory();
    // A piece missing or unreadable is written whole by the next save.
    auto load = [this, &root](const char* piece, const char* what, unsigned bit) {
        auto record = readPiece(root, piece, what);
        if (!record) unsavedPieces_ |= bit;
        return record;
    };
    if (auto record = load("credentials", "credentials", kCredentialsPiece))
        credentials_ = QVCCredentials::fromArchive(*record);
    // The queues' items are read when first needed (a launch reads them after its first screen):
    // until then only their ids, and the items added meanwhile go after them. The queue files
    // stay until a later write replaces them: a crash before then keeps them.
    operations_.clear();
    unreadOperationSeqs_.clear();
    if (auto seqs = operationsFile_.open(root))
        unreadOperationSeqs_ = std::move(*seqs);
    else
        readSavedOperations(root);
    nextOperationSeq_ = std::max(nextOperationSeq_, operationsFile_.nextSeq());
    events_.clear();
    unreadEventSeqs_.clear();
    if (auto seqs = eventsFile_.open(root))
        unreadEventSeqs_ = std::move(*seqs);
    else
        readSavedEvents(root);
    nextEventSeq_ = std::max(nextEventSeq_, eventsFile_.nextSeq());
    boundQueues();  // a file written by a build without limits
    if (auto record = load("user", "user", kUserPiece)) user_ = QVCUser::fromArchive(*record);
    if (auto record = load("platform", "platform", kPlatformPiece))
        platform_ = QVCPlatform::fromArchive(*record);
    if (auto record = load("settings", "settings", kSettingsPiece)) {
        Settings settings;
        for (const auto& [id, value] : *record) {
            const base::Dictionary* dict = value.getDictionary();
            if (!dict) continue;
            auto setting = QVCSetting::fromArchive(*dict);
            if (!setting->settingId().empty()) settings[setting->settingId()] = setting;
        }
        settings_ = std::move(settings);
    }
}
