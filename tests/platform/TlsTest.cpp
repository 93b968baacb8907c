#include "platform/Tls.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <memory>
#include <string>

#include "support/LoopbackListeners.h"
#include "support/ScratchDir.h"
#include "support/SmtpTestServer.h"
#include "support/TestCertificates.h"

namespace {

// Which host names a server certificate stands for, against servers of the test authority that
// speak TLS from the first byte. Every build must draw the line at the same place.
struct NameCase {
    const char* Cert;
    const char* Host;
    bool Accepted;
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.Cert << " for " << c.Host; }

class CertificateName : public testing::TestWithParam<NameCase> {
protected:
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
    const platform::SocketId socket = platform::SocketOpenTcp();
    ASSERT_NE(socket, platform::NoSocket);
    ASSERT_EQ(platform::SocketConnect(socket, "127.0.0.1", servers_->at(c.Cert)->Port()), 0);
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
    platform::SocketClose(socket);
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
