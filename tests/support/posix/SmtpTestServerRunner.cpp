/*
 * Runs the Python test SMTP server as a child process for one test. The constructor turns the
 * options into command line arguments, starts the child and waits for the line that gives its
 * port; the runner then owns the child until the server object goes.
 */
#include <algorithm>
#include <stdexcept>

#include "support/ChildProcess.h"
#include "support/SmtpTestServer.h"

namespace support {

struct SmtpTestServer::Runner {
    ChildProcess Process;
};

SmtpTestServer::SmtpTestServer(const std::string& folder, const SmtpTestServerOptions& options,
                               const SmtpTestServerTls& tls)
    : folder_(folder) {
    std::vector<std::string> argv{DELVORIN_SYSTEM_PYTHON, std::string(DELVORIN_SOURCE_DIR) + "/tools/smtp_test_server.py",
                                  "--folder", folder};
    // The password and --auth-required go out only together with a non-empty user; without one
    // both are left out.
    if (!options.User.empty()) {
        argv.insert(argv.end(), {"--user", options.User, "--password", options.Password});
        if (options.AuthRequired) argv.push_back("--auth-required");
    }
    if (options.IPv6) argv.insert(argv.end(), {"--host", "::1"});
    if (!tls.Mode.empty()) argv.insert(argv.end(), {"--tls", tls.Mode, "--tls-cert", tls.Cert, "--tls-key", tls.Key});
    if (!tls.Version.empty()) argv.insert(argv.end(), {"--tls-version", tls.Version});
    if (tls.AskClientCertificate) argv.push_back("--tls-ask-client-cert");
    runner_.reset(new Runner{ChildProcess(argv)});
    // Python starts slowly on a loaded machine (parallel tests, sanitizers).
    const auto line = runner_->Process.ReadLine(std::chrono::seconds(30));
    // Digits only, so that an error text raises here instead of reaching std::stoi.
    if (!line || line->empty() || !std::all_of(line->begin(), line->end(), [](char c) { return c >= '0' && c <= '9'; }))
        throw std::runtime_error("the test SMTP server did not start");
    port_ = std::stoi(*line);
}

SmtpTestServer::~SmtpTestServer() = default;

int SmtpTestServer::Pid() const noexcept { return runner_->Process.Pid(); }

}  // namespace support
