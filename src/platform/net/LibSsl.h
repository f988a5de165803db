#pragma once

// libssl, loaded on the first TLS connection rather than at start-up. Internal to platform/net;
// the libcrypto calls the TLS code needs (errors, certificate checks) are in base::libcrypto().

#include <openssl/ssl.h>

#include "platform/base/RequiredLibrary.h"

namespace net::detail {

// Each entry point the stream code calls, by its own name. OpenSSL's macros expand to SSL_ctrl,
// SSL_CTX_ctrl and SSL_want, called here with the same constants.
#define NET_LIBSSL_FUNCTIONS(X)         \
    X(OPENSSL_init_ssl)                 \
    X(TLS_client_method)                \
    X(SSL_CTX_new)                      \
    X(SSL_CTX_free)                     \
    X(SSL_CTX_ctrl)                     \
    X(SSL_CTX_set_verify)               \
    X(SSL_CTX_set_default_verify_paths) \
    X(SSL_CTX_load_verify_locations)    \
    X(SSL_CTX_set1_cert_store)          \
    X(SSL_new)                          \
    X(SSL_free)                         \
    X(SSL_set_fd)                       \
    X(SSL_ctrl)                         \
    X(SSL_set_options)                  \
    X(SSL_get0_param)                   \
    X(SSL_set1_host)                    \
    X(SSL_connect)                      \
    X(SSL_get_error)                    \
    X(SSL_get_verify_result)            \
    X(SSL_read)                         \
    X(SSL_write)                        \
    X(SSL_pending)                      \
    X(SSL_has_pending)                  \
    X(SSL_want)

struct LibSsl {
    NET_LIBSSL_FUNCTIONS(BASE_LIBRARY_ENTRY)
};

// The loaded library: loads on the first call, from any thread (see base/RequiredLibrary.h).
const LibSsl& libssl();

}  // namespace net::detail
