/*
 * Starts a Python mail server as a child process, learns its port from the first line the child
 * prints, and reads back what it stored. The constructor turns the options into command-line
 * arguments and returns only once the port is known. After that the folder is the link to the
 * child: message and envelope files are read from disk on each call.
 */
#include "support/SmtpTestServer.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "support/ScratchDir.h"

namespace support {

SmtpTestServer::SmtpTestServer(const std::string& folder, const SmtpTestServerOptions& options,
                               const SmtpTestServerTls& tls)
    : folder_(folder) {
    std::vector<std::string> argv{DELVORIN_SYSTEM_PYTHON, std::string(DELVORIN_SOURCE_DIR) + "/tools/smtp_test_server.py",
                                  "--folder", folder};
    // A password or AuthRequired without a user name has no effect.
    if (!options.User.empty()) {
        argv.insert(argv.end(), {"--user", options.User, "--password", options.Password});
        if (options.AuthRequired) argv.push_back("--auth-required");
    }
    if (!tls.Mode.empty()) argv.insert(argv.end(), {"--tls", tls.Mode, "--tls-cert", tls.Cert, "--tls-key", tls.Key});
    process_ = std::make_unique<ChildProcess>(argv);
    // Python starts slowly on a loaded machine (parallel tests, sanitizers).
    const auto line = process_->ReadLine(std::chrono::seconds(30));
    // Anything but digits counts as a failed start, which also keeps stoi from meeting text.
    if (!line || line->empty() || !std::all_of(line->begin(), line->end(), [](char c) { return c >= '0' && c <= '9'; }))
        throw std::runtime_error("the test SMTP server did not start");
    port_ = std::stoi(*line);
}

std::vector<std::string> SmtpTestServer::Messages() const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder_))
        if (entry.path().extension() == ".eml") found.push_back(entry.path().string());
    // directory_iterator promises no order; the zero-padded numbers sort as text, 0002.eml before
    // 0010.eml.
    std::sort(found.begin(), found.end());
    return found;
}

std::string SmtpTestServer::EnvelopeOf(const std::string& messagePath) {
    return ReadFileBytes(std::filesystem::path(messagePath).replace_extension(".env").string());
}

}  // namespace support
