#pragma once

#include <memory>
#include <string>
#include <vector>

namespace peers {

// A certificate with its private key, as PEM text and as files in the authority's folder.
struct Certificate {
    std::string certPem;
    std::string keyPem;
    std::string certPath;
    std::string keyPath;
};

// A certificate authority made at test time (EC P-256, in memory), which issues server
// certificates for "localhost" and for named test hosts. Its files live in a temporary
// folder that goes with the object.
class TestCertificateAuthority {
  public:
    // `name` becomes the authority's common name. Never null: a failure aborts the test run
    // with a message, since no TLS test can go on without certificates.
    static std::shared_ptr<TestCertificateAuthority> create(
        const std::string& name = "Corvana Test CA");
    ~TestCertificateAuthority();

    const std::string& caPem() const { return caPem_; }
    const std::string& caFile() const { return caPath_; }  // PEM file to trust
    const std::string& folder() const { return folder_; }
    // The name OpenSSL looks the authority up by in a hashed folder ("1a2b3c4d.0").
    const std::string& hashedName() const { return hashedName_; }

    // A leaf certificate for the given DNS names (the first is the common name); 127.0.0.1 is
    // always added as an IP name.
    Certificate issue(const std::vector<std::string>& hostNames = {"localhost"});

    // Sets CORVANA_CA_FILE to this authority's file, for code that reads the environment.
    void exportToEnvironment() const;

  private:
    TestCertificateAuthority() = default;
    struct Keys;
    std::shared_ptr<Keys> keys_;
    std::string caPem_;
    std::string caPath_;
    std::string hashedName_;
    std::string folder_;
    int serial_ = 1;
};

}  // namespace peers
