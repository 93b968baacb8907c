/*
 * Asks the Linux-side fixture to run the test SMTP server and takes its port from the first answer
 * line. The request's connection stays open in the runner for as long as the server object lives.
 */
#include <algorithm>
#include <stdexcept>

#include "support/SmtpTestServer.h"
#include "support/win32/LinuxSide.h"

namespace support {

struct SmtpTestServer::Runner {
    LinuxSideRequest Request;
};

SmtpTestServer::SmtpTestServer(const std::string& folder, const SmtpTestServerOptions& options,
                               const SmtpTestServerTls& tls)
    : folder_(folder) {
    std::vector<std::string> words{"serve", folder};
    if (!options.User.empty()) {
        words.insert(words.end(), {"user=" + options.User, "password=" + options.Password});
        if (options.AuthRequired) words.push_back("required");
    }
    if (options.IPv6) words.push_back("host=::1");
    if (!tls.Mode.empty()) words.insert(words.end(), {"tls=" + tls.Mode, "cert=" + tls.Cert, "key=" + tls.Key});
    if (!tls.Version.empty()) words.push_back("tlsversion=" + tls.Version);
    if (tls.AskClientCertificate) words.push_back("askcert");
    // The request cannot be copied or moved, so it is built in place as the runner's member.
    runner_.reset(new Runner{LinuxSideRequest(words)});
    const std::string line = runner_->Request.ReadLine(30000);
    if (line.empty() || !std::all_of(line.begin(), line.end(), [](char c) { return c >= '0' && c <= '9'; }))
        throw std::runtime_error("the test SMTP server did not start: " + line);
    port_ = std::stoi(line);
}

SmtpTestServer::~SmtpTestServer() = default;

// The server is no child of this process, so there is no process id to give.
int SmtpTestServer::Pid() const noexcept { return -1; }

}  // namespace support
