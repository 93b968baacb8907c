#pragma once
// A certificate authority of the test run's own (tools/make_test_certs.sh) with its server
// certificates (see the list in that script), each NAME.pem with NAME.key.
#include <map>
#include <string>

namespace support {

class TestCertificates {
public:
    // Makes them in folder; raises std::runtime_error when the openssl command fails.
    explicit TestCertificates(const std::string& folder);

    std::string Pem(const std::string& name) const { return folder_ + "/" + name + ".pem"; }
    std::string Key(const std::string& name) const { return folder_ + "/" + name + ".key"; }
    // The authority's certificate as PEM text: the only trust anchor of a test.
    std::string AuthorityPem() const;
    // The SHA-256 fingerprint as the openssl command shows it ("AB:CD:...").
    std::string Fingerprint(const std::string& name) const;

private:
    std::string folder_;
    std::map<std::string, std::string> fingerprints_;  // by name, where they come with the certificates
};

}  // namespace support
