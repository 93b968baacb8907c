#pragma once
// The real SMTP server of the tests (tools/smtp_test_server.py over Debian's aiosmtpd) on
// 127.0.0.1 (or ::1) with a port of its own choosing; it ends with this object. A Linux test starts it as
// a child; a Windows test under Wine asks the Linux-side fixture (tools/linux_side_fixture.py).
#include <memory>
#include <string>
#include <vector>

namespace support {

struct SmtpTestServerOptions {
    std::string User;          // non-empty: AUTH LOGIN is offered and this user accepted
    std::string Password;
    bool AuthRequired = false; // mail is refused before a login
    bool IPv6 = false;         // listens on ::1 instead
};

struct SmtpTestServerTls {
    // "starttls": STARTTLS offered, and neither a login nor mail before it; "implicit": TLS from the
    // first byte; empty: no TLS.
    std::string Mode;
    std::string Cert;  // the server's certificate and key files
    std::string Key;
    std::string Version;  // "1.1": that outdated version only; empty: what the server's TLS offers
    bool AskClientCertificate = false;  // asks for one in the handshake, and goes on without
};

class SmtpTestServer {
public:
    // Received messages go to folder as 0001.eml, 0001.env, ... Raises std::runtime_error when
    // the server does not come up.
    explicit SmtpTestServer(const std::string& folder, const SmtpTestServerOptions& options = {},
                            const SmtpTestServerTls& tls = {});
    ~SmtpTestServer();
    SmtpTestServer(const SmtpTestServer&) = delete;
    SmtpTestServer& operator=(const SmtpTestServer&) = delete;

    int Port() const noexcept { return port_; }
    // The server's process id; -1 where it runs on the other side.
    int Pid() const noexcept;
    // The paths of the received messages (.eml), in the order of arrival.
    std::vector<std::string> Messages() const;
    // The envelope file of a message: "mail-from X", "rcpt-to Y" lines and "login NAME".
    static std::string EnvelopeOf(const std::string& messagePath);

private:
    struct Runner;  // what keeps the server running, per system

    std::string folder_;
    std::unique_ptr<Runner> runner_;
    int port_ = 0;
};

}  // namespace support
