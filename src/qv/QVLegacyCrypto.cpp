/*
 * Turns bytes or text into cipher bytes or Base64 and back through one routine, run, whose flag
 * picks the direction. The string forms wrap the data forms, and a failure at a lower step comes
 * up through them as none. No state is kept between calls: each one builds its own context, key
 * block and zero vector.
 */
#include "qv/QVLegacyCrypto.h"

#include <algorithm>
#include <array>
#include <memory>

#include "platform/base/LibCrypto.h"
#include "platform/base/Text.h"
#include "qv/QVBase64.h"

namespace {

constexpr std::size_t kKeySize = 32;
constexpr std::size_t kBlockSize = 16;

// A 5-character key fills the first 5 bytes and leaves 27 zeros; of a 40-character key the last 8
// have no effect.
std::array<unsigned char, kKeySize> keyBytes(std::string_view key) {
    std::array<unsigned char, kKeySize> out{};
    std::copy_n(key.begin(), std::min(key.size(), kKeySize), out.begin());
    return out;
}

std::optional<base::Data> run(const base::Data& input, std::string_view key, bool encrypt) {
    const auto& crypto = base::libcrypto();
    // The holder frees the context on each of the early returns below.
    std::unique_ptr<EVP_CIPHER_CTX, decltype(crypto.EVP_CIPHER_CTX_free)> ctx(
        crypto.EVP_CIPHER_CTX_new(), crypto.EVP_CIPHER_CTX_free);
    if (!ctx) return std::nullopt;
    auto k = keyBytes(key);
    const std::array<unsigned char, kBlockSize> zeroIv{};
    if (crypto.EVP_CipherInit_ex(ctx.get(), crypto.EVP_aes_256_cbc(), nullptr, k.data(),
                                 zeroIv.data(), encrypt ? 1 : 0) != 1)
        return std::nullopt;
    // Padding adds 1 to 16 bytes, so one spare block is enough: 20 bytes become 32 and 32 become
    // 48.
    base::Data out(input.size() + kBlockSize);
    int written = 0;
    int last = 0;
    if (crypto.EVP_CipherUpdate(ctx.get(), out.data(), &written, input.data(), int(input.size())) !=
        1)
        return std::nullopt;
    // The final step writes behind what the update wrote. Encrypting 20 bytes gives 16 and then
    // 16; decrypting those 32 gives 16 and then 4, as the last block is held back until its
    // padding is checked.
    if (crypto.EVP_CipherFinal_ex(ctx.get(), out.data() + written, &last) != 1) return std::nullopt;
    out.resize(std::size_t(written + last));
    return out;
}

}  // namespace

std::optional<base::Data> QVLegacyCrypto::AES256EncryptWithKey(const base::Data& plain,
                                                               std::string_view key) {
    return run(plain, key, true);
}

std::optional<base::Data> QVLegacyCrypto::AES256DecryptWithKey(const base::Data& cipher,
                                                               std::string_view key) {
    return run(cipher, key, false);
}

std::optional<base::Data> QVLegacyCrypto::encryptWithKey(std::string_view text,
                                                         std::string_view key) {
    return AES256EncryptWithKey(base::Data(text.begin(), text.end()), key);
}

std::optional<std::string> QVLegacyCrypto::decryptData(const base::Data& cipher,
                                                       std::string_view key) {
    auto plain = AES256DecryptWithKey(cipher, key);
    if (!plain) return std::nullopt;
    std::string text(plain->begin(), plain->end());
    // This also stops many wrong keys whose output happens to end in valid padding.
    if (!base::text::isValidUtf8(text)) return std::nullopt;
    return text;
}

std::optional<std::string> QVLegacyCrypto::encryptedStringWithKey(std::string_view text,
                                                                  std::string_view key) {
    auto cipher = encryptWithKey(text, key);
    if (!cipher) return std::nullopt;
    return QVBase64::base64EncodingWithLineLength(*cipher, 0);
}

std::optional<std::string> QVLegacyCrypto::decryptedStringWithKey(std::string_view base64,
                                                                  std::string_view key) {
    return decryptData(QVBase64::dataWithBase64EncodedString(base64), key);
}
