#pragma once

// libcrypto, loaded on first use rather than at start-up: a launch that hashes nothing and opens
// no TLS connection never maps it. Callers hash and seal through Digest.h; the table is for the
// few that need more (random bytes, the TLS code's error and certificate calls, and the ciphers
// and store calls tests check the application's files and stores against).

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include "platform/base/RequiredLibrary.h"

namespace base {

// Each entry point called, by its own name.
#define BASE_LIBCRYPTO_FUNCTIONS(X)  \
    X(EVP_Digest)                    \
    X(EVP_sha256)                    \
    X(EVP_md5)                       \
    X(EVP_aes_256_cbc)               \
    X(EVP_aes_256_gcm)               \
    X(EVP_CIPHER_CTX_ctrl)           \
    X(EVP_CIPHER_CTX_new)            \
    X(EVP_CIPHER_CTX_free)           \
    X(EVP_CipherInit_ex)             \
    X(EVP_CipherUpdate)              \
    X(EVP_CipherFinal_ex)            \
    X(RAND_bytes)                    \
    X(OPENSSL_init_crypto)           \
    X(ERR_get_error)                 \
    X(ERR_error_string_n)            \
    X(ERR_clear_error)               \
    X(X509_verify_cert_error_string) \
    X(X509_VERIFY_PARAM_set1_ip_asc) \
    X(X509_STORE_new)                \
    X(X509_STORE_free)               \
    X(X509_STORE_up_ref)             \
    X(X509_STORE_load_file)          \
    X(X509_STORE_load_path)          \
    X(X509_STORE_get0_objects)       \
    X(OPENSSL_sk_num)                \
    X(X509_STORE_set_default_paths)  \
    X(X509_get_default_cert_dir)     \
    X(X509_get_default_cert_dir_env) \
    X(X509_get_default_cert_file)    \
    X(X509_get_default_cert_file_env)

struct LibCrypto {
    BASE_LIBCRYPTO_FUNCTIONS(BASE_LIBRARY_ENTRY)
};

// The loaded library: loads on the first call, from any thread (see RequiredLibrary.h).
const LibCrypto& libcrypto();

// Whether libcrypto() has loaded the library, so a call to it returns at once.
bool libcryptoLoaded();

}  // namespace base
