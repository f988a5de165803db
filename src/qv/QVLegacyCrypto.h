#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/Value.h"

// AES-256-CBC with PKCS#7 padding, an all-zero initialisation vector and the key string's UTF-8
// bytes zero-filled to 32 bytes (at most 32 are used). This is the cipher of data written by
// earlier versions and exists only to read and write that format byte for byte. It is weak: equal
// plain texts give equal cipher texts, and the key is not derived. Use nothing here for new data.
class QVLegacyCrypto {
  public:
    // Cipher bytes (the input rounded up to the next 16 bytes, a full block of padding when it
    // is already a multiple), or none when the cipher fails.
    static std::optional<base::Data> AES256EncryptWithKey(const base::Data& plain,
                                                          std::string_view key);
    // Plain bytes, or none (a wrong key usually fails the padding check).
    static std::optional<base::Data> AES256DecryptWithKey(const base::Data& cipher,
                                                          std::string_view key);

    // String forms: the text's UTF-8 bytes; the plain bytes read as UTF-8 (none when invalid).
    static std::optional<base::Data> encryptWithKey(std::string_view text, std::string_view key);
    static std::optional<std::string> decryptData(const base::Data& cipher, std::string_view key);
    // The cipher bytes as one line of Base64, and back.
    static std::optional<std::string> encryptedStringWithKey(std::string_view text,
                                                             std::string_view key);
    static std::optional<std::string> decryptedStringWithKey(std::string_view base64,
                                                             std::string_view key);
};
