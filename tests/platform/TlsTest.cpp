#include "platform/Tls.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <map>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>

#include "base/DateTime.h"
#include "support/LoopbackListeners.h"
#include "support/ScratchDir.h"
#include "support/ScriptedPeer.h"
#include "support/SmtpTestServer.h"
#include "support/TestCertificates.h"
#include "support/TlsTestPeer.h"
#include "support/Wine.h"

namespace platform {

void PrintTo(TlsFault fault, std::ostream* out) { *out << "TlsFault " << static_cast<int>(fault); }
void PrintTo(CertificateFault fault, std::ostream* out) { *out << "CertificateFault " << static_cast<int>(fault); }

}  // namespace platform

namespace {

using Clock = std::chrono::steady_clock;

// A socket connected to a port of 127.0.0.1, closed with the object.
class Connection {
public:
    explicit Connection(int port) {
        const platform::Result<platform::SocketId> opened = platform::SocketOpenTcp();
        if (opened) socket_ = opened.Value();
        if (!opened || !platform::SocketConnect(socket_, "127.0.0.1", port))
            throw std::runtime_error("cannot connect to port " + std::to_string(port));
    }
    ~Connection() { static_cast<void>(platform::SocketClose(socket_)); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    platform::SocketId Socket() const noexcept { return socket_; }

private:
    testsupport::SocketLibrary library_;
    platform::SocketId socket_ = platform::NoSocket;
};

// What the session gives until the peer's closing notice or the first wait that passes its limit.
std::string ReadUntilEnd(platform::TlsSession& session, int limitMs) {
    std::string text;
    char buffer[256];
    while (session.WaitReadable(limitMs)) {
        const std::size_t n = session.Receive(buffer, sizeof buffer);
        if (n == 0) break;
        text.append(buffer, n);
    }
    return text;
}

// One line, CR LF included.
std::string ReadLine(platform::TlsSession& session, int limitMs) {
    std::string line;
    char byte;
    while (line.size() < 1000 && (line.size() < 2 || line.substr(line.size() - 2) != "\r\n")) {
        if (!session.WaitReadable(limitMs) || session.Receive(&byte, 1) == 0) break;
        line += byte;
    }
    return line;
}

// Servers that misbehave, each in one way, against the TLS session of either build. The limits are
// long; what must end at once ends long before them.
class MisbehavingServer : public testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new support::ScratchDir();
        certs_ = new support::TestCertificates(dir_->File("certs"));
    }
    static void TearDownTestSuite() {
        delete certs_;
        delete dir_;
    }
    static platform::TlsClientSettings Settings() {
        platform::TlsClientSettings settings;
        settings.HostName = "localhost";
        settings.Anchors.Pem = certs_->AuthorityPem();
        return settings;
    }
    static std::unique_ptr<support::TlsTestPeer> Peer(const std::string& scenario, const std::string& cert = "good") {
        return std::make_unique<support::TlsTestPeer>(scenario, certs_->Pem(cert), certs_->Key(cert));
    }

    static constexpr int LongMs = 20000;
    static inline support::ScratchDir* dir_ = nullptr;
    static inline support::TestCertificates* certs_ = nullptr;
};

TEST_F(MisbehavingServer, ItsClosingNoticeEndsTheReadAtOnce) {
    const auto peer = Peer("closenotify");
    const Connection connection(peer->Port());
    const auto session = platform::StartTlsClient(connection.Socket(), Settings(), LongMs);
    const auto start = Clock::now();
    EXPECT_EQ(ReadUntilEnd(*session, LongMs), "25");
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(session->Receive(nullptr, 0), 0u);
}

// An SMTP server that greets in plain text where TLS was expected: refused on its first bytes.
TEST_F(MisbehavingServer, APlainServerOnTheTlsPortIsRefusedAtOnce) {
    const auto peer = std::make_unique<support::TlsTestPeer>("plain");
    const Connection connection(peer->Port());
    const auto start = Clock::now();
    try {
        platform::StartTlsClient(connection.Socket(), Settings(), LongMs);
        ADD_FAILURE() << "a session";
    } catch (const platform::TlsError& error) {
        EXPECT_EQ(error.Fault(), platform::TlsFault::PlainText) << error.Message();
        EXPECT_NE(error.Message().find("220 plain.example ESMTP ready"), std::string::npos) << error.Message();
    }
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
}

// The server asks for a new handshake in the middle of a TLS 1.2 session; the session goes on
// both ways after it. Wine's SChannel cannot answer (it makes no client hello without a record of
// the server's, and the server waits for the hello): there the session ends at once, saying why.
TEST_F(MisbehavingServer, ARenegotiationKeepsTheSessionGoing) {
    const auto peer = Peer("renegotiate");
    const Connection connection(peer->Port());
    const auto session = platform::StartTlsClient(connection.Socket(), Settings(), LongMs);
    EXPECT_EQ(session->Version(), "TLSv1.2");
    EXPECT_EQ(ReadLine(*session, LongMs), "220 ready\r\n");
    const std::string ehlo = "EHLO client.test\r\n";
    session->Send(ehlo.data(), ehlo.size(), LongMs);
    if (support::RunningUnderWine()) {
        const auto start = Clock::now();
        try {
            ReadLine(*session, LongMs);
            ADD_FAILURE() << "renegotiated under Wine";
        } catch (const platform::TlsError& error) {
            EXPECT_EQ(error.Fault(), platform::TlsFault::Protocol);
            EXPECT_NE(error.Message().find("renegotiation"), std::string::npos) << error.Message();
        }
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
        return;
    }
    EXPECT_EQ(ReadLine(*session, LongMs), "250 renegotiated\r\n");
    const std::string quit = "QUIT\r\n";
    session->Send(quit.data(), quit.size(), LongMs);
    EXPECT_EQ(ReadLine(*session, LongMs), "221 both ways after the renegotiation\r\n");
    session->Close();
}

// However long the reads may wait, a handshake has a limit of its own: a server that stalls in it,
// or trickles, holds the client no longer.
TEST_F(MisbehavingServer, TheHandshakeEndsWithinItsOwnLimit) {
    EXPECT_EQ(platform::TlsClientSettings{}.HandshakeLimitMs, 60000);
    for (const char* stall : {"!stall 4000", "!trickle 100 4000 \\x16\\x03\\x03\\x40\\x00"}) {
        for (const int readLimitMs : {0, 600000}) {
            SCOPED_TRACE(std::string(stall) + ", read limit " + std::to_string(readLimitMs));
            testsupport::ScriptedPeer peer(std::string("!expect \\x16\\x03\n") + stall + "\n!close\n");
            const Connection connection(peer.Port());
            platform::TlsClientSettings settings = Settings();
            settings.HandshakeLimitMs = 500;
            const auto start = Clock::now();
            try {
                platform::StartTlsClient(connection.Socket(), settings, readLimitMs);
                ADD_FAILURE() << "a session";
            } catch (const platform::TlsError& error) {
                EXPECT_EQ(error.Fault(), platform::TlsFault::TimedOut) << error.Message();
            }
            EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2500));
        }
    }
}

// Keys and digests too weak to stand for the server, however trusted their signer, in every build
// alike: the program draws the line, not the system's TLS.
struct StrengthCase {
    const char* Cert;
    platform::CertificateFault Fault;
    const char* Weakness;
    int Bits;
};

void PrintTo(const StrengthCase& c, std::ostream* out) { *out << c.Cert; }

class CertificateStrength : public MisbehavingServer, public testing::WithParamInterface<StrengthCase> {};

TEST_P(CertificateStrength, IsTheProgramsOwnCheck) {
    const StrengthCase& c = GetParam();
    const auto peer = Peer("handshake", c.Cert);
    const Connection connection(peer->Port());
    try {
        const auto session = platform::StartTlsClient(connection.Socket(), Settings(), LongMs);
        ADD_FAILURE() << "accepted";
    } catch (const platform::TlsError& error) {
        ASSERT_EQ(error.Fault(), platform::TlsFault::Certificate) << error.Message();
        EXPECT_EQ(error.Certificate().Fault, c.Fault) << error.Message();
        EXPECT_EQ(error.Certificate().WeakAlgorithm, c.Weakness) << error.Message();
        EXPECT_EQ(error.Certificate().WeakKeyBits, c.Bits) << error.Message();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CertificateStrength,
    testing::Values(StrengthCase{"weakrsa", platform::CertificateFault::WeakKey, "RSA", 1024},
                    StrengthCase{"dsachain", platform::CertificateFault::WeakKey, "DSA", 1024},
                    StrengthCase{"sha1", platform::CertificateFault::WeakSignature, "SHA-1", 0},
                    StrengthCase{"md5", platform::CertificateFault::WeakSignature, "MD5", 0}),
    [](const testing::TestParamInfo<StrengthCase>& info) { return std::string(info.param.Cert); });

// What a refused certificate shows of itself, for the engineer to decide on it.
TEST_F(MisbehavingServer, ARefusedCertificateTellsWhatItIs) {
    const auto peer = Peer("handshake", "expired");
    const Connection connection(peer->Port());
    try {
        platform::StartTlsClient(connection.Socket(), Settings(), LongMs);
        ADD_FAILURE() << "accepted";
    } catch (const platform::TlsError& error) {
        const platform::CertificateReport& report = error.Certificate();
        EXPECT_EQ(report.Fault, platform::CertificateFault::Expired);
        EXPECT_EQ(report.Subject, "CN=localhost");
        EXPECT_EQ(report.Issuer, "CN=Delvorin Test Authority");
        EXPECT_EQ(report.NotBefore, base::EncodeDate(2020, 1, 1));
        EXPECT_EQ(report.NotAfter, base::EncodeDate(2020, 2, 1));
        EXPECT_EQ(platform::FingerprintText(report.Sha256), certs_->Fingerprint("expired"));
    }
}

// Which host names a server certificate stands for, against servers of the test authority that
// speak TLS from the first byte. Every build must draw the line at the same place.
struct NameCase {
    // Key into servers_, so it must be one of the names that SetUpTestSuite starts a server for.
    const char* Cert;
    // Goes into the client's settings and nowhere else: the test does not look it up or connect to
    // it.
    const char* Host;
    bool Accepted;
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.Cert << " for " << c.Host; }

class CertificateName : public testing::TestWithParam<NameCase> {
protected:
    // The order matters: the certificates are written into the scratch folder, and each server is
    // given the files of its certificate.
    static void SetUpTestSuite() {
        dir_ = new support::ScratchDir();
        certs_ = new support::TestCertificates(dir_->File("certs"));
        servers_ = new std::map<std::string, std::unique_ptr<support::SmtpTestServer>>();
        for (const char* name : {"good", "wildcard", "cnonly"}) {
            const support::SmtpTestServerTls tls{"implicit", certs_->Pem(name), certs_->Key(name), "", false};
            (*servers_)[name] =
                std::make_unique<support::SmtpTestServer>(dir_->File(name), support::SmtpTestServerOptions{}, tls);
        }
    }
    // Runs against the order of creation, so the servers are gone before the certificate files and
    // the folder they lie in.
    static void TearDownTestSuite() {
        delete servers_;
        delete certs_;
        delete dir_;
    }

    static inline support::ScratchDir* dir_ = nullptr;
    static inline support::TestCertificates* certs_ = nullptr;
    static inline std::map<std::string, std::unique_ptr<support::SmtpTestServer>>* servers_ = nullptr;
    testsupport::SocketLibrary library_;
};

TEST_P(CertificateName, IsCheckedAgainstTheHost) {
    const NameCase& c = GetParam();
    const platform::Result<platform::SocketId> opened = platform::SocketOpenTcp();
    ASSERT_TRUE(opened);
    const platform::SocketId socket = opened.Value();
    ASSERT_TRUE(platform::SocketConnect(socket, "127.0.0.1", servers_->at(c.Cert)->Port()));
    platform::TlsClientSettings settings;
    settings.HostName = c.Host;
    settings.Anchors.Pem = certs_->AuthorityPem();
    try {
        const auto session = platform::StartTlsClient(socket, settings, 10000);
        EXPECT_TRUE(c.Accepted) << "accepted";
        session->Close();
    } catch (const platform::TlsError& error) {
        EXPECT_FALSE(c.Accepted) << error.Message();
        EXPECT_EQ(error.Fault(), platform::TlsFault::Certificate) << error.Message();
        EXPECT_EQ(error.Certificate().Fault, platform::CertificateFault::WrongName) << error.Message();
    }
    static_cast<void>(platform::SocketClose(socket));
}

INSTANTIATE_TEST_SUITE_P(
    Table, CertificateName,
    testing::Values(NameCase{"good", "localhost", true}, NameCase{"good", "127.0.0.1", true},
                    NameCase{"good", "127.0.0.2", false}, NameCase{"wildcard", "mail.example.org", true},
                    NameCase{"wildcard", "MAIL.Example.ORG", true},
                    // A wildcard stands for exactly one whole label, and only a whole one.
                    NameCase{"wildcard", "example.org", false}, NameCase{"wildcard", "a.mail.example.org", false},
                    NameCase{"wildcard", "mailexample.org", false}, NameCase{"wildcard", "mx.example.net", false},
                    // With alternative names present the common name does not count; without, it does.
                    NameCase{"wildcard", "wildcard.example.com", false},
                    NameCase{"cnonly", "cn.example.org", true}, NameCase{"cnonly", "www.cn.example.org", false}),
    [](const testing::TestParamInfo<NameCase>& info) {
        std::string name = std::string(info.param.Cert) + "_";
        for (const char ch : std::string(info.param.Host))
            name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

}  // namespace
