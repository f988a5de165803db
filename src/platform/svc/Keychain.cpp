#include "platform/svc/Keychain.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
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
#include "platform/base/LibCrypto.h"
#include "platform/base/Log.h"
#include "platform/base/OperationQueue.h"
#include "platform/base/Plist.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/Text.h"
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

// The Secret Service's item and the key file are both named after the home they serve.
std::string keychainAccount() {
    auto digest = base::sha256(base::files::home());
    return hexOf(std::span(digest).first(8));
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

// What was saved while the keychain could not be opened, merged into its items once it can be as
// later saves would have been. Each such save was made without sight of the stored value: it sets
// the fields it holds and drops those that an earlier such save held and it leaves out; a removal
// stays a removal.
struct Unsaved {
    base::Dictionary saved;
    std::map<std::string, std::set<std::string>, std::less<>> dropped;
    std::set<std::string, std::less<>> removed;

    void save(const std::string& name, const base::Dictionary& value) {
        auto& gone = dropped[name];
        if (auto before = saved.find(name); before != saved.end())
            for (const auto& [field, _] : *before->second.getDictionary())
                if (!value.contains(field)) gone.insert(field);
        for (const auto& [field, _] : value) gone.erase(field);
        saved[name] = value;
    }
    void remove(const std::string& name) {
        saved.erase(name);
        dropped.erase(name);
        removed.insert(name);
    }
    void applyTo(base::Dictionary& items) const {
        for (const auto& name : removed) items.erase(name);
        for (const auto& [name, value] : saved) {
            base::Dictionary merged;
            if (auto stored = items.find(name);
                stored != items.end() && stored->second.isDictionary())
                merged = *stored->second.getDictionary();
            if (auto gone = dropped.find(name); gone != dropped.end())
                for (const auto& field : gone->second) merged.erase(field);
            for (const auto& [field, v] : *value.getDictionary()) merged[field] = v;
            items[name] = base::Value(std::move(merged));
        }
    }
};

// A look-up of the key in the Secret Service begun ahead of the first read, on a worker thread,
// so that a keyring that is starting comes up while the launch goes on.
struct LookupAhead {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<SecretService::Lookup> answer;
};

base::OperationQueue& lookupQueue() {
    static base::OperationQueue queue;
    return queue;
}

// What this process knows of the keychain's key. The key file and the Secret Service are each
// read once (a service that failed or was not there is asked again at most once a
// `kServiceRetrySeconds`): a keyring that hangs costs one short wait, not one per read or write.
struct KeyState {
    using Outcome = SecretService::Lookup::Outcome;

    std::string keyFile;  // the key file this is for: it names the home and the key folder
    bool fileRead = false;
    std::optional<Key> fileKey;
    bool fileUnusable = false;  // a key file is there but holds no key
    bool serviceAsked = false;
    double serviceAskedAt = 0;
    Outcome service = Outcome::NoService;
    std::optional<Key> serviceKey;
    bool serviceKeyUnusable = false;
    std::optional<Key> key;  // the key that opened the keychain on disk or sealed it last
    Sealer keySealer = Sealer::Unknown;
    std::optional<Unsaved> unsaved;
    std::shared_ptr<LookupAhead> ahead;
    std::set<std::string, std::less<>> said;  // what the log was told once

    bool firstTime(std::string_view what) { return said.emplace(what).second; }
};

constexpr double kServiceRetrySeconds = 60;

base::SharedSlot<KeyState>& keyStateSlot() {
    static base::SharedSlot<KeyState> slot;
    return slot;
}

std::shared_ptr<KeyState> keyState() {
    auto state = keyStateSlot().get();
    if (auto file = Keychain::keyFilePath(); state->keyFile != file) {
        *state = KeyState{};
        state->keyFile = file;
    }
    return state;
}

void readKeyFile(KeyState& state) {
    if (state.fileRead) return;
    state.fileRead = true;
    if (!base::files::exists(state.keyFile)) return;
    std::optional<Key> key;
    if (ownerOnly(Keychain::keyFolder(), base::files::EntryKind::Folder) &&
        ownerOnly(state.keyFile, base::files::EntryKind::File)) {
        auto text = base::readTextFile(state.keyFile, base::FileLock::None, base::FileLinks::Refuse,
                                       kMaxKeyFileBytes);
        if (text.ok()) key = keyFromHex(base::text::trim(*text));  // an editor's line break
    }
    if (key) {
        state.fileKey = key;
        return;
    }
    state.fileUnusable = true;
    LOG_ERROR(
        "keychain: its key file {} holds no usable key, so the keychain stays closed; to "
        "start a new one without its items, move the key file away",
        state.keyFile);
}

// The answer of a look-up begun ahead; it ends within its own bounds, so this is a last guard.
SecretService::Lookup awaitLookup(LookupAhead& ahead) {
    const auto limit = std::chrono::duration<double>(SecretService::kStartSeconds +
                                                     3 * SecretService::kAnswerSeconds);
    std::unique_lock lock(ahead.mutex);
    if (!ahead.done.wait_for(lock, limit, [&] { return ahead.answer.has_value(); }))
        return {SecretService::Lookup::Outcome::Failed, {}};
    return std::move(*ahead.answer);
}

void askService(KeyState& state) {
    using Outcome = KeyState::Outcome;
    double now = base::Clock::current()->uptime();
    bool retry = (state.service == Outcome::Failed || state.service == Outcome::NoService) &&
                 !state.serviceKeyUnusable && now - state.serviceAskedAt >= kServiceRetrySeconds;
    if (state.serviceAsked && !retry) return;
    state.serviceAsked = true;
    state.serviceAskedAt = now;
    auto found = state.ahead ? awaitLookup(*std::exchange(state.ahead, nullptr))
                             : SecretService::lookup(keychainAccount());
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
// the key file; the log says which.
std::optional<KeptKey> newKeptKey(KeyState& state) {
    auto key = newKey();
    if (!key) return std::nullopt;
    auto hex = hexOf(*key);
    if (state.service == KeyState::Outcome::NotStored &&
        SecretService::store(keychainAccount(), std::string(kServiceLabel), hex)) {
        state.service = KeyState::Outcome::Found;
        state.serviceKey = key;
        LOG_INFO("keychain: its new key is kept in the keyring");
        return KeptKey{*key, Sealer::Service};
    }
    if (!ownerOnlyFolder(Keychain::keyFolder())) return std::nullopt;
    if (!base::writeFileAtomically(state.keyFile, hex, 0600).ok()) {
        LOG_ERROR("keychain: cannot write its key file {}", state.keyFile);
        return std::nullopt;
    }
    state.fileKey = key;
    LOG_WARNING("keychain: its new key is kept in the key file {} ({})", state.keyFile,
                whyNoKeyring(state));
    return KeptKey{*key, Sealer::KeyFile};
}

struct CipherContext {
    EVP_CIPHER_CTX* ctx = base::libcrypto().EVP_CIPHER_CTX_new();
    ~CipherContext() { base::libcrypto().EVP_CIPHER_CTX_free(ctx); }
};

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
    const auto& c = base::libcrypto();
    base::Data out(kSealMagic.begin(), kSealMagic.end());
    out.push_back(std::uint8_t(kept.sealer));
    const std::size_t head = out.size();
    std::array<std::uint8_t, kNonceBytes> nonce{};
    if (!base::randomBytes(nonce)) return std::nullopt;
    out.insert(out.end(), nonce.begin(), nonce.end());
    CipherContext cipher;
    int n = 0;
    if (!cipher.ctx ||
        c.EVP_CipherInit_ex(cipher.ctx, c.EVP_aes_256_gcm(), nullptr, kept.key.data(), nonce.data(),
                            1) != 1 ||
        c.EVP_CipherUpdate(cipher.ctx, nullptr, &n, out.data(), int(head)) != 1)
        return std::nullopt;
    std::size_t at = out.size();
    out.resize(at + plain.size() + kTagBytes);
    if (c.EVP_CipherUpdate(cipher.ctx, out.data() + at, &n, plain.data(), int(plain.size())) != 1)
        return std::nullopt;
    int last = 0;
    if (c.EVP_CipherFinal_ex(cipher.ctx, out.data() + at + n, &last) != 1) return std::nullopt;
    at += std::size_t(n + last);
    if (c.EVP_CIPHER_CTX_ctrl(cipher.ctx, EVP_CTRL_GCM_GET_TAG, int(kTagBytes), out.data() + at) !=
        1)
        return std::nullopt;
    out.resize(at + kTagBytes);
    return out;
}

std::optional<base::Data> unseal(const Key& key, const base::Data& sealed) {
    const auto& c = base::libcrypto();
    auto header = headerBytes(sealed);
    if (!header || sealed.size() < *header + kNonceBytes + kTagBytes) return std::nullopt;
    const std::size_t head = *header + kNonceBytes;
    const std::uint8_t* nonce = sealed.data() + *header;
    std::size_t length = sealed.size() - head - kTagBytes;
    base::Data tag(sealed.end() - kTagBytes, sealed.end());
    base::Data plain(length + kTagBytes);
    CipherContext cipher;
    int n = 0, last = 0;
    if (!cipher.ctx ||
        c.EVP_CipherInit_ex(cipher.ctx, c.EVP_aes_256_gcm(), nullptr, key.data(), nonce, 0) != 1 ||
        c.EVP_CipherUpdate(cipher.ctx, nullptr, &n, sealed.data(), int(*header)) != 1 ||
        c.EVP_CipherUpdate(cipher.ctx, plain.data(), &n, sealed.data() + head, int(length)) != 1 ||
        c.EVP_CIPHER_CTX_ctrl(cipher.ctx, EVP_CTRL_GCM_SET_TAG, int(kTagBytes), tag.data()) != 1 ||
        c.EVP_CipherFinal_ex(cipher.ctx, plain.data() + n, &last) != 1) {
        c.ERR_clear_error();
        return std::nullopt;
    }
    plain.resize(std::size_t(n + last));
    return plain;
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
// then set aside when it is replaced.
struct Stored {
    enum class Kind { None, Open, Closed, Unreadable };
    Kind kind = Kind::None;
    base::Dictionary items;
};

Stored unreadable(KeyState& state, std::string_view why) {
    if (state.firstTime("unreadable")) LOG_WARNING("keychain: {}; starting empty", why);
    return {Stored::Kind::Unreadable, {}};
}

Stored closed(KeyState& state, Sealer sealer) {
    if (sealer == Sealer::Service && state.service == KeyState::Outcome::NoService) {
        if (state.firstTime("no keyring"))
            LOG_WARNING(
                "keychain: its key is kept in the keyring, and {}; it stays closed and "
                "untouched until one runs",
                whyNoKeyring(state));
    } else if (sealer == Sealer::Service && state.firstTime("closed")) {
        LOG_WARNING("keychain: its key cannot be had now; it stays closed and untouched");
    }
    return {Stored::Kind::Closed, {}};
}

// Opens the keychain with the key that opened it before, else with the key its header names. A
// keychain of an earlier build is tried with both, the key file first.
Stored openStored(KeyState& state) {
    const std::string path = Keychain::path();
    std::error_code error;
    if (std::filesystem::symlink_status(path, error).type() ==
        std::filesystem::file_type::not_found)
        return {};
    auto sealed =
        base::readFile(path, base::FileLock::None, base::FileLinks::Refuse, kMaxKeychainBytes);
    if (!sealed.ok()) return unreadable(state, path + " cannot be read");
    if (auto items = openWith(state.key, *sealed)) return {Stored::Kind::Open, std::move(*items)};

    Sealer sealer = Sealer::Unknown;
    const bool damagedHeader = !headerBytes(*sealed, &sealer);
    const bool legacy = sealer == Sealer::Unknown;
    readKeyFile(state);
    if (legacy)  // the key file, which was used first, or else the keyring
        sealer = state.fileKey || state.fileUnusable ? Sealer::KeyFile : Sealer::Service;
    auto tryKey = [&](Sealer from) -> std::optional<base::Dictionary> {
        if (from == Sealer::Service) askService(state);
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

    const bool keyAway = sealer == Sealer::KeyFile
                             ? state.fileUnusable
                             : state.service == KeyState::Outcome::Failed ||
                                   state.service == KeyState::Outcome::NoService;
    if (keyAway) return closed(state, sealer);
    return unreadable(state, "unreadable (damaged, or its key is gone)");
}

// The key to seal with: the one that opened the keychain; else (no keychain, or one set aside)
// the key file's, the Secret Service's, or a new one. None while a key file is there that holds
// no key.
std::optional<KeptKey> keyForWriting(KeyState& state, Stored::Kind kind) {
    if (kind == Stored::Kind::Open && state.key) return KeptKey{*state.key, state.keySealer};
    readKeyFile(state);
    if (state.fileUnusable) return std::nullopt;
    if (state.fileKey) return KeptKey{*state.fileKey, Sealer::KeyFile};
    askService(state);
    if (state.service == KeyState::Outcome::Found && state.serviceKey)
        return KeptKey{*state.serviceKey, Sealer::Service};
    return newKeptKey(state);
}

// One copy of a keychain that no key opens stays beside it, so a key found later still opens it.
bool setAside(const std::string& path) {
    std::string aside = path + std::string(kUnreadableSuffix);
    std::error_code error;
    std::filesystem::rename(path, aside, error);
    if (error) {
        LOG_ERROR("keychain: cannot set the unreadable keychain aside as {}; it is left as it is",
                  aside);
        return false;
    }
    LOG_WARNING("keychain: the unreadable keychain is kept as {}", aside);
    return true;
}

bool writeItems(KeyState& state, Stored::Kind kind, const base::Dictionary& items) {
    if (!ownerOnlyFolder(base::files::deletingLastPathComponent(Keychain::path()))) return false;
    auto kept = keyForWriting(state, kind);
    if (!kept) return false;
    auto plain = base::toBinaryPlist(base::Value(items));
    auto sealed = plain.ok() ? seal(*kept, *plain) : std::nullopt;
    if (!sealed) {
        LOG_ERROR("keychain: cannot seal it");
        return false;
    }
    if (kind == Stored::Kind::Unreadable && !setAside(Keychain::path())) return false;
    if (!base::writeFileAtomically(Keychain::path(), *sealed, 0600).ok()) {
        LOG_ERROR("keychain: cannot write it");
        return false;
    }
    state.key = kept->key;
    state.keySealer = kept->sealer;
    return true;
}

// One change: a dictionary saved under `name`, or none to remove it. Kept in memory when the
// keychain cannot be written; false then.
struct Change {
    std::string name;
    std::optional<base::Dictionary> value;
};

bool applyChanges(const std::vector<Change>& changes) {
    auto state = keyState();
    auto stored = openStored(*state);
    if (stored.kind != Stored::Kind::Closed) {
        auto items = std::move(stored.items);
        if (state->unsaved) state->unsaved->applyTo(items);
        bool changed = state->unsaved.has_value();
        for (const auto& change : changes) {
            if (change.value)
                changed |= std::exchange(items[change.name], base::Value(*change.value)) !=
                           base::Value(*change.value);
            else
                changed |= items.erase(change.name) > 0;
        }
        if (!changed && stored.kind == Stored::Kind::Open) return true;
        if (writeItems(*state, stored.kind, items)) {
            state->unsaved.reset();
            return true;
        }
    }
    if (!state->unsaved) state->unsaved.emplace();
    for (const auto& change : changes) {
        if (change.value)
            state->unsaved->save(change.name, *change.value);
        else
            state->unsaved->remove(change.name);
    }
    if (state->firstTime("unsaved"))
        LOG_ERROR(
            "keychain: cannot write it, as its key cannot be had; what is saved now is kept "
            "in memory until it can be, or the application quits");
    return false;
}

// The items: those on disk, with what was saved while they could not be had merged in (and
// written, once they can be).
base::Dictionary readAll() {
    auto state = keyState();
    auto stored = openStored(*state);
    if (!state->unsaved) return std::move(stored.items);
    if (stored.kind == Stored::Kind::Closed) return state->unsaved->saved;
    auto items = std::move(stored.items);
    state->unsaved->applyTo(items);
    if (writeItems(*state, stored.kind, items)) state->unsaved.reset();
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
    return applyChanges({{std::string(key), value}});
}

bool Keychain::removeKey(std::string_view key) {
    return applyChanges({{std::string(key), std::nullopt}});
}

void Keychain::removeSetAsideCopy() {
    const std::string aside = path() + std::string(kUnreadableSuffix);
    std::error_code error;
    auto type = std::filesystem::symlink_status(aside, error).type();
    if (type == std::filesystem::file_type::not_found ||
        type == std::filesystem::file_type::directory)
        return;
    if (base::files::remove(aside).ok())
        LOG_INFO("keychain: the unreadable keychain set aside is removed");
    else
        LOG_ERROR("keychain: cannot remove the unreadable keychain set aside, {}", aside);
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
    if (state->serviceAsked || state->ahead) return;
    if (sealer == Sealer::Unknown && base::files::exists(keyFilePath())) return;
    if (!SecretService::isAvailable()) return;
    auto ahead = std::make_shared<LookupAhead>();
    state->ahead = ahead;
    lookupQueue().addOperation([ahead, account = keychainAccount()] {
        auto found = SecretService::lookup(account);
        {
            std::lock_guard lock(ahead->mutex);
            ahead->answer = std::move(found);
        }
        ahead->done.notify_all();
    });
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
        if (openStored(*state).kind == Stored::Kind::Closed) return;
        auto items = readAll();
        std::vector<Change> changes;
        for (const auto& [key, value] : *parsed->getDictionary())
            if (value.isDictionary() && !items.contains(key))
                changes.push_back({key, *value.getDictionary()});
        if (!applyChanges(changes)) return;  // the plain file stays until its items are safe
    }
    if (!base::files::remove(plistPath).ok()) LOG_ERROR("keychain: cannot remove the plain store");
}

}  // namespace svc
