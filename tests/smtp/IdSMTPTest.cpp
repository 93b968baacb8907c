// The SMTP dialogue against a scripted peer on loopback: each test reads as the transcript it checks.
#include "smtp/IdSMTP.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/Socket.h"
#include "smtp/MessageFixtures.h"
#include "mail/IdAttachment.h"
#include "support/FailingHandler.h"
#include "support/LoopbackListeners.h"
#include "support/ScratchDir.h"
#include "support/ScriptedPeer.h"
#include "support/SmtpTranscript.h"
#include "smtp/IdSMTPException.h"
#include "transport/IdException.h"

namespace {

using smtptest::NewMessage;
using testsupport::SmtpPlainLogin;
using testsupport::SmtpTransaction;

// Offers both PLAIN and LOGIN, and the client then takes PLAIN. A test that logs in after this
// greeting needs the PLAIN lines in its script.
const char* const Greeting = R"(
    S: 220 test.server ready
    C: EHLO client.test
    S: 250-test.server
    S: 250-AUTH PLAIN LOGIN
    S: 250 SIZE 1000000
)";

// Hands the client over unconnected. Destroying it ends the connection without QUIT, so tests
// whose script ends in !eof let it go, or close it, before they call Finish.
std::unique_ptr<TIdSMTP> NewClient(const testsupport::ScriptedPeer& peer) {
    auto smtp = std::make_unique<TIdSMTP>();
    smtp->SetHost("127.0.0.1");
    smtp->SetPort(peer.Port());
    // Fixed here because the scripts expect "EHLO client.test"; left empty, the machine's own name
    // would be sent.
    smtp->HeloName = "client.test";
    return smtp;
}

// Only sets properties; the login itself is part of SendMail. It may therefore come after
// ConnectToHost, as it does in these tests.
void LogIn(TIdSMTP& smtp, const std::string& user = "user", const std::string& password = "secret") {
    smtp.SetAuthenticationType(TAuthenticationType::atLogin);
    smtp.Username = user;
    smtp.Password = password;
}

TEST(SmtpSession, DeliversTheSystemMessageWithPlainLoginAndClosesWithoutQuit) {
    testsupport::ScriptedPeer peer(std::string(Greeting) +
                                   SmtpTransaction("sender@example.org", {"engineer@example.org"},
                                                   SmtpPlainLogin("AHVzZXIAc2VjcmV0")) +
                                   "S: 250 queued\n!eof\n");
    auto message = NewMessage({"Hello", ".dot"});
    {
        auto smtp = NewClient(peer);
        smtp->ConnectToHost(4500);
        ASSERT_TRUE(smtp->IsConnected());
        EXPECT_EQ(smtp->SupportedAuthSchemes.Items(), (std::vector<std::string>{"PLAIN", "LOGIN"}));
        LogIn(*smtp);
        smtp->SendMail(*message);
        EXPECT_TRUE(smtp->LoginDone);
    }
    EXPECT_EQ(peer.Finish(), "");
    const auto lines = peer.ClientLines();
    const auto data = std::find(lines.begin(), lines.end(), "DATA");
    ASSERT_NE(data, lines.end());
    // Everything after DATA is message text up to the lone dot. The dot is the last line of all
    // because the client's destruction sends no QUIT.
    const std::vector<std::string> text(data + 1, lines.end());
    EXPECT_EQ(text.back(), ".");
    // The first empty line parts the headers from the body.
    const auto blank = std::find(text.begin(), text.end(), "");
    ASSERT_NE(blank, text.end());
    // The body line ".dot" travels as "..dot", so that the server cannot take it for the end of
    // the text.
    EXPECT_EQ(std::vector<std::string>(blank + 1, text.end()), (std::vector<std::string>{"Hello", "..dot", "."}));
    // No MailAgent was set, so no header may name one; rfind with position 0 tests for a line that
    // starts with the text.
    EXPECT_EQ(std::count_if(text.begin(), blank, [](const std::string& l) { return l.rfind("X-Mailer", 0) == 0; }), 0);
}

// ---- A fault at every step of the dialogue -------------------------------------------------------

struct Step {
    const char* name;
    std::string client;  // the line the client sends ("" for the greeting, "!until ." for the text)
    std::string reply;   // the answer that lets the dialogue go on
    // True for the steps that ConnectToHost performs. It decides whether the script expects a QUIT
    // after the fault and in which call the error must arise.
    bool duringConnect;
};

// The whole dialogue of one message with login and two recipients.
const std::vector<Step>& Dialogue() {
    // The order is the order on the wire, since Transcript plays the steps from the first up to
    // the faulty one. Only LOGIN is offered here, so the login takes three exchanges and each of
    // them can fail by itself.
    static const std::vector<Step> steps{
        {"Greeting", "", "S: 220 ready", true},
        {"Ehlo", "C: EHLO client.test", "S: 250-test.server\nS: 250 AUTH LOGIN", true},
        {"Rset", "C: RSET", "S: 250 ok", false},
        {"AuthLogin", "C: AUTH LOGIN", "S: 334 VXNlcm5hbWU6", false},
        {"User", "C: dXNlcg==", "S: 334 UGFzc3dvcmQ6", false},
        {"Password", "C: c2VjcmV0", "S: 235 ok", false},
        {"MailFrom", "C: MAIL FROM:<sender@example.org>", "S: 250 ok", false},
        {"FirstRcpt", "C: RCPT TO:<a@example.org>", "S: 250 ok", false},
        {"SecondRcpt", "C: RCPT TO:<b@example.org>", "S: 251 will forward", false},
        {"Data", "C: DATA", "S: 354 go", false},
        {"EndOfData", "!until .", "S: 250 queued", false},
    };
    return steps;
}

// The three exception types the test tells apart: a reply error, a connection closed by the peer,
// and a read time-out.
enum class Kind { Reply, Closed, Timeout };

struct Fault {
    const char* name;
    std::string script;  // what the peer does in place of the answer
    Kind kind;
    int code;             // for Kind::Reply
    std::string message;  // the exception's message
    bool isReply;         // an answer of some code, which a step that allows any code accepts
};

const std::vector<Fault>& Faults() {
    // The garbage case shows how a reply line is cut: the first four characters stand where the
    // code and its separator belong, so "hello there" leaves "o there" with code 0. The stall of
    // 1200 ms has to outlast the client's read time-out of 400 ms.
    static const std::vector<Fault> faults{
        {"Refused5xx", "S: 554 5.7.1 no way", Kind::Reply, 554, "5.7.1 no way\r\n", true},
        {"Later4xx", "S: 451 try later", Kind::Reply, 451, "try later\r\n", true},
        {"MultiLine5xx", "S: 550-first\nS: 550 second", Kind::Reply, 550, "first\r\nsecond\r\n", true},
        {"Garbage", "S: hello there", Kind::Reply, 0, "o there\r\n", true},
        {"Close", "!close", Kind::Closed, 0, "Connection Closed Gracefully.", false},
        {"CloseInMidLine", "!partial 25", Kind::Closed, 0, "Connection Closed Gracefully.", false},
        {"Stall", "!stall 1200", Kind::Timeout, 0, "Read Timeout", false},
    };
    return faults;
}

// Builds the good dialogue up to step faultAt and puts the fault in place of that step's answer. A
// stall at step 1 gives "S: 220 ready", "C: EHLO client.test", "!stall 1200", "C: QUIT", "!eof".
std::string Transcript(std::size_t faultAt, const Fault& fault) {
    const auto& steps = Dialogue();
    std::string script;
    for (std::size_t i = 0; i <= faultAt; ++i) {
        if (!steps[i].client.empty()) script += steps[i].client + "\n";
        script += (i == faultAt ? fault.script : steps[i].reply) + "\n";
    }
    // A refused introduction ends with QUIT on a socket that is still open; a failed transaction
    // leaves the socket to the client's destruction, which says nothing.
    if (steps[faultAt].duringConnect && fault.kind != Kind::Closed) script += "C: QUIT\n";
    // After a close of its own the peer has no client end left to wait for.
    if (fault.kind != Kind::Closed) script += "!eof\n";
    return script;
}

// EHLO and RSET take any answer (their fallbacks have tests of their own), so only the faults of
// the transport apply to them.
std::vector<std::tuple<std::size_t, std::size_t>> FaultCases() {
    std::vector<std::tuple<std::size_t, std::size_t>> cases;
    for (std::size_t step = 0; step < Dialogue().size(); ++step) {
        const std::string name = Dialogue()[step].name;
        // Of 11 steps with 7 faults each, 77 pairs, the 4 reply faults drop out at 2 steps, which
        // leaves 69 cases. The steps are matched by name, so renaming "Ehlo" or "Rset" in the
        // table means changing it here.
        for (std::size_t fault = 0; fault < Faults().size(); ++fault)
            if (!(Faults()[fault].isReply && (name == "Ehlo" || name == "Rset"))) cases.emplace_back(step, fault);
    }
    return cases;
}

// The parameter is a pair of indices, first into Dialogue() and then into Faults().
class DialogueFault : public testing::TestWithParam<std::tuple<std::size_t, std::size_t>> {};

TEST_P(DialogueFault, EndsTheCallWithTheErrorAndSendsNothingMore) {
    const auto [stepIndex, faultIndex] = GetParam();
    const Step& step = Dialogue()[stepIndex];
    const Fault& fault = Faults()[faultIndex];
    testsupport::ScriptedPeer peer(Transcript(stepIndex, fault));
    auto message = NewMessage({"hi"});
    message->Recipients.SetAddressesText("a@example.org, b@example.org");
    bool failedInConnect = false;
    std::optional<std::string> error;
    int code = -1;
    // Stays at Reply unless one of the other handlers changes it. A call that raises nothing is
    // caught by the check of error further down.
    Kind kind = Kind::Reply;
    {
        auto smtp = NewClient(peer);
        smtp->ReadTimeout = 400;
        try {
            // Set before the call and taken back only when it returns, so an exception out of
            // ConnectToHost leaves it true while one out of SendMail finds it false.
            failedInConnect = true;
            smtp->ConnectToHost(0);
            failedInConnect = false;
            LogIn(*smtp);
            smtp->SendMail(*message);
        } catch (const EIdProtocolReplyError& e) {
            error = e.Message();
            code = e.ReplyCode();
        } catch (const EIdConnClosedGracefully& e) {
            error = e.Message();
            kind = Kind::Closed;
        } catch (const EIdReadTimeout& e) {
            error = e.Message();
            kind = Kind::Timeout;
        }
        // Only a failed connect must leave the client disconnected; after a failed SendMail this
        // test asks nothing about the connection.
        if (failedInConnect) {
            EXPECT_FALSE(smtp->IsConnected());
        }
    }
    // Must end the test when there is no error, because the next line dereferences the optional.
    ASSERT_TRUE(error.has_value()) << "no error";
    EXPECT_EQ(*error, fault.message);
    EXPECT_EQ(kind, fault.kind);
    if (fault.kind == Kind::Reply) {
        EXPECT_EQ(code, fault.code);
    }
    EXPECT_EQ(failedInConnect, step.duringConnect);
    EXPECT_EQ(peer.Finish(), "");
}

INSTANTIATE_TEST_SUITE_P(EveryStep, DialogueFault,
                         testing::ValuesIn(FaultCases()),
                         [](const auto& info) {
                             // Joins both names, for example "Rset_Stall". The pair is unique as
                             // long as the names within each table are.
                             return std::string(Dialogue()[std::get<0>(info.param)].name) + "_" +
                                    Faults()[std::get<1>(info.param)].name;
                         });

// ---- Introduction ----------------------------------------------------------------------------------

TEST(SmtpSession, FallsBackToHeloAndLogsInNeverAfterIt) {
    testsupport::ScriptedPeer peer(R"(
        S: 220 ready
        C: EHLO client.test
        S: 502 command not implemented
        C: HELO client.test
        S: 250 hello
    )" + SmtpTransaction() + "S: 250 queued\n!eof\n");
    auto message = NewMessage({"hi"});
    {
        auto smtp = NewClient(peer);
        smtp->ConnectToHost(0);
        // The HELO reply offers no schemes, so SendMail goes ahead without a login although one is
        // configured, and LoginDone stays false.
        EXPECT_TRUE(smtp->SupportedAuthSchemes.Empty());
        LogIn(*smtp);
        smtp->SendMail(*message);
        EXPECT_FALSE(smtp->LoginDone);
    }
    EXPECT_EQ(peer.Finish(), "");
}

TEST(SmtpSession, PassesAFailedConnectOnUnchanged) {
    testsupport::RefusingPort refusing;
    TIdSMTP smtp;
    smtp.SetHost("127.0.0.1");
    smtp.SetPort(refusing.Port());
    try {
        smtp.ConnectToHost(4500);
        FAIL() << "connected";
    } catch (const EIdConnectException& e) {
        // 10061 is the Winsock number for a refused connection; the text is compared whole, so
        // nothing may be added to it on the way up.
        EXPECT_EQ(e.Message(), "Socket Error # 10061\r\nConnection refused.");
    }
    EXPECT_FALSE(smtp.IsConnected());
}

TEST(SmtpSession, ARefusedHeloClosesWithQuitAndRaisesTheReply) {
    testsupport::ScriptedPeer peer(R"(
        S: 220 ready
        C: EHLO client.test
        S: 500 what
        C: HELO client.test
        S: 501 bad name
        C: QUIT
        !eof
    )");
    auto smtp = NewClient(peer);
    try {
        smtp->ConnectToHost(0);
        FAIL() << "no error";
    } catch (const EIdProtocolReplyError& e) {
        // Both introductions are refused, EHLO with 500 and HELO with 501; the error raised is
        // that of the last one.
        EXPECT_EQ(e.ReplyCode(), 501);
        EXPECT_EQ(e.Message(), "bad name\r\n");
    }
    EXPECT_FALSE(smtp->IsConnected());
    EXPECT_EQ(peer.Finish(), "");
}

TEST(SmtpSession, WithoutEhloIntroducesWithHelo) {
    testsupport::ScriptedPeer peer(R"(
        S: 220 ready
        C: HELO client.test
        S: 250 hello
        C: QUIT
        !eof
    )");
    auto smtp = NewClient(peer);
    smtp->SetUseEhlo(false);
    smtp->ConnectToHost(0);
    // The script expects QUIT here because the close is asked for; leaving it to the destructor
    // would send none.
    smtp->CloseConnection();
    EXPECT_EQ(peer.Finish(), "");
}

TEST(SmtpSession, NamesItselfByTheHostNameWhenNoNameIsSet) {
    // Asked at run time, since the name differs from machine to machine and the script must hold
    // the same one the client will send.
    const platform::Result<std::string> hostName = platform::LocalHostName();
    ASSERT_TRUE(hostName);
    const std::string name = hostName.Value();
    ASSERT_FALSE(name.empty());
    testsupport::ScriptedPeer peer("S: 220 ready\nC: EHLO " + name + "\nS: 250 ok\n!eof\n");
    {
        auto smtp = NewClient(peer);
        // Takes back the name that NewClient set, which is what makes the client use the host
        // name.
        smtp->HeloName.clear();
        smtp->ConnectToHost(0);
    }
    EXPECT_EQ(peer.Finish(), "");
}

// How the client logs in, after the EHLO reply lines: the login lines sent and answered, or the
// client's own refusal before anything of the transaction.
struct SchemeCase {
    const char* name;
    std::vector<std::string> ehlo;  // reply lines
    // The schemes the client must report, in the order offered, in upper case and without repeats.
    std::vector<std::string> schemes;
    std::string login;    // transcript lines between RSET and MAIL FROM
    // When true, login must be empty, since the script then holds nothing after the EHLO reply.
    bool refused = false;  // EIdSMTPNoLoginMechanism before RSET
    friend void PrintTo(const SchemeCase& c, std::ostream* os) { *os << c.name; }
};

// The challenges are a bare "x", so these cases also show that the client answers by position and
// not by what the challenge says.
const std::string LoginLines = "C: AUTH LOGIN\nS: 334 x\nC: dXNlcg==\nS: 334 x\nC: c2VjcmV0\nS: 235 ok\n";
// The token is Base64 for a zero byte, "user", a zero byte and "secret".
const std::string PlainLines = SmtpPlainLogin("AHVzZXIAc2VjcmV0");

class AuthSchemes : public testing::TestWithParam<SchemeCase> {};

TEST_P(AuthSchemes, AreCollectedFromTheEhloReplyAndDecideTheLogin) {
    const SchemeCase& c = GetParam();
    std::string script = "S: 220 ready\nC: EHLO client.test\n";
    for (const auto& line : c.ehlo) script += "S: " + line + "\n";
    // The 550 at MAIL FROM ends the call right after the part under test, so no message text needs
    // scripting. A refused case gets none of this: the client has to give up before RSET.
    if (!c.refused) script += "C: RSET\nS: 250 ok\n" + c.login + "C: MAIL FROM:<sender@example.org>\nS: 550 stop here\n";
    script += "!eof\n";
    testsupport::ScriptedPeer peer(script);
    auto message = NewMessage({"hi"});
    {
        auto smtp = NewClient(peer);
        smtp->ConnectToHost(0);
        EXPECT_EQ(smtp->SupportedAuthSchemes.Items(), c.schemes);
        LogIn(*smtp);
        if (c.refused) {
            try {
                smtp->SendMail(*message);
                FAIL() << "no refusal";
            } catch (const EIdSMTPNoLoginMechanism& e) {
                // The exception lists the offered schemes with a space between them, in the
                // server's order.
                EXPECT_EQ(e.Offered(), "CRAM-MD5 XOAUTH2");
            }
        } else {
            // This is the 550 from the script. A login line that differs from the expected ones is
            // left for Finish to report.
            EXPECT_THROW(smtp->SendMail(*message), EIdProtocolReplyError);
        }
    }
    EXPECT_EQ(peer.Finish(), "");
}

// PLAIN wins over LOGIN whichever comes first. "auth login cram-md5" followed by "AUTH=LOGIN"
// gives LOGIN and CRAM-MD5, while "AUTHX LOGIN" adds nothing because the keyword must match whole.
// With no AUTH line the mail goes on without a login, whereas an offer of unusable schemes alone
// is refused.
INSTANTIATE_TEST_SUITE_P(
    Offers, AuthSchemes,
    testing::Values(SchemeCase{"PlainAndLogin", {"250-welcome", "250-AUTH PLAIN LOGIN", "250 SIZE"}, {"PLAIN", "LOGIN"}, PlainLines},
                    SchemeCase{"LoginBeforePlain", {"250-welcome", "250 AUTH LOGIN PLAIN"}, {"LOGIN", "PLAIN"}, PlainLines},
                    SchemeCase{"EqualsForm", {"250-welcome", "250 AUTH=LOGIN"}, {"LOGIN"}, LoginLines},
                    SchemeCase{"LowerCaseAndRepeats",
                               {"250-welcome", "250-auth login cram-md5", "250 AUTH=LOGIN"},
                               {"LOGIN", "CRAM-MD5"},
                               LoginLines},
                    SchemeCase{"PlainOnly", {"250-welcome", "250-AUTH PLAIN", "250 AUTHX LOGIN"}, {"PLAIN"}, PlainLines},
                    SchemeCase{"NeitherOfOurs", {"250-welcome", "250 AUTH CRAM-MD5 XOAUTH2"}, {"CRAM-MD5", "XOAUTH2"}, "", true},
                    SchemeCase{"NoAuthAtAll", {"250 welcome"}, {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SmtpSession, APlainLoginCarriesTheNameAndPasswordAsGivenAndARefusalIsTheServersReply) {
    // "Секрет-42" for "пользователь", in UTF-8 as the caller hands them over.
    testsupport::ScriptedPeer peer(std::string(Greeting) + R"(
        C: RSET
        S: 250 ok
        C: AUTH PLAIN ANC/0L7Qu9GM0LfQvtCy0LDRgtC10LvRjADQodC10LrRgNC10YItNDI=
        S: 535 5.7.8 Authentication credentials invalid
        !eof
    )");
    auto message = NewMessage({"hi"});
    {
        auto smtp = NewClient(peer);
        smtp->ConnectToHost(0);
        // Hex escapes fix the bytes whatever encoding the source is read in. The '-' after \x82
        // also ends that escape; a hex digit there would be read as part of it.
        LogIn(*smtp, "\xD0\xBF\xD0\xBE\xD0\xBB\xD1\x8C\xD0\xB7\xD0\xBE\xD0\xB2\xD0\xB0\xD1\x82\xD0\xB5\xD0\xBB\xD1\x8C",
              "\xD0\xA1\xD0\xB5\xD0\xBA\xD1\x80\xD0\xB5\xD1\x82-42");
        try {
            smtp->SendMail(*message);
            FAIL() << "no error";
        } catch (const EIdProtocolReplyError& e) {
            EXPECT_EQ(e.ReplyCode(), 535);
        }
        EXPECT_FALSE(smtp->LoginDone);
    }
    EXPECT_EQ(peer.Finish(), "");
}

// ---- The transaction -------------------------------------------------------------------------------

TEST(SmtpSession, SendsRecipientsCopiesAndBlindCopiesInOrderAndASecondMailWithoutLogin) {
    const std::vector<std::string> everyone{"a@example.org", "b@example.org", "c@example.org", "a@example.org"};
    std::string withLogin = SmtpTransaction("sender@example.org", everyone, SmtpPlainLogin("AAA="));
    // 12 is the length of "S: 250 reset". If SmtpTransaction words that line differently, find
    // returns npos and replace throws.
    withLogin.replace(withLogin.find("S: 250 reset"), 12, "S: 500 unknown");  // RSET takes any answer
    testsupport::ScriptedPeer peer(std::string(Greeting) + withLogin + "S: 250 queued\n" +
                                   SmtpTransaction("sender@example.org", everyone) + "S: 250 queued\nC: QUIT\n!eof\n");
    auto message = NewMessage({"hi"});
    message->Recipients.SetAddressesText("a@example.org, Bee <b@example.org>");
    message->CCList.SetAddressesText("c@example.org");
    message->BccList.SetAddressesText("a@example.org");
    auto smtp = NewClient(peer);
    smtp->ConnectToHost(0);
    LogIn(*smtp, "", "");
    smtp->MailAgent = "Agent 1.0";
    // This call logs in. The second one below does not, for the login holds as long as the
    // connection does, and its part of the script has no AUTH line.
    smtp->SendMail(*message);
    EXPECT_EQ(message->ExtraHeaders.ValueOf("X-Mailer"), "Agent 1.0");
    // The first call left the X-Mailer header in the message itself, so the second call has to
    // remove it, not merely refrain from adding one.
    smtp->MailAgent.clear();
    smtp->SendMail(*message);
    EXPECT_EQ(message->ExtraHeaders.FindName("X-Mailer"), -1);
    smtp->CloseConnection();
    // Closing clears the mark, since a login belongs to one connection.
    EXPECT_FALSE(smtp->LoginDone);
    EXPECT_EQ(peer.Finish(), "");

    // The agent's header went out with the first message only.
    const std::string all = peer.Received();
    // Looks for a second header from just behind the first; both mails are in the one received
    // text.
    const auto first = all.find("X-Mailer: Agent 1.0\r\n");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(all.find("X-Mailer", first + 1), std::string::npos);
}

TEST(SmtpSession, ALineBreakInTheMailAgentAddsNoHeaderFieldOfItsOwn) {
    testsupport::ScriptedPeer peer(std::string(Greeting) + SmtpTransaction() + "S: 250 queued\n!eof\n");
    auto message = NewMessage({"hi"});
    {
        auto smtp = NewClient(peer);
        smtp->ConnectToHost(0);
        smtp->MailAgent = "Agent\r\nBcc: evil@example.org\n.";
        smtp->SendMail(*message);
    }
    EXPECT_EQ(peer.Finish(), "");
    const std::string all = peer.Received();
    // Each break in the value becomes CRLF and a space, which makes the rest a continuation of
    // X-Mailer. The space also keeps the "." from standing alone on a line, where it would end the
    // message text.
    EXPECT_NE(all.find("\r\nX-Mailer: Agent\r\n Bcc: evil@example.org\r\n .\r\n"), std::string::npos)
        << testsupport::ScriptedPeer::Printable(all);
    // A field of its own would start right after a line end.
    EXPECT_EQ(all.find("\r\nBcc:"), std::string::npos);
}

TEST(SmtpSession, APeerGoneInTheMiddleOfTheTextEndsTheCallWithTheSocketError) {
    // Covers both an orderly end of the connection and a reset.
    for (const char* gone : {"!close", "!reset"}) {
        SCOPED_TRACE(gone);
        testsupport::ScriptedPeer peer(std::string(Greeting) + testsupport::SmtpTransactionToData() +
                                       "!until This is a multi-part message in MIME format\n" + gone + "\n");
        support::ScratchDir dir;
        auto message = NewMessage({"text"});
        // 8 << 20 is 8388608 bytes. The attachment has to be larger than what the socket buffers
        // take, or the client could hand over the whole text before it notices that the peer is
        // gone.
        TIdAttachment::Create(message->Parts, dir.Write("big.usr", std::string(8 << 20, 'b')));
        auto smtp = NewClient(peer);
        smtp->ConnectToHost(0);
        try {
            smtp->SendMail(*message);
            FAIL() << "the whole message went to a closed peer";
        } catch (const EIdSocketError& e) {
            // Winsock's numbers for an aborted connection, a reset one and a socket already shut
            // down; which of them a write meets depends on timing.
            EXPECT_TRUE(e.ErrorCode() == 10053 || e.ErrorCode() == 10054 || e.ErrorCode() == 10058) << e.Message();
        } catch (const EIdConnClosedGracefully&) {
        }
        // The write work that SendMail began must be ended on the way out of the exception too, or
        // the nesting count would stay above 0.
        EXPECT_EQ(smtp->WorkNesting(TWorkMode::wmWrite), 0);
        EXPECT_EQ(peer.Finish(), "");
    }
}

TEST(SmtpSession, CloseConnectionWritesQuitWithoutWaitingAndNothingAfterThePeerClosed) {
    {
        testsupport::ScriptedPeer peer("S: 220 ready\nC: EHLO client.test\nS: 250 ok\nC: QUIT\n!eof\n");
        auto smtp = NewClient(peer);
        smtp->ConnectToHost(0);
        smtp->CloseConnection();  // no reply to QUIT comes: it must not wait for one
        EXPECT_FALSE(smtp->IsConnected());
        EXPECT_EQ(peer.Finish(), "");
    }
    {
        testsupport::ScriptedPeer peer("S: 220 ready\nC: EHLO client.test\nS: 250 ok\nC: VRFY x\n!close\n");
        auto smtp = NewClient(peer);
        smtp->ConnectToHost(0);
        // The peer's close is noticed while waiting for this reply. The client then knows the
        // connection is gone, and the CloseConnection below must not try a QUIT on it.
        EXPECT_THROW(smtp->VerifyAddress("x"), EIdConnClosedGracefully);
        EXPECT_NO_THROW(smtp->CloseConnection());
        EXPECT_FALSE(smtp->IsConnected());
        EXPECT_EQ(peer.Finish(), "");
    }
}

TEST(SmtpSession, AQuitThatCannotBeWrittenStillDisconnectsAndHidesNoEarlierError) {
    {
        // The greeting's refusal is the error, not the reset that the QUIT after it runs into.
        testsupport::FailingHandler socket;
        socket.Receives = {{"554 5.7.1 no way\r\n"}};
        // Fails sends from the very first one, which here is the QUIT after the refused greeting,
        // since EHLO is never reached.
        socket.FailSendsFrom = 0;
        socket.SendError = 10054;
        TIdSMTP smtp;
        // The handler is passed by address, so it is declared before the client and outlives it.
        smtp.SetIOHandler(&socket);
        smtp.HeloName = "client.test";
        try {
            smtp.ConnectToHost(0);
            FAIL() << "connected";
        } catch (const EIdProtocolReplyError& e) {
            EXPECT_EQ(e.ReplyCode(), 554);
            EXPECT_EQ(e.Message(), "5.7.1 no way\r\n");
        }
        EXPECT_FALSE(smtp.IsConnected());
    }
    {
        // The peer has already reset it: every reply is at hand, and every send after them fails.
        testsupport::FailingHandler socket;
        // One entry for the greeting and one for the answer to EHLO; the connect needs no more.
        socket.Receives = {{"220 ready\r\n"}, {"250 ok\r\n"}};
        socket.SendError = 10054;
        TIdSMTP smtp;
        smtp.SetIOHandler(&socket);
        smtp.HeloName = "client.test";
        smtp.ConnectToHost(0);
        // Set by hand because no login took place; otherwise the check that closing clears it
        // would prove nothing.
        smtp.LoginDone = true;
        int disconnects = 0;
        smtp.OnDisconnected = [&](TIdBaseComponent*) { ++disconnects; };
        // Switched on only now, because the connect above still had to send its EHLO.
        socket.FailSendsFrom = 0;
        EXPECT_NO_THROW(smtp.CloseConnection());
        EXPECT_FALSE(smtp.IsConnected());
        EXPECT_FALSE(smtp.LoginDone);
        EXPECT_GE(disconnects, 1);
    }
}

TEST(SmtpSession, ExpandsAndVerifiesNames) {
    testsupport::ScriptedPeer peer(R"(
        S: 220 ready
        C: EHLO client.test
        S: 250 ok
        C: EXPN staff
        S: 250-A <a@example.org>
        S: 250 B <b@example.org>
        C: VRFY bob
        S: 251 Bob <bob@example.org>
        C: VRFY nobody
        S: 550 no such user
        !eof
    )");
    {
        auto smtp = NewClient(peer);
        smtp->ConnectToHost(0);
        smtp->ExpandList("staff");
        EXPECT_EQ(smtp->LastReply().Text().Items(), (std::vector<std::string>{"A <a@example.org>", "B <b@example.org>"}));
        // A 251 counts as success just as a 250 does, while the 550 for the next name raises.
        EXPECT_EQ(smtp->VerifyAddress("bob"), "Bob <bob@example.org>");
        EXPECT_THROW(smtp->VerifyAddress("nobody"), EIdProtocolReplyError);
    }
    EXPECT_EQ(peer.Finish(), "");
}

// ---- Values that would break a command line --------------------------------------------------------

struct InjectionCase {
    const char* name;
    std::string from, to, cc, bcc;
};
void PrintTo(const InjectionCase& c, std::ostream* os) { *os << c.name; }

class CommandInjection : public testing::TestWithParam<InjectionCase> {};

// The script ends after the EHLO reply, so even an RSET sent before the refusal would fail the
// case. All four address fields have to be checked before the first command.
TEST_P(CommandInjection, IsRefusedBeforeAnyCommandOfTheTransaction) {
    testsupport::ScriptedPeer peer(std::string(Greeting) + "!eof\n");
    auto message = NewMessage({"hi"});
    message->From.Address = GetParam().from;
    // Drops the fixture's recipient, so that the case's own is the only one.
    message->Recipients.Clear();
    message->Recipients.Add().Address = GetParam().to;
    // An empty value leaves the list empty and does not add a blank address.
    if (!GetParam().cc.empty()) message->CCList.Add().Address = GetParam().cc;
    if (!GetParam().bcc.empty()) message->BccList.Add().Address = GetParam().bcc;
    {
        auto smtp = NewClient(peer);
        smtp->ConnectToHost(0);
        try {
            smtp->SendMail(*message);
            FAIL() << "not refused";
        } catch (const EIdException& e) {
            EXPECT_NE(e.Message().find("refused"), std::string::npos) << e.Message();
            EXPECT_NE(e.Message().find("address"), std::string::npos) << e.Message();
        }
        // The refusal happens on the client's side alone, so the connection stays open.
        EXPECT_TRUE(smtp->IsConnected());
    }
    EXPECT_EQ(peer.Finish(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Values, CommandInjection,
    testing::Values(InjectionCase{"SenderWithCrLf", "a@x.org>\r\nRCPT TO:<evil@x.org", "b@x.org", "", ""},
                    InjectionCase{"RecipientWithLf", "a@x.org", "b@x.org>\nDATA", "", ""},
                    InjectionCase{"CopyWithCr", "a@x.org", "b@x.org", "c@x.org\rQUIT", ""},
                    InjectionCase{"BlindCopyWithNul", "a@x.org", "b@x.org", "", std::string("d@x.org\0x", 9)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SmtpSession, RefusesABrokenNameBeforeConnecting) {
    testsupport::ScriptedPeerLimits limits;
    // Bounds how long the peer waits for a connection that should not come, and so how long this
    // test takes.
    limits.AcceptMs = 300;
    testsupport::ScriptedPeer peer("", limits);
    auto smtp = NewClient(peer);
    smtp->HeloName = "client\r\nMAIL FROM:<x@y>";
    EXPECT_THROW(smtp->ConnectToHost(0), EIdException);
    EXPECT_FALSE(smtp->IsConnected());
    peer.Finish();  // a connect made anyway is accepted by now
    // An error alone would not do: the name has to be checked before the connect, and the count
    // shows that it was.
    EXPECT_EQ(peer.Connections(), 0);
}

TEST(SmtpSession, RefusesBrokenNamesForExpandAndVerify) {
    testsupport::ScriptedPeer peer("S: 220 ready\nC: EHLO client.test\nS: 250 ok\n!eof\n");
    {
        auto smtp = NewClient(peer);
        smtp->ConnectToHost(0);
        // The script holds nothing after the EHLO reply, so neither the command nor the RSET
        // smuggled in behind it may reach the peer.
        EXPECT_THROW(smtp->ExpandList("staff\r\nRSET"), EIdException);
        EXPECT_THROW(smtp->VerifyAddress("bob\nRSET"), EIdException);
    }
    EXPECT_EQ(peer.Finish(), "");
}

// ---- Properties ------------------------------------------------------------------------------------

TEST(SmtpSession, CouplesLoginAndEhloAndStartsWithItsDefaults) {
    TIdSMTP smtp;
    EXPECT_EQ(smtp.Port(), 25);
    EXPECT_EQ(smtp.AuthenticationType(), TAuthenticationType::atNone);
    EXPECT_TRUE(smtp.UseEhlo());
    EXPECT_TRUE(smtp.HeloName.empty() && smtp.Username.empty() && smtp.Password.empty() && smtp.MailAgent.empty());
    // EHLO is on by default, so it is switched off first to make visible that choosing a login
    // switches it on again.
    smtp.SetUseEhlo(false);
    smtp.SetAuthenticationType(TAuthenticationType::atLogin);
    EXPECT_TRUE(smtp.UseEhlo());
    smtp.SetUseEhlo(false);
    // The coupling works the other way as well: the schemes come from the EHLO reply, so giving up
    // EHLO also gives up the login.
    EXPECT_EQ(smtp.AuthenticationType(), TAuthenticationType::atNone);
    EXPECT_FALSE(smtp.IsConnected());
}

}  // namespace
