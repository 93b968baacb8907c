/*
 * Makes the test certificates in a folder with tools/make_test_certs.sh and reads them back: the
 * authority's PEM from its file, a fingerprint by running openssl anew on each call. A nonzero
 * exit code of either program becomes an exception.
 */
#include "support/TestCertificates.h"

#include <stdexcept>

#include "support/ChildProcess.h"
#include "support/ScratchDir.h"

namespace support {
namespace {

// Reads everything before Wait, so that openssl cannot hang on a full pipe, and drops the line
// ends after the text.
std::string OpensslOutput(const std::vector<std::string>& argv) {
    ChildProcess openssl(argv);
    std::string out = openssl.ReadAll();
    if (openssl.Wait() != 0) throw std::runtime_error("openssl failed: " + argv[1]);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

}  // namespace

TestCertificates::TestCertificates(const std::string& folder) : folder_(folder) {
    ChildProcess maker({"/bin/sh", std::string(DELVORIN_SOURCE_DIR) + "/tools/make_test_certs.sh", folder});
    if (maker.Wait() != 0) throw std::runtime_error("tools/make_test_certs.sh failed");
}

std::string TestCertificates::AuthorityPem() const { return ReadFileBytes(Pem("ca")); }

std::string TestCertificates::Fingerprint(const std::string& name) const {
    const std::string out =
        OpensslOutput({"/usr/bin/openssl", "x509", "-noout", "-fingerprint", "-sha256", "-in", Pem(name)});
    // The digest follows a label and an equals sign: "sha256 Fingerprint=AB:CD" gives "AB:CD".
    const std::size_t equals = out.find('=');
    if (equals == std::string::npos) throw std::runtime_error("no fingerprint in: " + out);
    return out.substr(equals + 1);
}

}  // namespace support
