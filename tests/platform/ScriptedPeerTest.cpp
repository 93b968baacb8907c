// The scripted peer is checked with a bare client on the platform's sockets, independent of the
// transport under test.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <string>

#include "platform/Socket.h"
#include "support/ScriptedPeer.h"

namespace {

using testsupport::ScriptedPeer;
using testsupport::ScriptedPeerLimits;

// A blocking client that owns one TCP connection to 127.0.0.1. Its reads report neither errors nor
// timeouts: they return what arrived, and the test compares that text.
class RawClient {
public:
    explicit RawClient(int port) {
        const platform::Result<platform::SocketId> opened = platform::SocketOpenTcp();
        if (opened) fd_ = opened.Value();
        if (!opened || !platform::SocketConnect(fd_, "127.0.0.1", port)) throw std::runtime_error("connect");
    }
    ~RawClient() { Close(); }
    void Close() {
        if (fd_ != platform::NoSocket) static_cast<void>(platform::SocketClose(fd_));
        // Makes a second call harmless, so the destructor may follow an explicit Close.
        fd_ = platform::NoSocket;
    }
    // The ASSERT macros return from this function only; the calling test runs on and is marked as
    // failed. A send that takes fewer bytes than given is a failure too, as there is no loop to
    // send the rest.
    void Send(const std::string& bytes) {
        const platform::Result<std::size_t> sent = platform::SocketSend(fd_, bytes.data(), bytes.size());
        ASSERT_TRUE(sent) << sent.Error().Code;
        ASSERT_EQ(sent.Value(), bytes.size());
    }
    // Everything until the peer closes or it stays quiet for IdleMs.
    std::string ReadToEnd() {
        std::string all;
        char buffer[4096];
        while (Readable()) {
            const platform::Result<std::size_t> n = platform::SocketReceive(fd_, buffer, sizeof buffer);
            // An error and a close by the peer (0 bytes) end the text alike.
            if (!n || n.Value() == 0) break;
            all.append(buffer, n.Value());
        }
        return all;
    }
    // Takes one byte at a time so that nothing behind the line feed is consumed: "250-first" and
    // "250 last" may arrive together, and the second must stay for the next call. A line cut short
    // by a close or by silence comes back without its line feed.
    std::string ReadLine() {
        std::string line;
        char c = 0;
        while (Readable()) {
            const platform::Result<std::size_t> n = platform::SocketReceive(fd_, &c, 1);
            if (!n || n.Value() != 1) break;
            line += c;
            if (c == '\n') break;
        }
        return line;
    }

private:
    bool Readable() const {
        // A failed wait counts as nothing to read, which ends the loops of both readers.
        const platform::Result<bool> readable = platform::SocketWaitReadable(fd_, IdleMs);
        return readable && readable.Value();
    }
    // Only a failing peer makes the client wait this long; a loaded machine may pause the peer for seconds.
    static constexpr int IdleMs = 10000;
    // Constructed before the constructor's body opens the socket and destroyed after the
    // destructor's Close, so it outlives the connection.
    testsupport::SocketLibrary library_;
    platform::SocketId fd_ = platform::NoSocket;
};

TEST(ScriptedPeer, ReplaysTheDialogueAndRecordsTheClient) {
    ScriptedPeer peer(R"(
        # a greeting, one command, a multi-line reply
        S: 220 ready
        C: EHLO host
        S: 250-first
        S: 250 last
        C: DATA
        S: 354 go
        !until .
        S: 250 queued
        !close
    )");
    RawClient client(peer.Port());
    EXPECT_EQ(client.ReadLine(), "220 ready\r\n");
    client.Send("EHLO host\r\n");
    EXPECT_EQ(client.ReadLine(), "250-first\r\n");
    EXPECT_EQ(client.ReadLine(), "250 last\r\n");
    // The text goes out together with DATA, before the 354 is read, so both replies are left for
    // ReadToEnd. The lone "." ends the !until step.
    client.Send("DATA\r\nline one\r\n..dot\r\n.\r\n");
    EXPECT_EQ(client.ReadToEnd(), "354 go\r\n250 queued\r\n");
    // An empty report means that the dialogue went as scripted.
    EXPECT_EQ(peer.Finish(), "");
    // Lines are recorded as sent, without their line ends: the doubled dot of "..dot" stays, and
    // the closing "." is listed too.
    EXPECT_EQ(peer.ClientLines(), (std::vector<std::string>{"EHLO host", "DATA", "line one", "..dot", "."}));
    EXPECT_EQ(peer.Received(), "EHLO host\r\nDATA\r\nline one\r\n..dot\r\n.\r\n");
}

TEST(ScriptedPeer, ReportsWhatWasExpectedAndWhatArrived) {
    ScriptedPeer peer("S: 220 ready\nC: EHLO host\nS: 250 ok\n");
    RawClient client(peer.Port());
    client.ReadLine();
    // Wrong in two ways, the verb and the bare line feed. The report has to show both, so it
    // writes line ends as visible escapes.
    client.Send("HELO host\n");
    EXPECT_EQ(client.ReadToEnd(), "") << "the peer hangs up at a mismatch instead of answering";
    const std::string report = peer.Finish();
    EXPECT_NE(report.find("line 2 (C: EHLO host)"), std::string::npos) << report;
    EXPECT_NE(report.find(R"(expected "EHLO host\r\n", got "HELO host\n")"), std::string::npos) << report;
}

TEST(ScriptedPeer, SendsFaultsAsWritten) {
    ScriptedPeer peer(R"(
        !send \x00\xFFgarbage\r\n
        !stall 300
        S: 421 closing
        !partial 25
    )");
    // Taken before the connect: the peer may accept and begin its stall before this thread runs on.
    const auto start = std::chrono::steady_clock::now();
    RawClient client(peer.Port());
    const std::string all = client.ReadToEnd();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // The length is given because the text starts with a NUL, at which a plain literal would end:
    // 11 bytes from !send, 13 for "421 closing" with the CR LF that S: adds, and 2 from !partial,
    // which adds none.
    EXPECT_EQ(all, std::string("\0\xFFgarbage\r\n421 closing\r\n25", 26));
    EXPECT_GE(elapsed, std::chrono::milliseconds(300));
    EXPECT_EQ(peer.Finish(), "");
}

struct QuietCase {
    const char* Name;
    const char* Transcript;
    bool ClientSends;
    const char* Report;  // a part of the peer's report; empty: no failure
};

// Without this, GoogleTest would print the bytes of the struct, pointers included, as the
// parameter's value.
void PrintTo(const QuietCase& c, std::ostream* os) { *os << c.Name; }

class ScriptedPeerEnd : public testing::TestWithParam<QuietCase> {};

TEST_P(ScriptedPeerEnd, EveryWaitIsBoundedAndExtraBytesAreReported) {
    const QuietCase& c = GetParam();
    // Short limits, so that the silent client's case ends soon; its expected report quotes the 300
    // ms.
    ScriptedPeer peer(c.Transcript, ScriptedPeerLimits{2000, 300, 300});
    const auto start = std::chrono::steady_clock::now();
    {
        RawClient client(peer.Port());
        // Taking the greeting first makes sure that QUIT is sent after the peer's first step.
        client.ReadLine();
        if (c.ClientSends) client.Send("QUIT\r\n");
        // Called while the client is still open, so that the client's own close cannot end a step
        // for the peer.
        std::string report = peer.Finish(3000);
        // Searching for an empty text would succeed in any report, so "no failure" needs a
        // comparison of its own.
        if (std::string(c.Report).empty()) {
            EXPECT_EQ(report, "");
        } else {
            EXPECT_NE(report.find(c.Report), std::string::npos) << report;
        }
    }
    // Less than the 3000 passed to Finish, so a peer that ends only at that bound fails here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
}

// The names become parts of test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptedPeerEnd,
    testing::Values(QuietCase{"SilentClient", "S: 220\nC: QUIT\n", false, "nothing complete within 300 ms"},
                    QuietCase{"BytesAfterTheScript", "S: 220\n", true, "sent \"QUIT\\r\\n\" after the last step"},
                    QuietCase{"ClientStaysOpenAfterTheScript", "S: 220\n", false, ""},
                    QuietCase{"SilenceBroken", "S: 220\n!silence 200\n", true, "expected silence, got \"QUIT"},
                    QuietCase{"EofExpectedGotBytes", "S: 220\n!eof\n", true, "expected the client's close"}),
    [](const testing::TestParamInfo<QuietCase>& info) { return info.param.Name; });

TEST(ScriptedPeer, SeesTheClientsClose) {
    ScriptedPeer peer("S: 220\n!silence 100\n!eof\n");
    {
        RawClient client(peer.Port());
        client.ReadLine();
        // Outlasts the 100 ms of silence, so that the close at the end of the block falls into the
        // !eof step.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    EXPECT_EQ(peer.Finish(), "");
}

TEST(ScriptedPeer, ReportsAMissingClientAndABadTranscript) {
    ScriptedPeer peer("S: 220\n", ScriptedPeerLimits{200, 200, 200});
    EXPECT_NE(peer.Finish().find("no client connected within 200 ms"), std::string::npos);
    // A transcript is checked as the peer is constructed, before a client can connect. The last
    // two lack a number, and "250-x" must not pass for one because it starts with digits.
    EXPECT_THROW(ScriptedPeer("S: 220\n!shout loudly\n"), std::invalid_argument);
    EXPECT_THROW(ScriptedPeer("!stall soon\n"), std::invalid_argument);
    EXPECT_THROW(ScriptedPeer("!flood 250-x\n"), std::invalid_argument);
    EXPECT_THROW(ScriptedPeer("!trickle 20 250-x\n"), std::invalid_argument);
}

// A flood and a trickle repeat their line for their time, a trickle a byte at a time.
TEST(ScriptedPeer, FloodsAndTricklesTheirLineForTheirTime) {
    struct Case {
        const char* transcript;
        std::size_t least, most;  // bytes the client gets
    };
    // The trickle sends a byte every 20 ms for 300 ms, at most 300 / 20 = 15 bytes; the low
    // minimum of 3 leaves room for a slow machine.
    const Case cases[] = {{"!flood 200 ab\n!close\n", 1000, std::string::npos}, {"!trickle 20 300 ab\n!close\n", 3, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.transcript);
        ScriptedPeer peer(c.transcript);
        // The temporary client is closed at the end of this statement, before Finish is called.
        const std::string all = RawClient(peer.Port()).ReadToEnd();
        EXPECT_GE(all.size(), c.least);
        EXPECT_LE(all.size(), c.most);
        // The time may run out in the middle of a line, so the pattern is built at least as long
        // as the text and then cut: 7 bytes must be "ab\r\nab\r".
        std::string pattern;
        while (pattern.size() < all.size()) pattern += "ab\r\n";
        EXPECT_EQ(all, pattern.substr(0, all.size()));
        EXPECT_EQ(peer.Finish(), "");
    }
}

TEST(ScriptedPeer, AcceptsASecondConnection) {
    ScriptedPeer peer("S: 220 one\n!accept\nS: 220 two\n!close\n");
    // Each client is gone by the end of its statement, so the second connects only after the first
    // has closed.
    EXPECT_EQ(RawClient(peer.Port()).ReadToEnd(), "220 one\r\n");
    EXPECT_EQ(RawClient(peer.Port()).ReadToEnd(), "220 two\r\n");
    EXPECT_EQ(peer.Finish(), "");
    EXPECT_EQ(peer.Connections(), 2);
}

}  // namespace
