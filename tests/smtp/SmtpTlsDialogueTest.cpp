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
#include "smtp/IdSMTPException.h"
#include "support/ScriptedPeer.h"
#include "support/SeenAsRemote.h"
#include "support/SmtpTranscript.h"
#include "transport/IdException.h"
#include "transport/IdTLSException.h"

namespace {

// Ends in an open dialogue: a case appends its own lines after the EHLO reply. AUTH LOGIN is
// offered beside STARTTLS, so a client that gave up on TLS would still find a login to try, and
// the script would catch it.
const char* const GreetingWithStartTls = R"(
    S: 220 test.server ready
    C: EHLO client.test
    S: 250-test.server
    S: 250-STARTTLS
    S: 250 AUTH LOGIN
)";

// Differs from the greeting above only in the missing STARTTLS line, so a different outcome comes
// from that offer alone.
const char* const GreetingWithoutStartTls = R"(
    S: 220 test.server ready
    C: EHLO client.test
    S: 250-test.server
    S: 250 AUTH LOGIN
)";

// The peer must exist first, because its port goes into the client. HeloName has to match the "C:
// EHLO client.test" line of the scripts.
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
    // Only the stall case uses a short value, 400, well under the peer's 2000 ms stall. The others
    // use 5000, which is above the test's three-second limit, so a case that ended merely by
    // running out the read timeout would fail.
    int ReadTimeoutMs;
    // Checks the error that left ConnectToHost.
    std::function<void(const std::exception&)> Check;
};
// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.Name; }

// Accepts E and classes derived from it. On another type it throws, which leaves the running Check
// and the test body, so the failure shows the text of the error that really came. The reference
// points into the caught exception and is valid only while that is being handled.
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

// Each case runs one connection attempt that must throw. The case checks the error, then the
// shared expectations check the client's state, and the script shows whether the client sent
// anything beyond what it should.
TEST_P(StartTlsFault, EndsTheAttemptWithoutAPlainFallBack) {
    const FaultCase& c = GetParam();
    testsupport::ScriptedPeer peer(c.Transcript);
    auto smtp = NewClient(peer, c.Security);
    smtp->ReadTimeout = c.ReadTimeoutMs;
    const auto start = std::chrono::steady_clock::now();
    try {
        smtp->ConnectToHost(4500);
        // Not fatal, so the state and script checks below still run after an unexpected
        // connection.
        ADD_FAILURE() << "connected";
    } catch (const std::exception& error) {
        c.Check(error);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_FALSE(smtp->IsConnected());
    EXPECT_FALSE(smtp->TLSActive());
    // The client goes before the script is judged, since most scripts end with !eof and so wait
    // for the client's side to close.
    smtp.reset();
    EXPECT_EQ(peer.Finish(), "");
}

// The last argument turns Name into the test's suffix, so names must be unique and hold only
// letters and digits. Auto appears beside StartTLS because, once the server has offered STARTTLS,
// a failure must end the attempt under Auto too.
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
                      // The code is split off into ReplyCode, while the rest of the reply keeps
                      // its line end: "454 4.7.0 TLS..." gives 454 and "4.7.0 TLS...\r\n".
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
                      // Called only for its type check; the returned reference is not needed.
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

// The two encoded client answers belong to the credentials set in LogIn, so change both together.
const std::string LoginLines = "C: AUTH LOGIN\nS: 334 VXNlcm5hbWU6\nC: dXNlcg==\nS: 334 UGFzc3dvcmQ6\nC: c2VjcmV0\nS: 235 welcome\n";

// Only sets fields, so it may come before or after ConnectToHost, but it must come before
// SendMail.
void LogIn(TIdSMTP& smtp) {
    smtp.SetAuthenticationType(TAuthenticationType::atLogin);
    smtp.Username = "user";
    smtp.Password = "secret";
}

// A server on this machine without STARTTLS sees from Auto, byte for byte, what it saw before TLS
// existed: the password never leaves the machine.
TEST(StartTls, AutoWithoutTheOfferOnLoopbackSpeaksTheSamePlainDialogue) {
    const std::string transcript = std::string(GreetingWithoutStartTls) +
                                   testsupport::SmtpTransaction("sender@example.org", {"engineer@example.org"}, LoginLines) +
                                   "S: 250 queued\n!eof\n";
    std::vector<std::string> received;
    // Each pass gets a fresh peer with the same script. None runs first and serves as the
    // reference for Auto.
    for (const TIdSMTPSecurity security : {TIdSMTPSecurity::None, TIdSMTPSecurity::Auto}) {
        testsupport::ScriptedPeer peer(transcript);
        {
            auto smtp = NewClient(peer, security);
            smtp->ConnectToHost(4500);
            LogIn(*smtp);
            // The fixture's fixed clock and date keep the time of the run out of the message,
            // which the byte comparison below depends on.
            auto message = smtptest::NewMessage({"Hello"});
            smtp->SendMail(*message);
            EXPECT_FALSE(smtp->TLSActive());
        }
        EXPECT_EQ(peer.Finish(), "");
        received.push_back(peer.Received());
    }
    EXPECT_EQ(received[0], received[1]);
}

// A server elsewhere (or a network that strips the offer) gets no password in the clear under Auto.
struct PlainTextCase {
    const char* Name;
    TIdSMTPSecurity Security;
    // Must end with a "250 " line and a newline, because the reply before it is left open by
    // "250-".
    std::string Ehlo;        // the reply lines after the first
    std::string Transaction;  // what follows the greeting; empty: the refusal, nothing sent
    friend void PrintTo(const PlainTextCase& c, std::ostream* os) { *os << c.Name; }
};

class PlainTextLogin : public testing::TestWithParam<PlainTextCase> {};

TEST_P(PlainTextLogin, IsRefusedUnderAutoOnlyAwayFromThisMachine) {
    const PlainTextCase& c = GetParam();
    // With an empty Transaction the script goes from the EHLO reply straight to !eof, so even a
    // QUIT would be a deviation.
    testsupport::ScriptedPeer peer("S: 220 test.server ready\nC: EHLO client.test\nS: 250-test.server\n" + c.Ehlo +
                                   (c.Transaction.empty() ? "!eof\n" : c.Transaction + "S: 250 queued\n!eof\n"));
    // Makes the loopback peer count as another machine; over plain loopback Auto would log in, as
    // the test above shows. Declared outside the block so that it outlives the client using it.
    testsupport::SeenAsRemote handler;
    {
        auto smtp = NewClient(peer, c.Security);
        smtp->SetIOHandler(&handler);
        LogIn(*smtp);
        smtp->ConnectToHost(4500);
        auto message = smtptest::NewMessage({"Hello"});
        // The connection itself must succeed in all cases; the refusal is expected only from
        // SendMail, when the login is due.
        if (c.Transaction.empty()) {
            try {
                smtp->SendMail(*message);
                ADD_FAILURE() << "the login went";
            } catch (const EIdSMTPLoginUnencrypted& e) {
                EXPECT_EQ(e.Host(), "127.0.0.1");
            }
        } else {
            smtp->SendMail(*message);
        }
    }
    EXPECT_EQ(peer.Finish(), "");
}

// The first two cases differ in the AUTH offer: with it Auto refuses, without it the message goes
// although credentials are set. The third shows that None still logs in to the same remote peer.
INSTANTIATE_TEST_SUITE_P(
    Table, PlainTextLogin,
    testing::Values(PlainTextCase{"AutoRefuses", TIdSMTPSecurity::Auto, "S: 250 AUTH PLAIN LOGIN\n", ""},
                    PlainTextCase{"AutoWithoutAuthSendsWithoutLogin", TIdSMTPSecurity::Auto, "S: 250 SIZE 1000\n",
                                  testsupport::SmtpTransaction()},
                    PlainTextCase{"NoneLogsIn", TIdSMTPSecurity::None, "S: 250 AUTH LOGIN\n",
                                  testsupport::SmtpTransaction("sender@example.org", {"engineer@example.org"}, LoginLines)}),
    [](const testing::TestParamInfo<PlainTextCase>& info) { return std::string(info.param.Name); });

// Implicit TLS opens with the client's hello, before any greeting, and names the server.
TEST(ImplicitTls, BeginsWithTheClientHelloCarryingTheServerName) {
    testsupport::ScriptedPeer peer(R"(
        !expect \x16\x03
        !stall 200
        !close
    )");
    auto smtp = NewClient(peer, TIdSMTPSecurity::ImplicitTLS);
    // Replaces the address set by NewClient, because the TLS server name extension carries host
    // names and not literal IP addresses.
    smtp->SetHost("localhost");
    EXPECT_THROW(smtp->ConnectToHost(4500), EIdTLSError);
    EXPECT_EQ(peer.Finish(), "");
    // The hello is sent before encryption starts, so the name can be found in the raw bytes the
    // peer received.
    EXPECT_NE(peer.Received().find("localhost"), std::string::npos) << "no server name in the hello";
}

}  // namespace
