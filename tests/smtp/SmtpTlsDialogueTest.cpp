// The SMTP dialogue around TLS against a scripted peer: what the client says before TLS, and how
// it ends when the server refuses, cheats or stalls. None of these may fall back to plain text.
#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "smtp/IdSMTP.h"
#include "smtp/MessageFixtures.h"
#include "support/ScriptedPeer.h"
#include "transport/IdException.h"
#include "transport/IdTLSException.h"

namespace {

const char* const GreetingWithStartTls = R"(
    S: 220 test.server ready
    C: EHLO client.test
    S: 250-test.server
    S: 250-STARTTLS
    S: 250 AUTH LOGIN
)";

const char* const GreetingWithoutStartTls = R"(
    S: 220 test.server ready
    C: EHLO client.test
    S: 250-test.server
    S: 250 AUTH LOGIN
)";

std::unique_ptr<TIdSMTP> NewClient(const testsupport::ScriptedPeer& peer, TIdSMTPSecurity security) {
    auto smtp = std::make_unique<TIdSMTP>();
    smtp->SetHost("127.0.0.1");
    smtp->SetPort(peer.Port());
    smtp->HeloName = "client.test";
    smtp->Security = security;
    smtp->ReadTimeout = 5000;
    return smtp;
}

struct FaultCase {
    const char* Name;
    TIdSMTPSecurity Security;
    std::string Transcript;
    int ReadTimeoutMs;
    // Checks the error that left ConnectToHost.
    std::function<void(const std::exception&)> Check;
};
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.Name; }

template <typename E>
const E& As(const std::exception& error) {
    const auto* typed = dynamic_cast<const E*>(&error);
    if (typed == nullptr) throw std::runtime_error(std::string("another error: ") + error.what());
    return *typed;
}

void Contains(const std::exception& error, const std::string& part) {
    EXPECT_NE(std::string(error.what()).find(part), std::string::npos) << error.what();
}

class StartTlsFault : public testing::TestWithParam<FaultCase> {};

TEST_P(StartTlsFault, EndsTheAttemptWithoutAPlainFallBack) {
    const FaultCase& c = GetParam();
    testsupport::ScriptedPeer peer(c.Transcript);
    auto smtp = NewClient(peer, c.Security);
    smtp->ReadTimeout = c.ReadTimeoutMs;
    const auto start = std::chrono::steady_clock::now();
    try {
        smtp->ConnectToHost(4500);
        ADD_FAILURE() << "connected";
    } catch (const std::exception& error) {
        c.Check(error);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_FALSE(smtp->IsConnected());
    EXPECT_FALSE(smtp->TLSActive());
    smtp.reset();
    EXPECT_EQ(peer.Finish(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, StartTlsFault,
    testing::Values(
        FaultCase{"Refused454", TIdSMTPSecurity::Auto, std::string(GreetingWithStartTls) + R"(
            C: STARTTLS
            S: 454 4.7.0 TLS not available now
            C: QUIT
            !eof
        )", 5000,
                  [](const std::exception& e) {
                      EXPECT_EQ(As<EIdTLSRefused>(e).ReplyCode(), 454);
                      EXPECT_EQ(As<EIdTLSRefused>(e).Host(), "127.0.0.1");
                      EXPECT_STREQ(e.what(), "4.7.0 TLS not available now\r\n");
                  }},
        // Bytes that came with the reply were written before TLS; taking them would let the network
        // speak for the server.
        FaultCase{"DataWithTheReply", TIdSMTPSecurity::Auto, std::string(GreetingWithStartTls) + R"(
            C: STARTTLS
            !send 220 go ahead\r\n250-injected\r\n250 AUTH LOGIN\r\n
            C: QUIT
            !eof
        )", 5000,
                  [](const std::exception& e) {
                      As<EIdTLSError>(e);
                      Contains(e, "sent more than its reply to STARTTLS");
                  }},
        FaultCase{"PlainTextAfterThe220", TIdSMTPSecurity::StartTLS, std::string(GreetingWithStartTls) + R"(
            C: STARTTLS
            S: 220 go ahead
            # the client's hello begins, and plain text comes back
            !expect \x16\x03
            !send 250 this is no TLS\r\n
            !close
        )", 5000,
                  [](const std::exception& e) {
                      As<EIdTLSHandshakeError>(e);
                      Contains(e, "TLS handshake with 127.0.0.1 failed");
                  }},
        FaultCase{"StallAfterThe220", TIdSMTPSecurity::Auto, std::string(GreetingWithStartTls) + R"(
            C: STARTTLS
            S: 220 go ahead
            !stall 2000
            !close
        )", 400, [](const std::exception& e) { EXPECT_STREQ(As<EIdReadTimeout>(e).what(), "Read Timeout"); }},
        FaultCase{"ServerClosesInTheHandshake", TIdSMTPSecurity::Auto, std::string(GreetingWithStartTls) + R"(
            C: STARTTLS
            S: 220 go ahead
            !expect \x16\x03
            !close
        )", 5000,
                  [](const std::exception& e) {
                      As<EIdTLSHandshakeError>(e);
                      Contains(e, "the server closed the connection");
                  }},
        // A network that strips the offer must not get the login.
        FaultCase{"RequiredButNotOffered", TIdSMTPSecurity::StartTLS, std::string(GreetingWithoutStartTls) + R"(
            C: QUIT
            !eof
        )", 5000,
                  [](const std::exception& e) {
                      As<EIdTLSNotOffered>(e);
                      Contains(e, "127.0.0.1 does not offer STARTTLS");
                  }},
        FaultCase{"RequiredAfterHelo", TIdSMTPSecurity::StartTLS, R"(
            S: 220 test.server ready
            C: EHLO client.test
            S: 502 no EHLO here
            C: HELO client.test
            S: 250 hello
            C: QUIT
            !eof
        )", 5000, [](const std::exception& e) { As<EIdTLSNotOffered>(e); }}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.Name); });

// What a server without STARTTLS sees from Auto is, byte for byte, what it saw before TLS existed.
TEST(StartTls, AutoWithoutTheOfferSpeaksTheSamePlainDialogue) {
    const std::string transcript = std::string(GreetingWithoutStartTls) + R"(
        C: RSET
        S: 250 reset
        C: AUTH LOGIN
        S: 334 VXNlcm5hbWU6
        C: dXNlcg==
        S: 334 UGFzc3dvcmQ6
        C: c2VjcmV0
        S: 235 welcome
        C: MAIL FROM:<sender@example.org>
        S: 250 ok
        C: RCPT TO:<engineer@example.org>
        S: 250 ok
        C: DATA
        S: 354 go ahead
        !until .
        S: 250 queued
        !eof
    )";
    std::vector<std::string> received;
    for (const TIdSMTPSecurity security : {TIdSMTPSecurity::None, TIdSMTPSecurity::Auto}) {
        testsupport::ScriptedPeer peer(transcript);
        {
            auto smtp = NewClient(peer, security);
            smtp->ConnectToHost(4500);
            smtp->SetAuthenticationType(TAuthenticationType::atLogin);
            smtp->Username = "user";
            smtp->Password = "secret";
            auto message = smtptest::NewMessage({"Hello"});
            smtp->SendMail(*message);
            EXPECT_FALSE(smtp->TLSActive());
        }
        EXPECT_EQ(peer.Finish(), "");
        received.push_back(peer.Received());
    }
    EXPECT_EQ(received[0], received[1]);
}

// Implicit TLS opens with the client's hello, before any greeting, and names the server.
TEST(ImplicitTls, BeginsWithTheClientHelloCarryingTheServerName) {
    testsupport::ScriptedPeer peer(R"(
        !expect \x16\x03
        !stall 200
        !close
    )");
    auto smtp = NewClient(peer, TIdSMTPSecurity::ImplicitTLS);
    smtp->SetHost("localhost");
    EXPECT_THROW(smtp->ConnectToHost(4500), EIdTLSError);
    EXPECT_EQ(peer.Finish(), "");
    EXPECT_NE(peer.Received().find("localhost"), std::string::npos) << "no server name in the hello";
}

}  // namespace
