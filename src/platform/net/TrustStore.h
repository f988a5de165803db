#pragma once

#include <string>

#include <openssl/x509_vfy.h>

namespace net::detail {

// The certificates TLS connections trust: those of the CA file (NetworkSettings::caFile()), or
// the system's when it names none. Each file is parsed once per process and its store shared by
// every TLS context; a file changed since (another inode, size or time) is parsed again.
// Returns a reference the caller owns (free it with X509_STORE_free), or null when the file
// cannot be read. Any thread. Internal to platform/net.
X509_STORE* trustStore(const std::string& caFile);

}  // namespace net::detail
