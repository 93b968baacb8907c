// The client against a hostile server on loopback: whatever the server sends (or does not), the
// call ends within the time-outs, with bounded memory and with an error that names what was hit.
// Faults that every client meets are here as well, so that they stay handled.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <functional>
#include <string>
#include <vector>

#include "mail/IdAttachment.h"
#include "smtp/IdSMTP.h"
#include "smtp/MessageFixtures.h"
#include "support/ScratchDir.h"
#include "support/LoopbackListeners.h"
#include "support/ScriptedPeer.h"

namespace {

// The expected messages of some cases spell this number out ("within 500 ms", "for 500 ms"), and
// the 1000 ms stall has to stay longer than it. Change them together.
constexpr int ReadTimeoutMs = 500;

// Ends with the client's EHLO, so that each case picks its own answer to it.
const std::string Greeting = R"(
    S: 220 hostile.test ready
    C: EHLO client.test
)";
// Offers no AUTH, so the scripts built on it have no login lines.
const std::string EhloOk = R"(
    S: 250-hostile.test
    S: 250 SIZE 1000000
)";

// The transaction after EHLO up to the end of data, with the server's words for each step.
std::string Transaction(const std::string& afterData = "S: 250 queued\n!eof\n") {
    // The script takes the message text up to the lone dot without checking it; afterData is what
    // follows, by default the acceptance and the client's end of the connection.
    return R"(
        C: RSET
        S: 250 reset
        C: MAIL FROM:<sender@example.org>
        S: 250 sender ok
        C: RCPT TO:<engineer@example.org>
        S: 250 recipient ok
        C: DATA
        S: 354 go ahead
        !until .
    )" + afterData;
}

// A hundred AUTH lines of 16 000 bytes, each word new, LOGIN among the last ones.
std::string LongAuthLines() {
    std::string lines = "S: 250-hostile.test\n";
    int word = 0;
    // The size is chosen to stay inside both reply limits: 100 lines of about 16 000 bytes are
    // some 1.6 million bytes, under 2097152, and 102 lines in all are under 1000. The client
    // therefore has to accept this reply and find LOGIN in it.
    for (int line = 0; line < 100; ++line) {
        std::string text = "250-AUTH";
        while (text.size() < 16000) text += " X" + std::to_string(word++);
        lines += "S: " + text + "\n";
    }
    return lines + "S: 250 AUTH LOGIN\n";
}

// A file written a mebibyte at a time, so that making it costs the test no memory.
std::string BigFile(const support::ScratchDir& dir, const std::string& name, int mebibytes) {
    const std::string path = dir.File(name);
    std::ofstream out(path, std::ios::binary);
    // 1 << 20 is 1048576 bytes; the one chunk is written again for each mebibyte.
    const std::string chunk(1 << 20, 'A');
    for (int i = 0; i < mebibytes; ++i) out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    return path;
}

// Lends a case's prepare step the objects of the running test. The references point to locals of
// the test body, so a prepare function must not keep them.
struct Client {
    TIdSMTP& smtp;
    TIdMessage& message;
    const support::ScratchDir& dir;
};

struct HostileCase {
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // and underscores.
    const char* name;
    std::string transcript;
    // Runs before the connect and outside the measured time.
    std::function<void(Client&)> prepare;
    std::string error;  // a part of the error's message; empty: the mail goes through
    int withinMs;  // the whole call, connect included
    // Compared with whole lines, leading spaces included; empty means no such check.
    std::string sentLine = {};  // a line the client must have sent
};

// The fixed content matters: "usage data" is dXNhZ2UgZGF0YQ== in Base64, the line one of the cases
// looks for among those sent.
void Attach(Client& s, const std::string& name) { TIdAttachment::Create(s.message.Parts, s.dir.Write(name, "usage data")); }

std::vector<HostileCase> Cases() {
    const auto none = [](Client&) {};
    return {
        // Faults that end well already.
        {"GarbageGreeting", "S: garbage instead of a greeting\nC: QUIT\n", none, "age instead of a greeting", 1000},
        {"CloseDuringEhlo", Greeting + "!close\n", none, "Connection Closed Gracefully.", 1000},
        {"TemporaryFailureAtMailFrom", Greeting + EhloOk + "C: RSET\nS: 250 ok\nC: MAIL FROM:<sender@example.org>\n"
                                                           "S: 421 try again later\n",
         none, "try again later", 1000},
        {"RejectionAtTheEndOfData", Greeting + EhloOk + Transaction("S: 554 rejected as spam\n"), none,
         "rejected as spam", 1000},
        {"OverLongLine", Greeting + "!send " + std::string(20000, 'x') + "\nC: QUIT\n", none, "Max line length exceeded.", 1000},
        {"SilenceAfterData", Greeting + EhloOk + "C: RSET\nS: 250 ok\nC: MAIL FROM:<sender@example.org>\nS: 250 ok\n"
                                                 "C: RCPT TO:<engineer@example.org>\nS: 250 ok\nC: DATA\n!stall 1000\n",
         none, "Read Timeout", 1500},
        // A server that would keep the client for ever or fill its memory.
        {"EndlessReply", Greeting + "!flood 5000 250-more\n", none, "Reply too long: more than 1000 lines", 2000},
        {"EndlessReplyOfLongLines", Greeting + "!flood 5000 250-" + std::string(16000, 'x') + "\n", none,
         "Reply too long: more than 2097152 bytes", 2000},
        {"EndlessReplyTrickled", Greeting + "!trickle 20 5000 250-more\nC: QUIT\n", none,
         "the reply did not end within 500 ms", ReadTimeoutMs + 500},
        {"HundredLongAuthLines", Greeting + LongAuthLines() + "C: RSET\nS: 250 ok\nC: AUTH LOGIN\nS: 334 VXNlcm5hbWU6\n"
                                                              "C: dXNlcg==\nS: 334 UGFzc3dvcmQ6\nC: c2VjcmV0\nS: 235 ok\n" +
                                     Transaction().substr(Transaction().find("C: MAIL")),
         [](Client& s) {
             // The script answers a LOGIN dialogue and expects these very values in Base64: "user"
             // is dXNlcg== and "secret" is c2VjcmV0. That dialogue stands between RSET and MAIL
             // FROM, which is why the case takes Transaction() only from its MAIL line on.
             s.smtp.SetAuthenticationType(TAuthenticationType::atLogin);
             s.smtp.Username = "user";
             s.smtp.Password = "secret";
         },
         "", 2000},
        {"StopsReadingInData", Greeting + EhloOk + "C: RSET\nS: 250 ok\nC: MAIL FROM:<sender@example.org>\nS: 250 ok\n"
                                                   "C: RCPT TO:<engineer@example.org>\nS: 250 ok\nC: DATA\nS: 354 go\n"
                                                   "!stall 6000\n!close\n",
         [](Client& s) { TIdAttachment::Create(s.message.Parts, BigFile(s.dir, "CONS0001.USR", 32)); },
         "Write Timeout: the peer took no data for 500 ms", 4500},
        // Values that would change what the server is told.
        {"SenderWithParameters", Greeting + EhloOk + "!eof\n",
         [](Client& s) { s.message.From.Address = "sender@example.org> SIZE=1 BODY=8BITMIME"; },
         "MAIL FROM address refused, it is not a plain address", 1000},
        {"RecipientWithParameters", Greeting + EhloOk + "!eof\n",
         [](Client& s) {
             // Without the Clear the fixture's own recipient would stay in the list beside the bad
             // one.
             s.message.Recipients.Clear();
             s.message.Recipients.Add().Address = "engineer@example.org> NOTIFY=NEVER";
         },
         "RCPT TO address refused, it is not a plain address", 1000},
        {"QuoteInTheAttachmentName", Greeting + EhloOk + Transaction(), [](Client& s) { Attach(s, "CONS\"; x=y.usr"); },
         "", 1000, "        name=\"CONS\\\"; x=y.usr\""},
        {"LineBreakInANameThatIsNeverWritten", Greeting + EhloOk + Transaction(),
         [](Client& s) {
             // With these two settings the mail goes through although the name holds a line feed;
             // the Base64 line of the content shows that the attachment was sent and not dropped.
             s.message.SetEncoding(TIdMessageEncoding::meUU);
             s.message.SetAttachmentEncoding("MIME");
             Attach(s, "CONS\n0001.usr");
         },
         "", 1000, "dXNhZ2UgZGF0YQ=="},
        {"LineBreakInTheBeginLineName", Greeting + EhloOk + "!eof\n",
         [](Client& s) {
             // Unlike the case above, the attachment encoding is left alone, so the name is needed
             // for the begin line and its CR has to be refused.
             s.message.SetEncoding(TIdMessageEncoding::meUU);
             Attach(s, "CONS\r0001.usr");
         },
         "Attachment file name refused for the begin line", 1000},
        {"LineBreakInThePartHeaderName", Greeting + EhloOk + "!eof\n", [](Client& s) { Attach(s, "CONS\n0001.usr"); },
         "Part header line refused", 1000},
        {"EmptyExtraLineInAPartHeader", Greeting + EhloOk + "!eof\n",
         [](Client& s) {
             Attach(s, "CONS0001.USR");
             // An empty line ends a header block in MIME, so sent as it is it would turn the rest
             // of the part's header into content.
             s.message.Parts[0].ExtraHeaders.Add("");
         },
         "Part header line refused", 1000},
        {"LineBreakInTheClientName", Greeting + EhloOk + "!eof\n",
         [](Client& s) { s.message.From.Name = "Client\r\nBcc: x@example.net"; }, "CR, LF or NUL", 1000},
    };
}

// GoogleTest picks this up by the argument's type and shows the name instead of the bytes of the
// struct.
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class HostileServer : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileServer, EndsWithinTheTimeOutsAndNamesWhatWasHit) {
    const HostileCase& c = GetParam();
    support::ScratchDir dir;
    testsupport::ScriptedPeer peer(c.transcript);
    auto message = smtptest::NewMessage({"hi"});
    std::string error;
    std::chrono::steady_clock::time_point start;
    {
        // The client lives in an inner block so that it is destroyed before peer.Finish(): scripts
        // that end in !eof wait for the connection to end.
        TIdSMTP smtp;
        smtp.SetHost("127.0.0.1");
        smtp.SetPort(peer.Port());
        smtp.HeloName = "client.test";
        smtp.ReadTimeout = ReadTimeoutMs;
        Client client{smtp, *message, dir};
        try {
            c.prepare(client);
        } catch (const std::runtime_error&) {
            GTEST_SKIP() << "this system keeps quotes and line ends out of file names, so no such "
                            "attachment can be on disk";
        }
        // Started after prepare, so that writing the 32 MiB file does not count against the limit.
        start = std::chrono::steady_clock::now();
        try {
            smtp.ConnectToHost(4500);
            smtp.SendMail(*message);
        } catch (const EIdException& e) {
            error = e.Message();
        }
    }
    // Read after the block, so the client's destruction is part of the time: a close that hangs
    // fails the case as well.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-36s %6lld ms, peak %ld KiB: %s\n", c.name, static_cast<long long>(ms), testsupport::PeakMemoryKiB(),
                testsupport::ScriptedPeer::Printable(error).c_str());
    // The empty expectation needs a branch of its own, since find("") succeeds in any text and
    // would let every error pass.
    if (c.error.empty()) {
        EXPECT_EQ(error, "");
    } else {
        EXPECT_NE(error.find(c.error), std::string::npos) << "error: " << testsupport::ScriptedPeer::Printable(error);
    }
    EXPECT_LT(ms, c.withinMs);
    // Finish goes first, so that the peer is done with its script before its record of lines is
    // read.
    EXPECT_EQ(peer.Finish(), "");
    if (!c.sentLine.empty()) {
        const auto lines = peer.ClientLines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.sentLine), lines.end()) << c.sentLine;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileServer, testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
