#include "platform/svc/Keychain.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <memory>
#include <utility>

#include "platform/base/AtomicFile.h"
#include "platform/base/Clock.h"
#include "platform/base/Digest.h"
#include "platform/base/Environment.h"
#include "platform/base/Files.h"
#include "platform/base/LibCrypto.h"
#include "platform/base/Log.h"
#include "platform/base/Plist.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/Text.h"
#include "platform/svc/SecretService.h"

namespace svc {

namespace {

constexpr std::string_view kSealMagic = "CVK1";  // also the authenticated data
constexpr std::size_t kKeyBytes = 32;
constexpr std::size_t kNonceBytes = 12;
constexpr std::size_t kTagBytes = 16;
constexpr std::string_view kServiceLabel = "Corvana keychain";
constexpr std::string_view kUnreadableSuffix = ".unreadable";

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
bool ownerOnly(const std::string& path, unsigned mode, bool madeNow = false) {
    auto changed = base::files::restrictToOwner(path, mode);
    if (!changed) {
        LOG_ERROR(
            "keychain: {} is not a file or folder of this user's own, or is open to other "
            "users and cannot be closed; it is not used",
            path);
        return false;
    }
    if (*changed && !madeNow)
        LOG_WARNING("keychain: {} was open to other users; now only its owner may read it", path);
    return true;
}

bool ownerOnlyFolder(const std::string& folder) {
    bool madeNow = !base::files::exists(folder);
    return base::files::createDirectories(folder).ok() && ownerOnly(folder, 0700, madeNow);
}

std::optional<Key> newKey() {
    Key key{};
    if (!base::randomBytes(key)) return std::nullopt;
    return key;
}

// What this process knows of the keychain's key. The key file and the Secret Service are each
// read once (a service that failed is asked again at most once a `kServiceRetrySeconds`): a
// keyring that hangs costs one short wait, not one per read or write.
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
    std::optional<Key> key;   // the key that opened the keychain on disk or sealed it last
    bool unreadable = false;  // the keychain on disk opens with none of the keys known
    // Items saved while no key could be had: kept for this process, written once one can.
    std::optional<base::Dictionary> unsaved;
    bool reportedUnreadable = false;
    bool reportedUnsaved = false;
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
    if (ownerOnly(Keychain::keyFolder(), 0700) && ownerOnly(state.keyFile, 0600)) {
        auto text =
            base::readTextFile(state.keyFile, base::FileLock::None, base::FileLinks::Refuse);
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

void askService(KeyState& state) {
    double now = base::Clock::current()->uptime();
    bool retry = state.service == KeyState::Outcome::Failed && !state.serviceKeyUnusable &&
                 now - state.serviceAskedAt >= kServiceRetrySeconds;
    if (state.serviceAsked && !retry) return;
    state.serviceAsked = true;
    state.serviceAskedAt = now;
    auto found = SecretService::lookup(keychainAccount());
    state.service = found.outcome;
    if (found.outcome != KeyState::Outcome::Found) return;
    state.serviceKey = keyFromHex(base::text::trim(found.secret));
    if (state.serviceKey) return;
    state.service = KeyState::Outcome::Failed;
    state.serviceKeyUnusable = true;
    LOG_ERROR(
        "keychain: the secret service holds no usable key for it, so the keychain stays "
        "closed; to start a new one without its items, delete the item \"{}\" from the "
        "keyring",
        kServiceLabel);
}

// A new key, kept in the Secret Service when it has none for this home and takes it, else in
// the key file.
std::optional<Key> newKeptKey(KeyState& state) {
    auto key = newKey();
    if (!key) return std::nullopt;
    auto hex = hexOf(*key);
    if (state.service == KeyState::Outcome::NotStored &&
        SecretService::store(keychainAccount(), std::string(kServiceLabel), hex)) {
        state.service = KeyState::Outcome::Found;
        state.serviceKey = key;
        return key;
    }
    if (!ownerOnlyFolder(Keychain::keyFolder())) return std::nullopt;
    if (!base::writeFileAtomically(state.keyFile, hex, 0600).ok()) {
        LOG_ERROR("keychain: cannot write its key file {}", state.keyFile);
        return std::nullopt;
    }
    state.fileKey = key;
    return key;
}

struct CipherContext {
    EVP_CIPHER_CTX* ctx = base::libcrypto().EVP_CIPHER_CTX_new();
    ~CipherContext() { base::libcrypto().EVP_CIPHER_CTX_free(ctx); }
};

// magic, nonce, ciphertext, tag.
std::optional<base::Data> seal(const Key& key, const base::Data& plain) {
    const auto& c = base::libcrypto();
    base::Data out(kSealMagic.begin(), kSealMagic.end());
    std::array<std::uint8_t, kNonceBytes> nonce{};
    if (!base::randomBytes(nonce)) return std::nullopt;
    out.insert(out.end(), nonce.begin(), nonce.end());
    CipherContext cipher;
    int n = 0;
    if (!cipher.ctx ||
        c.EVP_CipherInit_ex(cipher.ctx, c.EVP_aes_256_gcm(), nullptr, key.data(), nonce.data(),
                            1) != 1 ||
        c.EVP_CipherUpdate(cipher.ctx, nullptr, &n,
                           reinterpret_cast<const unsigned char*>(kSealMagic.data()),
                           int(kSealMagic.size())) != 1)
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
    std::size_t head = kSealMagic.size() + kNonceBytes;
    if (sealed.size() < head + kTagBytes ||
        std::memcmp(sealed.data(), kSealMagic.data(), kSealMagic.size()) != 0)
        return std::nullopt;
    const std::uint8_t* nonce = sealed.data() + kSealMagic.size();
    std::size_t length = sealed.size() - head - kTagBytes;
    base::Data tag(sealed.end() - kTagBytes, sealed.end());
    base::Data plain(length + kTagBytes);
    CipherContext cipher;
    int n = 0, last = 0;
    if (!cipher.ctx ||
        c.EVP_CipherInit_ex(cipher.ctx, c.EVP_aes_256_gcm(), nullptr, key.data(), nonce, 0) != 1 ||
        c.EVP_CipherUpdate(cipher.ctx, nullptr, &n,
                           reinterpret_cast<const unsigned char*>(kSealMagic.data()),
                           int(kSealMagic.size())) != 1 ||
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

// The items on disk, opened with the key that opened them before, else the key file's, else
// the Secret Service's; none when there is no keychain or none of them opens it (`unreadable`).
std::optional<base::Dictionary> openStored(KeyState& state) {
    auto sealed = base::readFile(Keychain::path(), base::FileLock::None, base::FileLinks::Refuse);
    if (!sealed.ok()) return std::nullopt;
    if (auto items = openWith(state.key, *sealed)) return items;
    readKeyFile(state);
    auto items = openWith(state.fileKey, *sealed);
    if (items) {
        state.key = state.fileKey;
    } else {
        askService(state);
        if ((items = openWith(state.serviceKey, *sealed))) state.key = state.serviceKey;
    }
    state.unreadable = !items;
    if (items) return items;
    state.key.reset();
    if (!std::exchange(state.reportedUnreadable, true))
        LOG_WARNING("keychain: {}",
                    state.service == KeyState::Outcome::Failed || state.fileUnusable
                        ? "its key cannot be had now; it stays closed and untouched"
                        : "unreadable (damaged, or its key is gone); starting empty");
    return std::nullopt;
}

// The key to seal with: the one that opened the keychain; else, when none did or there is
// none, the key file's or the Secret Service's, or a new one. None while the service that may
// hold the keychain's key fails, or a key file is there that cannot be used: then no key is
// made and the keychain is left as it is.
std::optional<Key> keyForWriting(KeyState& state, bool keychainExists) {
    if (state.key) return state.key;
    readKeyFile(state);
    if (state.fileUnusable) return std::nullopt;
    if (keychainExists || !state.fileKey) askService(state);
    if (state.service == KeyState::Outcome::Failed) return std::nullopt;
    if (state.fileKey) return state.fileKey;
    if (state.serviceKey) return state.serviceKey;
    return newKeptKey(state);
}

// One copy of a keychain that no key opens stays beside it, so a key found later still opens it.
void setAside(const std::string& path) {
    std::string aside = path + std::string(kUnreadableSuffix);
    std::error_code error;
    std::filesystem::rename(path, aside, error);
    if (error)
        LOG_ERROR("keychain: cannot set the unreadable keychain aside");
    else
        LOG_WARNING("keychain: the unreadable keychain is kept as {}", aside);
}

base::Dictionary readAll() {
    auto state = keyState();
    if (state->unsaved) return *state->unsaved;
    return openStored(*state).value_or(base::Dictionary{});
}

bool writeAll(base::Dictionary items) {
    auto state = keyState();
    if (!ownerOnlyFolder(base::files::deletingLastPathComponent(Keychain::path()))) {
        state->unsaved = items;
        return false;
    }
    bool exists = base::files::exists(Keychain::path());
    auto stored = exists ? openStored(*state) : std::nullopt;
    auto key = keyForWriting(*state, exists);
    if (!key) {
        state->unsaved = items;
        if (!std::exchange(state->reportedUnsaved, true))
            LOG_ERROR(
                "keychain: cannot write it, as its key cannot be had; what is saved now "
                "is kept only until the application quits");
        return false;
    }
    if (state->unsaved) {
        // What was saved while the key could not be had goes over what the keychain held.
        if (stored)
            for (auto& [name, value] : *stored) items.emplace(name, value);
        state->unsaved.reset();
    }
    auto plain = base::toBinaryPlist(base::Value(items));
    auto sealed = plain.ok() ? seal(*key, *plain) : std::nullopt;
    if (!sealed) {
        LOG_ERROR("keychain: cannot seal it");
        return false;
    }
    if (state->unreadable && base::files::exists(Keychain::path())) setAside(Keychain::path());
    if (!base::writeFileAtomically(Keychain::path(), *sealed, 0600).ok()) {
        LOG_ERROR("keychain: cannot write it");
        return false;
    }
    state->key = key;
    state->unreadable = false;
    return true;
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
    auto found = items.find(std::string(key));
    if (found == items.end() || !found->second.isDictionary()) return std::nullopt;
    return *found->second.getDictionary();
}

bool Keychain::setDictionary(const base::Dictionary& value, std::string_view key) {
    auto items = readAll();
    items[std::string(key)] = value;
    return writeAll(items);
}

bool Keychain::removeKey(std::string_view key) {
    auto items = readAll();
    if (items.erase(std::string(key)) == 0) return true;
    return writeAll(items);
}

void Keychain::resetForTesting() {
    keyStateSlot().reset();
}

void Keychain::adoptPlainStore(const std::string& plistPath) {
    auto bytes = base::readFile(plistPath, base::FileLock::None, base::FileLinks::Refuse);
    if (!bytes.ok()) return;
    auto parsed = base::parsePlist(*bytes);
    auto items = readAll();
    if (parsed.ok() && parsed->isDictionary()) {
        for (const auto& [key, value] : *parsed->getDictionary()) items.emplace(key, value);
        if (!writeAll(items)) return;  // the plain file stays until its items are safe
    }
    if (!base::files::remove(plistPath).ok()) LOG_ERROR("keychain: cannot remove the plain store");
}

}  // namespace svc
