#include "platform/svc/Keychain.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "platform/base/AtomicFile.h"
#include "platform/base/Clock.h"
#include "platform/base/Digest.h"
#include "platform/base/Environment.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/OperationQueue.h"
#include "platform/base/Plist.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/Text.h"
#include "platform/base/WorkInFlight.h"
#include "platform/svc/SecretService.h"

namespace svc {

namespace {

constexpr std::string_view kLegacyMagic = "CVK1";
constexpr std::string_view kSealMagic = "CVK2";
constexpr std::size_t kKeyBytes = 32;
constexpr std::size_t kNonceBytes = 12;
constexpr std::size_t kTagBytes = 16;
constexpr std::string_view kServiceLabel = "Corvana keychain";
constexpr std::string_view kUnreadableSuffix = ".unreadable";
// What its files may hold: a key file is 64 hex digits (and an editor's line break); a larger
// file is taken as a damaged one, unread.
constexpr std::uint64_t kMaxKeyFileBytes = 128;
constexpr std::uint64_t kMaxKeychainBytes = 4 << 20;

using Key = std::array<std::uint8_t, kKeyBytes>;

std::string hexOf(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (auto b : bytes) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 15]);
    }
    return out;
}

std::optional<Key> keyFromHex(std::string_view hex) {
    if (hex.size() != 2 * kKeyBytes) return std::nullopt;
    Key key{};
    for (std::size_t i = 0; i < kKeyBytes; ++i) {
        auto digit = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        int hi = digit(hex[2 * i]), lo = digit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        key[i] = std::uint8_t(hi * 16 + lo);
    }
    return key;
}

std::string accountFor(const std::string& home) {
    auto digest = base::sha256(home);
    return hexOf(std::span(digest).first(8));
}

// The Secret Service's item and the key file are both named after the home they serve, as its
// path resolves: the same for every spelling of it.
std::string keychainAccount() {
    return accountFor(base::files::home());
}

// The name earlier builds gave them, after the home's path as spelled; empty when it is the same.
std::string olderKeychainAccount() {
    auto older = accountFor(base::files::homeAsSpelled());
    return older == keychainAccount() ? std::string() : older;
}

// A key file or folder, or the keychain's folder, open to group or others is closed to them (and
// it is said, unless it was made just now); false when it stays open or is not the user's own
// file or folder (a link, a pipe, another user's), and then it is not used.
void sayNotUsed(const std::string& path) {
    LOG_ERROR(
        "keychain: {} is not a file or folder of this user's own, or is open to other "
        "users and cannot be closed; it is not used",
        path);
}

bool ownerOnly(const std::string& path, base::files::EntryKind kind, bool madeNow = false) {
    const unsigned mode = kind == base::files::EntryKind::Folder ? 0700 : 0600;
    auto changed = base::files::restrictToOwner(path, mode, kind);
    if (!changed) {
        sayNotUsed(path);
        return false;
    }
    if (*changed && !madeNow)
        LOG_WARNING("keychain: {} was open to other users; now only its owner may read it", path);
    return true;
}

bool ownerOnlyFolder(const std::string& folder) {
    bool madeNow = !base::files::exists(folder);
    if (!base::files::createDirectories(folder).ok()) {
        sayNotUsed(folder);
        return false;
    }
    return ownerOnly(folder, base::files::EntryKind::Folder, madeNow);
}

std::optional<Key> newKey() {
    Key key{};
    if (!base::randomBytes(key)) return std::nullopt;
    return key;
}

// Where the key that sealed a keychain is kept, as its header records it. A keychain of an
// earlier build ("CVK1") does not say.
enum class Sealer : std::uint8_t { Unknown = 0, Service = 's', KeyFile = 'f' };

// What was saved while the keychain could not be opened, written over its items once it can be.
// Each save replaces the item as a save to an open keychain does, and the last one wins: no field
// of what the keychain held under that name survives; a removal stays a removal.
struct Unsaved {
    std::map<std::string, std::optional<base::Dictionary>, std::less<>> changes;

    void apply(const std::string& name, const std::optional<base::Dictionary>& value) {
        changes[name] = value;
    }
    void applyTo(base::Dictionary& items) const {
        for (const auto& [name, value] : changes) {
            if (value)
                items[name] = base::Value(*value);
            else
                items.erase(name);
        }
    }
    base::Dictionary saved() const {
        base::Dictionary items;
        applyTo(items);
        return items;
    }
    base::Array names() const {
        base::Array out;
        for (const auto& [name, _] : changes) out.emplace_back(name);
        return out;
    }
};

// One question to the Secret Service (the key it holds for the home, or to keep a new one),
// asked on the keychain's worker thread so that the main loop never waits for a keyring that
// is starting or hung longer than `kMainWaitSeconds`. The answer is taken by a read or write
// that waits for it, else handed to the main loop when it comes.
struct ServiceJob {
    enum class Kind { Lookup, Store };
    Kind kind = Kind::Lookup;
    std::optional<Key> offered;  // Store: the new key
    bool prepared = false;       // begun at the launch, for its first read
    bool quiet = false;          // asked again while saves wait: what went wrong was said
    std::mutex mutex;
    std::condition_variable done;
    std::optional<SecretService::Lookup> answer;
    std::optional<base::WorkInFlight> inFlight{std::in_place};  // main thread only
};

// The keyring's questions, on one worker. At the process's end the question in flight is given
// up before the worker is joined: a quit never waits for a keyring that is starting.
struct LookupQueue {
    LookupQueue() { queue.setMaxConcurrentOperationCount(1); }  // in the order asked
    ~LookupQueue() { SecretService::giveUp(); }
    base::OperationQueue queue;
};

base::OperationQueue& lookupQueue() {
    static LookupQueue lookups;
    return lookups.queue;
}

// What this process knows of the keychain's key. The key file and the Secret Service are each
// read once (a service that failed or was not there is asked again at most once a
// `kServiceRetrySeconds`, and every `kRetrySeconds` while saves wait for the key): a keyring that
// hangs costs one short wait, not one per read or write. Main thread.
struct KeyState {
    using Outcome = SecretService::Lookup::Outcome;

    std::string keyFile;  // the key file this is for: it names the home and the key folder
    std::weak_ptr<KeyState> self;
    bool fileRead = false;
    std::optional<Key> fileKey;
    bool fileUnusable = false;  // a key file is there but holds no key
    bool serviceAsked = false;
    double serviceAskedAt = 0;
    Outcome service = Outcome::NoService;
    std::optional<Key> serviceKey;
    bool serviceKeyUnusable = false;
    bool storeRefused = false;   // the service did not keep a new key
    bool keyFileNoRoom = false;  // a new key file could not be written for room (a full disk)
    std::optional<Key> key;      // the key that opened the keychain on disk or sealed it last
    Sealer keySealer = Sealer::Unknown;
    std::optional<Unsaved> unsaved;
    std::shared_ptr<ServiceJob> job;          // the question to the service not yet answered here
    base::RunLoop::TaskId retry = 0;          // the next look for the key while saves wait for it
    base::RunLoop::TaskId rewrite = 0;        // the next write of what a failed write kept
    std::set<std::string, std::less<>> said;  // what the log was told once

    bool firstTime(std::string_view what) { return said.emplace(what).second; }
};

constexpr double kServiceRetrySeconds = 60;
// The longest a read or a write waits for the keyring on the main loop. Only the launch's first
// read, which the sign-in needs, waits for the look-up begun by `prepare()` to end.
constexpr double kMainWaitSeconds = 1;
// While saves wait for the key, the keyring is asked this often, so that they are written as
// soon as it is unlocked or answers again.
constexpr double kRetrySeconds = 1;
// What a write that failed (a full disk, a read that failed for a moment) kept in memory is
// written again this often while the application runs.
constexpr double kRewriteSeconds = 5;

base::SharedSlot<KeyState>& keyStateSlot() {
    static base::SharedSlot<KeyState> slot;
    return slot;
}

std::shared_ptr<KeyState> keyState() {
    auto state = keyStateSlot().get();
    if (auto file = Keychain::keyFilePath(); state->keyFile != file) {
        if (state->retry) base::RunLoop::main().cancel(state->retry);
        if (state->rewrite) base::RunLoop::main().cancel(state->rewrite);
        *state = KeyState{};
        state->keyFile = file;
        state->self = state;
    }
    return state;
}

// The key file; one kept under the home's older name is read when there is none under its own,
// and kept under its own name as well.
void readKeyFile(KeyState& state) {
    if (state.fileRead) return;
    state.fileRead = true;
    std::string file = state.keyFile;
    if (!base::files::exists(file)) {
        auto older = olderKeychainAccount();
        if (older.empty()) return;
        file = base::files::join(Keychain::keyFolder(), older + ".key");
        if (!base::files::exists(file)) return;
    }
    std::optional<Key> key;
    if (ownerOnly(Keychain::keyFolder(), base::files::EntryKind::Folder) &&
        ownerOnly(file, base::files::EntryKind::File)) {
        auto text = base::readTextFile(file, base::FileLock::None, base::FileLinks::Refuse,
                                       kMaxKeyFileBytes);
        if (text.ok()) key = keyFromHex(base::text::trim(*text));  // an editor's line break
    }
    if (key) {
        state.fileKey = key;
        if (file != state.keyFile && base::writeFileAtomically(state.keyFile, hexOf(*key), 0600))
            LOG_INFO("keychain: its key file {} is kept as {} as well", file, state.keyFile);
        return;
    }
    state.fileUnusable = true;
    LOG_ERROR(
        "keychain: its key file {} holds no usable key, so the keychain stays closed; to "
        "start a new one without its items, move the key file away",
        file);
}

void flushUnsaved(KeyState& state);

// What the service answered, written down on the main thread.
void record(KeyState& state, const ServiceJob& job) {
    using Outcome = KeyState::Outcome;
    const auto& found = *job.answer;
    if (job.kind == ServiceJob::Kind::Store) {
        if (found.outcome == Outcome::Found) {
            state.service = Outcome::Found;
            state.serviceKey = job.offered;
            LOG_INFO("keychain: its new key is kept in the keyring");
        } else {
            state.storeRefused = true;
        }
        return;
    }
    state.service = found.outcome;
    if (found.outcome != Outcome::Found) return;
    state.serviceKey = keyFromHex(base::text::trim(found.secret));
    if (state.serviceKey) return;
    state.service = Outcome::Failed;
    state.serviceKeyUnusable = true;
    LOG_ERROR(
        "keychain: the secret service holds no usable key for it, so the keychain stays "
        "closed; to start a new one without its items, delete the item \"{}\" from the "
        "keyring",
        kServiceLabel);
}

// Asks the service on the worker thread. Its answer is handed to the main loop, which writes
// what waits for the key, unless a read or write took it first.
void startServiceJob(KeyState& state, std::shared_ptr<ServiceJob> job) {
    state.job = job;
    if (job->kind == ServiceJob::Kind::Lookup) {
        state.serviceAsked = true;
        state.serviceAskedAt = base::Clock::current()->uptime();
    }
    lookupQueue().addOperation([job, self = state.self, account = keychainAccount(),
                                older = olderKeychainAccount()] {
        SecretService::Lookup answer;
        if (job->kind == ServiceJob::Kind::Lookup) {
            answer = SecretService::lookup(account, job->quiet);
            // A key kept under the home's older name is found, and kept under its own as well.
            if (answer.outcome == SecretService::Lookup::Outcome::NotStored && !older.empty()) {
                auto again = SecretService::lookup(older, job->quiet);
                if (again.outcome == SecretService::Lookup::Outcome::Found)
                    (void)SecretService::store(account, std::string(kServiceLabel), again.secret);
                if (again.outcome != SecretService::Lookup::Outcome::NotStored)
                    answer = std::move(again);
            }
        } else if (SecretService::store(account, std::string(kServiceLabel), hexOf(*job->offered)))
            answer.outcome = SecretService::Lookup::Outcome::Found;
        else
            answer.outcome = SecretService::Lookup::Outcome::Failed;
        {
            std::lock_guard lock(job->mutex);
            job->answer = std::move(answer);
        }
        job->done.notify_all();
        base::postToMain([job, self] {
            job->inFlight.reset();
            auto state = self.lock();
            if (!state || state->job != job) return;  // taken already
            record(*state, *job);
            state->job.reset();
            flushUnsaved(*state);
        });
    });
}

// Takes the answer of the question in flight, waiting for it at most `seconds`; false when it
// has not come by then.
bool takeAnswer(KeyState& state, double seconds) {
    if (!state.job) return true;
    auto job = state.job;
    {
        std::unique_lock lock(job->mutex);
        if (!job->done.wait_for(lock, std::chrono::duration<double>(seconds),
                                [&] { return job->answer.has_value(); }))
            return false;
    }
    record(state, *job);
    state.job.reset();
    return true;
}

bool mayAskAgain(const KeyState& state) {
    return (state.service == KeyState::Outcome::Failed ||
            state.service == KeyState::Outcome::NoService) &&
           !state.serviceKeyUnusable;
}

// The service's answer for this home's key, asked once (again a `kServiceRetrySeconds` after it
// failed); false while it has not come within `seconds`.
bool askService(KeyState& state, double seconds) {
    if (!state.job) {
        double now = base::Clock::current()->uptime();
        bool retry = mayAskAgain(state) && now - state.serviceAskedAt >= kServiceRetrySeconds;
        if (state.serviceAsked && !retry) return true;
        if (!SecretService::isAvailable()) {
            state.serviceAsked = true;
            state.serviceAskedAt = now;
            state.service = KeyState::Outcome::NoService;
            return true;
        }
        startServiceJob(state, std::make_shared<ServiceJob>());
    }
    return takeAnswer(state, seconds);
}

const char* whyNoKeyring(const KeyState& state) {
    switch (state.service) {
        case KeyState::Outcome::NoService:
            return SecretService::isAvailable() ? "no keyring runs on the session bus"
                                                : "no keyring is running: no session bus";
        case KeyState::Outcome::Failed:
            return "the keyring is locked or does not answer";
        default:
            return "the keyring did not take it: locked, or refused";
    }
}

struct KeptKey {
    Key key;
    Sealer sealer;
};

// A new key, kept in the Secret Service when it has none for this home and takes it, else in
// the key file; the log says which. None while the service has not answered whether it keeps it.
std::optional<KeptKey> newKeptKey(KeyState& state) {
    if (state.service == KeyState::Outcome::NotStored && !state.storeRefused) {
        if (!state.job) {
            auto job = std::make_shared<ServiceJob>();
            job->kind = ServiceJob::Kind::Store;
            job->offered = newKey();
            if (!job->offered) return std::nullopt;
            startServiceJob(state, std::move(job));
        }
        if (!takeAnswer(state, kMainWaitSeconds)) return std::nullopt;
        if (state.service == KeyState::Outcome::Found && state.serviceKey)
            return KeptKey{*state.serviceKey, Sealer::Service};
    }
    auto key = newKey();
    if (!key) return std::nullopt;
    if (!ownerOnlyFolder(Keychain::keyFolder())) return std::nullopt;
    // Its name reaches the disk before anything is sealed with it: a crash must not leave a
    // keychain whose key file is gone.
    auto written = base::writeFileAtomically(state.keyFile, hexOf(*key), 0600);
    if (written) written = base::syncFolderOf(state.keyFile);
    state.keyFileNoRoom = !written && base::isStorageFull(written.error());
    if (!written) {
        LOG_ERROR("keychain: cannot write its key file {}: {}", state.keyFile,
                  written.error().localizedDescription());
        return std::nullopt;
    }
    state.fileKey = key;
    LOG_WARNING("keychain: its new key is kept in the key file {} ({})", state.keyFile,
                whyNoKeyring(state));
    return KeptKey{*key, Sealer::KeyFile};
}

// The header says how the keychain was sealed: "CVK2" and where its key is kept (both
// authenticated), or "CVK1" of an earlier build. The sealer is none for anything else.
std::optional<std::size_t> headerBytes(const base::Data& sealed, Sealer* sealer = nullptr) {
    auto startsWith = [&](std::string_view magic) {
        return sealed.size() >= magic.size() &&
               std::memcmp(sealed.data(), magic.data(), magic.size()) == 0;
    };
    if (startsWith(kLegacyMagic)) {
        if (sealer) *sealer = Sealer::Unknown;
        return kLegacyMagic.size();
    }
    if (!startsWith(kSealMagic) || sealed.size() <= kSealMagic.size()) return std::nullopt;
    auto recorded = Sealer(sealed[kSealMagic.size()]);
    if (recorded != Sealer::Service && recorded != Sealer::KeyFile) return std::nullopt;
    if (sealer) *sealer = recorded;
    return kSealMagic.size() + 1;
}

// header, nonce, ciphertext, tag.
std::optional<base::Data> seal(const KeptKey& kept, const base::Data& plain) {
    base::Data out(kSealMagic.begin(), kSealMagic.end());
    out.push_back(std::uint8_t(kept.sealer));
    const std::size_t head = out.size();
    std::array<std::uint8_t, kNonceBytes> nonce{};
    if (!base::randomBytes(nonce)) return std::nullopt;
    out.insert(out.end(), nonce.begin(), nonce.end());
    const base::Data body = base::sealAes256Gcm(
        kept.key, nonce, std::span<const std::uint8_t>(out.data(), head), plain);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::optional<base::Data> unseal(const Key& key, const base::Data& sealed) {
    auto header = headerBytes(sealed);
    if (!header || sealed.size() < *header + kNonceBytes + kTagBytes) return std::nullopt;
    const std::span<const std::uint8_t> bytes(sealed);
    return base::openAes256Gcm(key, bytes.subspan(*header).first<kNonceBytes>(),
                               bytes.first(*header), bytes.subspan(*header + kNonceBytes));
}

std::optional<base::Dictionary> openWith(const std::optional<Key>& key, const base::Data& sealed) {
    if (!key) return std::nullopt;
    auto plain = unseal(*key, sealed);
    if (!plain) return std::nullopt;
    auto parsed = base::parsePlist(*plain);
    if (!parsed.ok() || !parsed->isDictionary()) return std::nullopt;
    return *parsed->getDictionary();
}

// The keychain on disk as this process finds it: none yet; open; closed while the key that
// sealed it cannot be had (a locked, stopped or absent keyring, a key file that holds no key),
// and then left untouched; or unreadable (damaged, its key gone, not a file one can read), and
// then set aside when it is replaced. `sealer`: where the key of a closed one is kept.
struct Stored {
    enum class Kind { None, Open, Closed, Unreadable };
    Kind kind = Kind::None;
    base::Dictionary items;
    Sealer sealer = Sealer::Unknown;
    bool readFailed = false;  // closed, as its read failed for a moment
};

Stored unreadable(KeyState& state, std::string_view why) {
    if (state.firstTime("unreadable")) LOG_WARNING("keychain: {}; starting empty", why);
    return {Stored::Kind::Unreadable, {}};
}

Stored closed(KeyState& state, Sealer sealer) {
    if (sealer == Sealer::Service && state.job) {
        if (state.firstTime("waiting"))
            LOG_WARNING(
                "keychain: the keyring has not answered yet; it stays closed and untouched "
                "until it does");
    } else if (sealer == Sealer::Service && state.service == KeyState::Outcome::NoService) {
        if (state.firstTime("no keyring"))
            LOG_WARNING(
                "keychain: its key is kept in the keyring, and {}; it stays closed and "
                "untouched until one runs",
                whyNoKeyring(state));
    } else if (sealer == Sealer::Service && state.firstTime("closed")) {
        LOG_WARNING("keychain: its key cannot be had now; it stays closed and untouched");
    }
    return {Stored::Kind::Closed, {}, sealer};
}

// Opens the keychain with the key that opened it before, else with the key its header names,
// waiting for the keyring at most `seconds`. A keychain of an earlier build is tried with both,
// the key file first.
Stored openStored(KeyState& state, double seconds) {
    const std::string path = Keychain::path();
    std::error_code error;
    if (std::filesystem::symlink_status(path, error).type() ==
        std::filesystem::file_type::not_found)
        return {};
    auto sealed =
        base::readFile(path, base::FileLock::None, base::FileLinks::Refuse, kMaxKeychainBytes);
    if (!sealed.ok()) {
        // Only what stands there can make it unreadable for good; another user's file, or a read
        // that failed for a moment, is left as it is.
        if (base::isRefusedByTheEntry(sealed.error()))
            return unreadable(state, path + " cannot be read");
        const bool theirs = base::isOtherUsersEntryError(sealed.error());
        if (state.firstTime("not read"))
            LOG_WARNING("keychain: {} is not read now ({}); it stays closed and untouched", path,
                        theirs ? "it belongs to another user" : "the read failed");
        return {Stored::Kind::Closed, {}, Sealer::Unknown, !theirs};
    }
    if (auto items = openWith(state.key, *sealed)) return {Stored::Kind::Open, std::move(*items)};

    Sealer sealer = Sealer::Unknown;
    const bool damagedHeader = !headerBytes(*sealed, &sealer);
    const bool legacy = sealer == Sealer::Unknown;
    readKeyFile(state);
    if (legacy)  // the key file, which was used first, or else the keyring
        sealer = state.fileKey || state.fileUnusable ? Sealer::KeyFile : Sealer::Service;
    auto tryKey = [&](Sealer from) -> std::optional<base::Dictionary> {
        if (from == Sealer::Service) (void)askService(state, seconds);
        const auto& key = from == Sealer::Service ? state.serviceKey : state.fileKey;
        auto items = openWith(key, *sealed);
        if (items) {
            state.key = key;
            state.keySealer = from;
        }
        return items;
    };
    if (auto items = tryKey(sealer)) return {Stored::Kind::Open, std::move(*items)};
    if (legacy && !damagedHeader)
        if (auto items = tryKey(sealer == Sealer::Service ? Sealer::KeyFile : Sealer::Service))
            return {Stored::Kind::Open, std::move(*items)};

    const bool keyAway =
        sealer == Sealer::KeyFile ? state.fileUnusable : state.job != nullptr || mayAskAgain(state);
    if (keyAway) return closed(state, sealer);
    return unreadable(state, "unreadable (damaged, or its key is gone)");
}

// The key to seal with: the one that opened the keychain; else (no keychain, or one set aside)
// the key file's, the Secret Service's, or a new one. None while a key file is there that holds
// no key, or while the keyring has not answered.
std::optional<KeptKey> keyForWriting(KeyState& state, Stored::Kind kind) {
    if (kind == Stored::Kind::Open && state.key) return KeptKey{*state.key, state.keySealer};
    readKeyFile(state);
    if (state.fileUnusable) return std::nullopt;
    if (state.fileKey) return KeptKey{*state.fileKey, Sealer::KeyFile};
    if (!askService(state, kMainWaitSeconds)) return std::nullopt;  // written when it answers
    if (state.service == KeyState::Outcome::Found && state.serviceKey)
        return KeptKey{*state.serviceKey, Sealer::Service};
    return newKeptKey(state);
}

// A keychain that no key opens stays beside it, so a key found later still opens it.
bool setAside(const std::string& path) {
    if (!base::files::setAside(path)) {
        LOG_ERROR("keychain: cannot set the unreadable keychain aside; it is left as it is");
        return false;
    }
    return true;
}

// Why the items were not written: no key to seal them with yet, no room (a full disk), or a
// write that failed otherwise (a folder that cannot be used); the cause is logged here.
enum class Written { Yes, NoKey, NoRoom, Failed };

Written writeItems(KeyState& state, Stored::Kind kind, const base::Dictionary& items) {
    if (!ownerOnlyFolder(base::files::deletingLastPathComponent(Keychain::path())))
        return Written::Failed;
    auto kept = keyForWriting(state, kind);
    if (!kept) return Written::NoKey;
    auto plain = base::toBinaryPlist(base::Value(items));
    auto sealed = plain.ok() ? seal(*kept, *plain) : std::nullopt;
    if (!sealed) {
        LOG_ERROR("keychain: cannot seal it");
        return Written::Failed;
    }
    if (kind == Stored::Kind::Unreadable && !setAside(Keychain::path())) return Written::Failed;
    if (auto written = base::writeFileAtomically(Keychain::path(), *sealed, 0600); !written) {
        LOG_ERROR("keychain: cannot write it: {}", written.error().localizedDescription());
        return base::isStorageFull(written.error()) ? Written::NoRoom : Written::Failed;
    }
    state.key = kept->key;
    state.keySealer = kept->sealer;
    return Written::Yes;
}

// One change: a dictionary saved under `name`, or none to remove it.
struct Change {
    std::string name;
    std::optional<base::Dictionary> value;
};

// While saves wait for a key the keyring may yet give (locked, not answering, not running yet),
// it is asked again every `kRetrySeconds`, off the main loop: its answer writes them.
void watchForTheKey(KeyState& state) {
    if (!state.unsaved || state.job || state.retry || !mayAskAgain(state) ||
        !SecretService::isAvailable())
        return;
    state.retry = base::RunLoop::main().postDelayed(kRetrySeconds, [self = state.self] {
        auto state = self.lock();
        if (!state) return;
        state->retry = 0;
        if (!state->unsaved || state->job || !mayAskAgain(*state)) return;
        auto job = std::make_shared<ServiceJob>();
        job->quiet = true;
        startServiceJob(*state, std::move(job));
    });
}

// What a failed write kept in memory is written again a while later, while the application runs.
void writeAgainLater(KeyState& state) {
    if (!state.unsaved || state.rewrite) return;
    state.rewrite = base::RunLoop::main().postDelayed(kRewriteSeconds, [self = state.self] {
        auto state = self.lock();
        if (!state) return;
        state->rewrite = 0;
        flushUnsaved(*state);
    });
}

// Writes the changes, with what waits from earlier, over the stored items; a change that
// changes nothing writes nothing (and makes no key). Kept in memory when the keychain cannot be
// written; false then.
bool applyChanges(KeyState& state, const std::vector<Change>& changes) {
    auto stored = openStored(state, kMainWaitSeconds);
    Written written = Written::NoKey;
    if (stored.kind != Stored::Kind::Closed) {
        auto items = stored.items;
        if (state.unsaved) state.unsaved->applyTo(items);
        for (const auto& change : changes) {
            if (change.value)
                items[change.name] = base::Value(*change.value);
            else
                items.erase(change.name);
        }
        written = items == stored.items ? Written::Yes : writeItems(state, stored.kind, items);
        if (written == Written::Yes) {
            if (auto unsaved = std::exchange(state.unsaved, std::nullopt))
                base::NotificationCenter::defaultCenter().post(
                    Keychain::kKeptItemsWrittenNotification, nullptr,
                    base::Value(unsaved->names()));
            return true;
        }
    }
    if (!state.unsaved) state.unsaved.emplace();
    for (const auto& change : changes) state.unsaved->apply(change.name, change.value);
    // The log names the cause: a key that cannot be had, or a write (or read) that failed.
    const bool keyAway = written == Written::NoKey && stored.sealer != Sealer::Unknown;
    if (keyAway && state.firstTime("unsaved"))
        LOG_ERROR(
            "keychain: cannot write it, as its key cannot be had; what is saved now is kept "
            "in memory until it can be, or the application quits");
    const bool forNow = written == Written::NoRoom || stored.readFailed ||
                        (written == Written::NoKey && state.keyFileNoRoom);
    if (!keyAway && state.firstTime("unsaved for now"))
        LOG_ERROR(
            "keychain: cannot write it now; what is saved is kept in memory until it can be{}",
            forNow ? ", tried again every few seconds while the application runs and at its quit"
                   : ", or the application quits");
    if (stored.kind == Stored::Kind::Closed && stored.sealer == Sealer::Service)
        watchForTheKey(state);
    else if (forNow)
        writeAgainLater(state);
    return false;
}

void flushUnsaved(KeyState& state) {
    if (state.unsaved) (void)applyChanges(state, {});
}

// The launch's first read, which the sign-in needs, may wait for the keyring's answer to the
// look-up `prepare()` began; any other read waits a `kMainWaitSeconds` at most.
double readWait(const KeyState& state) {
    return state.job && state.job->prepared
               ? SecretService::kAnswerSeconds + SecretService::kStartSeconds + 0.2
               : kMainWaitSeconds;
}

// The items: those on disk, with what was saved while they could not be had written over them
// (and written, once they can be).
base::Dictionary readAll() {
    auto& state = *keyState();
    auto stored = openStored(state, readWait(state));
    if (!state.unsaved) return std::move(stored.items);
    if (stored.kind == Stored::Kind::Closed) return state.unsaved->saved();
    auto items = std::move(stored.items);
    state.unsaved->applyTo(items);
    flushUnsaved(state);
    return items;
}

}  // namespace

std::string Keychain::path() {
    return base::files::join(base::files::join(base::files::libraryPath(), "Keychains"),
                             "keychain.bin");
}

std::string Keychain::keyFolder() {
    if (auto dir = base::environmentValue("CORVANA_KEYCHAIN_DIR", ""); !dir.empty()) return dir;
    if (auto xdg = base::environmentValue("XDG_CONFIG_HOME", ""); !xdg.empty())
        return base::files::join(xdg, "corvana-keychain");
    auto home = base::environmentValue("HOME", "");
    if (home.empty()) home = std::filesystem::temp_directory_path().string();
    return base::files::join(home, ".config/corvana-keychain");
}

std::string Keychain::keyFilePath() {
    return base::files::join(keyFolder(), keychainAccount() + ".key");
}

std::optional<base::Dictionary> Keychain::dictionaryForKey(std::string_view key) {
    auto items = readAll();
    auto found = items.find(key);
    if (found == items.end() || !found->second.isDictionary()) return std::nullopt;
    return *found->second.getDictionary();
}

bool Keychain::setDictionary(const base::Dictionary& value, std::string_view key) {
    return applyChanges(*keyState(), {{std::string(key), value}});
}

bool Keychain::removeKey(std::string_view key) {
    return applyChanges(*keyState(), {{std::string(key), std::nullopt}});
}

void Keychain::writeKept() {
    // A process that never opened the keychain loads nothing for it here.
    auto kept = keyStateSlot().peek();
    if (!kept || !kept->unsaved) return;
    auto& state = *keyState();
    if (!state.unsaved) return;
    if (mayAskAgain(state)) state.serviceAskedAt = -std::numeric_limits<double>::infinity();
    flushUnsaved(state);
}

bool Keychain::isClosed() {
    return openStored(*keyState(), 0).kind == Stored::Kind::Closed;
}

void Keychain::removeSetAsideCopy() {
    const std::string folder = base::files::deletingLastPathComponent(path());
    const std::string prefix =
        base::files::lastPathComponent(path()) + std::string(kUnreadableSuffix);
    if (!base::files::isDirectory(folder)) return;
    for (const auto& name : base::files::list(folder)) {
        // Also the one copy an earlier build kept, under the bare suffix.
        if (name.rfind(prefix, 0) != 0 ||
            (name.size() > prefix.size() && name[prefix.size()] != '-'))
            continue;
        const std::string aside = base::files::join(folder, name);
        std::error_code error;
        if (std::filesystem::symlink_status(aside, error).type() ==
            std::filesystem::file_type::directory)
            continue;
        if (base::files::remove(aside).ok())
            LOG_INFO("keychain: the unreadable keychain set aside is removed");
        else
            LOG_ERROR("keychain: cannot remove the unreadable keychain set aside, {}", aside);
    }
}

void Keychain::prepare() {
    // Only where the launch's first read will ask the keyring: a keychain it sealed, or one of an
    // earlier build with no key file. A launch with no keychain reads none, and loads neither
    // libsecret nor the crypto library (which names the key file).
    if (base::environmentValue("DBUS_SESSION_BUS_ADDRESS", "").empty()) return;
    std::error_code error;
    if (std::filesystem::symlink_status(path(), error).type() ==
        std::filesystem::file_type::not_found)
        return;
    auto sealed =
        base::readFile(path(), base::FileLock::None, base::FileLinks::Refuse, kMaxKeychainBytes);
    Sealer sealer = Sealer::Unknown;
    if (!sealed.ok() || !headerBytes(*sealed, &sealer) || sealer == Sealer::KeyFile) return;
    auto state = keyState();
    if (state->serviceAsked || state->job) return;
    if (sealer == Sealer::Unknown && base::files::exists(keyFilePath())) return;
    if (!SecretService::isAvailable()) return;
    auto job = std::make_shared<ServiceJob>();
    job->prepared = true;
    startServiceJob(*state, std::move(job));
}

void Keychain::resetForTesting() {
    keyStateSlot().reset();
}

void Keychain::adoptPlainStore(const std::string& plistPath) {
    auto bytes =
        base::readFile(plistPath, base::FileLock::None, base::FileLinks::Refuse, kMaxKeychainBytes);
    if (!bytes.ok()) return;
    auto parsed = base::parsePlist(*bytes);
    if (parsed.ok() && parsed->isDictionary()) {
        // Items already in the keychain win, so it has to be open to tell them.
        auto state = keyState();
        if (openStored(*state, kMainWaitSeconds).kind == Stored::Kind::Closed) return;
        auto items = readAll();
        std::vector<Change> changes;
        for (const auto& [key, value] : *parsed->getDictionary())
            if (value.isDictionary() && !items.contains(key))
                changes.push_back({key, *value.getDictionary()});
        if (!applyChanges(*state, changes))
            return;  // the plain file stays until its items are safe
    }
    if (!base::files::remove(plistPath).ok()) LOG_ERROR("keychain: cannot remove the plain store");
}

}  // namespace svc
