#include "platform/svc/Keychain.h"

#include <sys/stat.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/base/AtomicFile.h"
#include "platform/base/Digest.h"
#include "platform/base/Environment.h"
#include "platform/base/Files.h"
#include "platform/base/LibCrypto.h"
#include "platform/base/Log.h"
#include "platform/base/Plist.h"
#include "platform/svc/SecretService.h"

namespace svc {

namespace {

constexpr std::string_view kSealMagic = "CVK1";  // also the authenticated data
constexpr std::size_t kKeyBytes = 32;
constexpr std::size_t kNonceBytes = 12;
constexpr std::size_t kTagBytes = 16;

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

void ownerOnlyFolder(const std::string& folder) {
    if (base::files::createDirectories(folder).ok()) (void)::chmod(folder.c_str(), 0700);
}

std::optional<Key> keyFromFile() {
    auto text = base::readTextFile(Keychain::keyFilePath());
    if (!text.ok()) return std::nullopt;
    auto key = keyFromHex(*text);
    if (!key) LOG_WARNING("keychain: the key file is damaged");
    return key;
}

std::optional<Key> newKey() {
    Key key{};
    if (!base::randomBytes(key)) return std::nullopt;
    return key;
}

// The key: the key file's when there is one (a key once written there stays there), else the
// Secret Service's. With `create`, a missing key is made and kept, in the service when it takes
// it, else in the key file.
std::optional<Key> keychainKey(bool create) {
    if (base::files::exists(Keychain::keyFilePath())) return keyFromFile();
    auto account = keychainAccount();
    if (auto stored = SecretService::lookup(account)) {
        if (auto key = keyFromHex(*stored)) return key;
        LOG_WARNING("keychain: the secret service holds a damaged key");
    }
    if (!create) return std::nullopt;
    auto key = newKey();
    if (!key) return std::nullopt;
    auto hex = hexOf(*key);
    if (SecretService::store(account, "Corvana keychain", hex)) return key;
    ownerOnlyFolder(Keychain::keyFolder());
    if (!base::writeFileAtomically(Keychain::keyFilePath(), hex, 0600).ok()) {
        LOG_ERROR("keychain: cannot write its key file");
        return std::nullopt;
    }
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

base::Dictionary readAll() {
    auto sealed = base::readFile(Keychain::path());
    if (!sealed.ok()) return {};
    auto key = keychainKey(false);
    auto plain = key ? unseal(*key, *sealed) : std::nullopt;
    if (!plain) {
        LOG_WARNING("keychain: unreadable (damaged, or its key is gone); starting empty");
        return {};
    }
    auto parsed = base::parsePlist(*plain);
    if (!parsed.ok() || !parsed->isDictionary()) {
        LOG_WARNING("keychain: unreadable; starting empty");
        return {};
    }
    return *parsed->getDictionary();
}

bool writeAll(const base::Dictionary& items) {
    ownerOnlyFolder(base::files::deletingLastPathComponent(Keychain::path()));
    auto plain = base::toBinaryPlist(base::Value(items));
    auto key = keychainKey(true);
    if (!plain.ok() || !key) return false;
    auto sealed = seal(*key, *plain);
    if (!sealed || !base::writeFileAtomically(Keychain::path(), *sealed, 0600).ok()) {
        LOG_ERROR("keychain: cannot write it");
        return false;
    }
    // A file made before by someone else keeps its bits on replacement: tighten them.
    (void)::chmod(Keychain::path().c_str(), 0600);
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

void Keychain::adoptPlainStore(const std::string& plistPath) {
    auto bytes = base::readFile(plistPath);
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
