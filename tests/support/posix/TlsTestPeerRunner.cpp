/*
 * Runs the Python TLS test peer as a child process, one scenario per object, and takes the port
 * from the first line read from it.
 */
#include <algorithm>
#include <stdexcept>

#include "support/ChildProcess.h"
#include "support/TlsTestPeer.h"

namespace support {

struct TlsTestPeer::Runner {
    ChildProcess Process;
};

TlsTestPeer::TlsTestPeer(const std::string& scenario, const std::string& cert, const std::string& key) {
    std::vector<std::string> argv{DELVORIN_SYSTEM_PYTHON, std::string(DELVORIN_SOURCE_DIR) + "/tools/tls_peer.py",
                                  scenario};
    // An empty cert drops the key as well, whatever key holds.
    if (!cert.empty()) argv.insert(argv.end(), {"--cert", cert, "--key", key});
    runner_.reset(new Runner{ChildProcess(argv)});
    const auto line = runner_->Process.ReadLine(std::chrono::seconds(30));
    // No line within 30 seconds, an empty one and one with other characters all count as a failed
    // start.
    if (!line || line->empty() || !std::all_of(line->begin(), line->end(), [](char c) { return c >= '0' && c <= '9'; }))
        throw std::runtime_error("the TLS test peer did not start: " + scenario);
    port_ = std::stoi(*line);
}

TlsTestPeer::~TlsTestPeer() = default;

}  // namespace support
