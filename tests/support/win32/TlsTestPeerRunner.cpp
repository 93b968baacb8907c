/*
 * Asks the Linux-side fixture for a TLS test peer running one scenario and keeps the connection
 * for as long as the peer object lives.
 */
#include <algorithm>
#include <stdexcept>

#include "support/TlsTestPeer.h"
#include "support/win32/LinuxSide.h"

namespace support {

struct TlsTestPeer::Runner {
    LinuxSideRequest Request;
};

TlsTestPeer::TlsTestPeer(const std::string& scenario, const std::string& cert, const std::string& key) {
    std::vector<std::string> words{"tlspeer", scenario};
    if (!cert.empty()) words.insert(words.end(), {"cert=" + cert, "key=" + key});
    runner_.reset(new Runner{LinuxSideRequest(words)});
    const std::string line = runner_->Request.ReadLine(30000);
    // Anything but digits is no port; the line goes into the exception, and is empty after 30
    // seconds without an answer.
    if (line.empty() || !std::all_of(line.begin(), line.end(), [](char c) { return c >= '0' && c <= '9'; }))
        throw std::runtime_error("the TLS test peer did not start: " + scenario + ": " + line);
    port_ = std::stoi(line);
}

TlsTestPeer::~TlsTestPeer() = default;

}  // namespace support
