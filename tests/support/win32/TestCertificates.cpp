/*
 * Has the Linux-side fixture make the test certificates and takes their fingerprints from the same
 * answer. Its first line is a result code, and the lines after it pair a name with a fingerprint.
 * They are kept in fingerprints_, so Fingerprint is a lookup without another request.
 */
#include "support/TestCertificates.h"

#include <stdexcept>

#include "support/ScratchDir.h"
#include "support/win32/LinuxSide.h"

namespace support {

// The openssl command runs on the Linux side, in the same folder through the prefix's drives.
TestCertificates::TestCertificates(const std::string& folder) : folder_(folder) {
    LinuxSideRequest request({"certs", folder});
    const std::string code = request.ReadLine(60000);
    // After a failure the rest of the answer goes into the exception text.
    if (code != "0") throw std::runtime_error("tools/make_test_certs.sh failed: " + code + request.ReadAll());
    // ReadLine reports the end of the answer, or 10 seconds of silence, as an empty line, which
    // ends the loop.
    for (std::string line = request.ReadLine(10000); !line.empty(); line = request.ReadLine(10000)) {
        const std::size_t blank = line.find(' ');
        // Splits at the first blank: "server AB:CD" stores AB:CD under server. A line without a
        // blank is passed over.
        if (blank != std::string::npos) fingerprints_[line.substr(0, blank)] = line.substr(blank + 1);
    }
}

std::string TestCertificates::AuthorityPem() const { return ReadFileBytes(Pem("ca")); }

std::string TestCertificates::Fingerprint(const std::string& name) const {
    const auto found = fingerprints_.find(name);
    if (found == fingerprints_.end()) throw std::runtime_error("no fingerprint of " + name);
    return found->second;
}

}  // namespace support
