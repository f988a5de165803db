/*
 * Makes a throwaway certificate authority in a temporary folder and signs server certificates with
 * it. Creating the authority builds its key and self-signed certificate; each later issue makes a
 * new key, signs with the authority's and writes PEM files beside it. The files last as long as
 * the authority object, whose destructor removes the folder. A failed step that is checked ends
 * the process with a message rather than throwing.
 */
#include "toolkit/TestCertificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace peers {

namespace {

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "test certificates: %s failed\n", what);
    std::abort();
}

KeyPtr newKey() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (!key) fail("key generation");
    return KeyPtr(key, EVP_PKEY_free);
}

std::string toPem(X509* cert) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char* data = nullptr;
    long n = BIO_get_mem_data(bio, &data);
    // data points into the BIO's own buffer, so the text is copied before the BIO is freed.
    std::string pem(data, size_t(n));
    BIO_free(bio);
    return pem;
}

std::string toPem(EVP_PKEY* key) {
    BIO* bio = BIO_new(BIO_s_mem());
    // No cipher and no passphrase: the key is written unencrypted, so a server can load it without
    // a prompt.
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    long n = BIO_get_mem_data(bio, &data);
    std::string pem(data, size_t(n));
    BIO_free(bio);
    return pem;
}

void addExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The context supplies the certificates that values such as "hash" and "keyid" are computed
    // from, so the subject's public key must already be set.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    if (!ext) fail("certificate extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

CertPtr newCertificate(EVP_PKEY* key, const std::string& commonName, int serial) {
    CertPtr cert(X509_new(), X509_free);
    // Counted from zero: 2 means version 3, the one that may carry extensions. Issuer and
    // signature are left to the caller.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    // Valid from an hour ago, so a clock somewhat behind still accepts it, until seven days from
    // now.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7 * 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Corvana Tests"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1,
                               0);
    return cert;
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) fail("writing a certificate file");
}

}  // namespace

struct TestCertificateAuthority::Keys {
    KeyPtr key{nullptr, EVP_PKEY_free};
    CertPtr cert{nullptr, X509_free};
};

std::shared_ptr<TestCertificateAuthority> TestCertificateAuthority::create(
    const std::string& name) {
    std::shared_ptr<TestCertificateAuthority> ca(new TestCertificateAuthority);
    std::string pattern = (std::filesystem::temp_directory_path() / "corvana-ca-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
    if (!mkdtemp(pattern.data())) fail("creating the certificate folder");
    ca->folder_ = pattern;

    ca->keys_ = std::make_shared<Keys>();
    ca->keys_->key = newKey();
    ca->keys_->cert = newCertificate(ca->keys_->key.get(), name, ca->serial_++);
    X509* cert = ca->keys_->cert.get();
    X509_set_issuer_name(cert, X509_get_subject_name(cert));
    addExtension(cert, cert, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(cert, cert, NID_key_usage, "critical,keyCertSign,cRLSign");
    addExtension(cert, cert, NID_subject_key_identifier, "hash");
    // Signed last, as the signature covers the names and extensions set above.
    if (!X509_sign(cert, ca->keys_->key.get(), EVP_sha256())) fail("signing the authority");

    ca->caPem_ = toPem(cert);
    ca->caPath_ = ca->folder_ + "/ca.pem";
    writeFile(ca->caPath_, ca->caPem_);
    char hashed[16];
    // The name under which OpenSSL looks up an authority in a certificate directory: a subject
    // hash of 1a2b3c gives 001a2b3c.0.
    std::snprintf(hashed, sizeof hashed, "%08lx.0", X509_subject_name_hash(cert));
    ca->hashedName_ = hashed;
    return ca;
}

TestCertificateAuthority::~TestCertificateAuthority() {
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
}

Certificate TestCertificateAuthority::issue(const std::vector<std::string>& hostNames) {
    std::vector<std::string> names =
        hostNames.empty() ? std::vector<std::string>{"localhost"} : hostNames;
    KeyPtr key = newKey();
    // Also names the files, so certificates of one authority do not overwrite each other.
    int serial = serial_++;
    CertPtr cert = newCertificate(key.get(), names.front(), serial);
    X509_set_issuer_name(cert.get(), X509_get_subject_name(keys_->cert.get()));

    std::string altNames;
    for (const auto& n : names) altNames += "DNS:" + n + ",";
    // For names a and b the list is DNS:a,DNS:b and then the loopback address, so clients that
    // connect by address also match.
    altNames += "IP:127.0.0.1";
    addExtension(cert.get(), keys_->cert.get(), NID_basic_constraints, "critical,CA:FALSE");
    addExtension(cert.get(), keys_->cert.get(), NID_key_usage,
                 "critical,digitalSignature,keyEncipherment");
    addExtension(cert.get(), keys_->cert.get(), NID_ext_key_usage, "serverAuth");
    addExtension(cert.get(), keys_->cert.get(), NID_subject_alt_name, altNames);
    // Copies the authority's subject key identifier, which create therefore has to add.
    addExtension(cert.get(), keys_->cert.get(), NID_authority_key_identifier, "keyid");
    if (!X509_sign(cert.get(), keys_->key.get(), EVP_sha256())) fail("signing a certificate");

    Certificate out;
    out.certPem = toPem(cert.get());
    out.keyPem = toPem(key.get());
    std::string base = folder_ + "/leaf" + std::to_string(serial);
    out.certPath = base + ".pem";
    out.keyPath = base + ".key";
    writeFile(out.certPath, out.certPem);
    writeFile(out.keyPath, out.keyPem);
    return out;
}

void TestCertificateAuthority::exportToEnvironment() const {
    // Replaces an earlier value. The path is good only while this authority lives.
    setenv("CORVANA_CA_FILE", caPath_.c_str(), 1);
}

}  // namespace peers
