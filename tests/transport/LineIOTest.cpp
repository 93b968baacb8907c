/*
 * Runs a TIdTCPClient against a scripted local peer and checks what its reads, writes, time
 * limits, progress events and ways of closing give. A test builds a Connected from a transcript,
 * sets properties or handlers on the client, makes its calls and then, in most cases, compares
 * Finish with the empty string, the passing verdict. Finish destroys the client, so questions to
 * the client come before it, while what the peer received is read after it. Several time limits
 * are picked to fall inside a stall in the transcript, so the two have to be changed together.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include "Connected.h"
#include "platform/Socket.h"
#include "transport/IdException.h"
#include "transport/IdIOHandlerSocket.h"
#include "support/Wine.h"

namespace {

using Clock = std::chrono::steady_clock;
using testsupport::ScriptedPeer;

// Whole milliseconds on a clock that does not jump with the system time. The cast cuts the
// fraction off, so 199.9 ms counts as 199 and a lower bound of 200 is not met early.
long long MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// E cannot be deduced from the argument, so callers name it. An exception of another kind comes
// back with a prefix and a call that raises nothing as a fixed text, so one comparison checks both
// type and message, and a mismatch shows what happened instead.
template <typename E>
std::string MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const E& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return std::string("other exception: ") + e.what();
    }
    return "no exception";
}

// One transcript line and the lines that reads with the given terminator must return, in order. An
// empty Terminator asks for the default: a line ends at LF, and a single CR just before it is
// dropped with it.
struct TerminatorCase {
    const char* Sent;  // a !send argument, escapes allowed
    const char* Terminator;
    std::vector<std::string> Lines;
};

// With the default terminator "abc\r\r\n" gives "abc\r", because one CR goes with the LF and the
// other is data; a CR in mid-line, as in "a\rb", stays too. With "\r\n" named outright the same
// bytes give the same result, since the match starts at the second CR.
TEST(ReadLine, TakesTheTerminatorAndOneCrBeforeALf) {
    const TerminatorCase cases[] = {
        {R"(abc\r\n)", "", {"abc"}},
        {R"(abc\n)", "", {"abc"}},
        {R"(abc\r\r\n)", "", {"abc\r"}},
        {R"(\r\n\n)", "", {"", ""}},
        {R"(a\rb\r\n)", "", {"a\rb"}},
        {R"(abc.def.)", ".", {"abc", "def"}},
        {R"(abc\r\ndef\r\n)", "\r\n", {"abc", "def"}},
        {R"(abc\r\r\n)", "\r\n", {"abc\r"}},
    };
    for (const TerminatorCase& c : cases) {
        // The cases are raw strings, so their backslashes reach the script as written and are
        // decoded there; only the final newline is real and ends the script line.
        Connected s(std::string("!send ") + c.Sent + "\n");
        for (const std::string& line : c.Lines) EXPECT_EQ(s.Client->ReadLine(c.Terminator), line) << c.Sent;
        EXPECT_EQ(s.Finish(), "");
    }
}

TEST(ReadLine, FindsATerminatorSplitAcrossTwoReceives) {
    // The CR goes out alone and the LF follows 100 ms later, so the client can meet half of its
    // two-byte terminator at the end of the received data. It must neither return "abc\r" nor miss
    // the match once the LF is there.
    Connected s("!send abc\\r\n!stall 100\n!send \\ndef\\r\\n\n");
    s.Client->ReadTimeout = 3000;
    EXPECT_EQ(s.Client->ReadLine("\r\n"), "abc");
    EXPECT_EQ(s.Client->ReadLine("\r\n"), "def");
    EXPECT_EQ(s.Finish(), "");
}

// Lengths are counted without the terminator characters in End. Pieces matters for the cases that
// do not raise; a raising case leaves it empty.
struct LengthCase {
    const char* Name;
    int Length;  // bytes of 'x'
    const char* End;  // "\\r\\n", "\\n" or "" (nothing more comes)
    TIdMaxLineAction Action;
    int MaxLength;  // the argument; -1: the MaxLineLength property (16384)
    bool Raises;
    std::vector<std::size_t> Pieces;  // lengths read; all but the last are split, and the last too without an end
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name on a failure
// instead of the bytes of the struct.
void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.Name; }

class MaxLineLength : public testing::TestWithParam<LengthCase> {};

TEST_P(MaxLineLength, CountsEveryByteBeforeTheTerminator) {
    const LengthCase& c = GetParam();
    // The stall keeps an over-long line without its end open: it must fail before the end comes.
    Connected s("!send " + std::string(static_cast<std::size_t>(c.Length), 'x') + c.End + "\n!stall 3000\n");
    // Shorter than the 3000 ms stall and longer than the 1500 ms bound below, so a reader that
    // waited for the end of an over-long line would miss that bound.
    s.Client->ReadTimeout = 2000;
    s.Client->MaxLineAction = c.Action;
    // The table's numbers rest on this default, so a changed default stops the test here instead
    // of failing case by case.
    ASSERT_EQ(s.Client->MaxLineLength, 16384);
    const auto start = Clock::now();
    if (c.Raises) {
        EXPECT_EQ(MessageOf<EIdReadLnMaxLineLengthExceeded>([&] { s.Client->ReadLine("", c.MaxLength); }),
                  "Max line length exceeded.");
        EXPECT_LT(MsSince(start), 1500);
    } else {
        for (std::size_t i = 0; i < c.Pieces.size(); ++i) {
            EXPECT_EQ(s.Client->ReadLine("", c.MaxLength), std::string(c.Pieces[i], 'x')) << "piece " << i;
            // A piece counts as split when more of its line is still to come. For 20000 bytes with
            // an end, the first read gives 16384 and true, the second 3616 and false; without an
            // end the last piece read is split as well.
            const bool split = i + 1 < c.Pieces.size() || std::string(c.End).empty();
            EXPECT_EQ(s.Client->LineWasSplit(), split) << "piece " << i;
        }
    }
}

constexpr auto maException = TIdMaxLineAction::maException;
constexpr auto maSplit = TIdMaxLineAction::maSplit;

// The limit applies to the bytes before the LF, and a CR is one of them. So 16383 bytes plus CR
// make 16384 and pass, 16384 plus CR make 16385 and raise, and 16384 with a bare LF pass. Of the
// 40000 bytes without an end, two pieces take 32768 and the rest stays unread. The lambda's names
// become part of the test names, so they must be unique and plain alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Cases, MaxLineLength,
    testing::Values(LengthCase{"Below", 16383, "\\r\\n", maException, -1, false, {16383}},
                    LengthCase{"CrCountsToo", 16384, "\\r\\n", maException, -1, true, {}},
                    LengthCase{"ExactWithLf", 16384, "\\n", maException, -1, false, {16384}},
                    LengthCase{"NoEndYet", 40000, "", maException, -1, true, {}},
                    LengthCase{"Split", 20000, "\\r\\n", maSplit, -1, false, {16384, 3616}},
                    LengthCase{"SplitBeforeTheEndComes", 40000, "", maSplit, -1, false, {16384, 16384}},
                    LengthCase{"ArgumentLimit", 11, "\\n", maException, 10, true, {}},
                    LengthCase{"ZeroIsNoLimit", 70000, "\\r\\n", maException, 0, false, {70000}}),
    [](const auto& info) { return std::string(info.param.Name); });

// What each read gives once the peer has closed at some point of the dialogue.
struct CloseCase {
    // Transcript sets where in the dialogue the close falls. Lines may be empty, and then the very
    // first read has to raise.
    const char* Name;
    const char* Transcript;
    std::vector<std::string> Lines;  // read before the close is felt; "" is the empty string of a half line
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.Name; }

class PeerClose : public testing::TestWithParam<CloseCase> {};

TEST_P(PeerClose, BufferedLinesAreReadThenEveryReadRaises) {
    const CloseCase& c = GetParam();
    Connected s(c.Transcript);
    s.Client->ReadTimeout = 3000;
    int disconnected = 0;
    std::vector<std::string> statuses;
    // Counts the event over all the failing calls below: the close is reported once, however many
    // reads and writes run into it afterwards.
    s.Client->OnDisconnected = [&](TIdBaseComponent*) { ++disconnected; };
    s.Client->OnStatus = [&](TIdBaseComponent*, TIdStatus, const std::string& text) { statuses.push_back(text); };
    for (const std::string& line : c.Lines) EXPECT_EQ(s.Client->ReadLine(), line);
    const std::string closed = "Connection Closed Gracefully.";
    EXPECT_EQ(MessageOf<EIdConnClosedGracefully>([&] { s.Client->ReadLine(); }), closed);
    EXPECT_EQ(MessageOf<EIdConnClosedGracefully>([&] { s.Client->ReadNonEmptyLine(2147483647); }), closed);
    // A write meets the same exception as the reads, because by now the client knows that the
    // connection is closed.
    EXPECT_EQ(MessageOf<EIdConnClosedGracefully>([&] { s.Client->WriteLine("QUIT"); }), closed);
    EXPECT_FALSE(s.Client->IsConnected());
    EXPECT_EQ(disconnected, 1);
    // A close by the peer gives this one status; CloseConnection, tested further down, reports
    // "Disconnecting." before it.
    EXPECT_EQ(statuses, std::vector<std::string>{"Disconnected."});
    EXPECT_EQ(s.Finish(), "");
    EXPECT_EQ(s.Peer.Received(), "") << "nothing may reach a closed peer";
}

INSTANTIATE_TEST_SUITE_P(
    Points, PeerClose,
    testing::Values(CloseCase{"BeforeAnything", "!close\n", {}},
                    CloseCase{"AfterACompleteLine", "S: 220 ready\n!close\n", {"220 ready"}},
                    CloseCase{"AfterSeveralLines", "S: 250-a\nS: 250 b\n!close\n", {"250-a", "250 b"}},
                    CloseCase{"InMidLine", "!partial 220 rea\n", {""}},
                    CloseCase{"AfterALineAndAHalf", "S: 220 ready\n!stall 100\n!partial 25\n", {"220 ready", ""}},
                    CloseCase{"AfterAStall", "!stall 300\nS: 220 late\n!close\n", {"220 late"}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(PeerReset, ReadsRaiseTheResetWithItsCode) {
    if (support::RunningUnderWine())
        GTEST_SKIP() << "under Wine a read from a connection the peer reset ends as if the peer had closed "
                        "(0 bytes) instead of failing with 10054";
    // The peer resets only after it has read GO, so the greeting is read in full before the reset
    // can disturb it.
    Connected s("S: 220\nC: GO\n!reset\n");
    s.Client->ReadTimeout = 3000;
    EXPECT_EQ(s.Client->ReadLine(), "220");
    s.Client->WriteLine("GO");
    try {
        s.Client->ReadLine();
        FAIL() << "read past a reset";
    } catch (const EIdSocketError& e) {
        // 10054 is the Winsock number for a connection reset by the peer. The message joins the
        // number and the text with a CR LF.
        EXPECT_EQ(e.ErrorCode(), 10054);
        EXPECT_EQ(e.Message(), "Socket Error # 10054\r\nConnection reset by peer.");
    }
    EXPECT_EQ(s.Finish(), "");
}

TEST(PeerReset, AWriteIntoAResetDropsTheSocket) {
    Connected s("C: GO\n!reset\n");
    s.Client->WriteLine("GO");
    // The reset makes the socket readable: wait for it rather than for a guessed time.
    auto* handler = dynamic_cast<TIdIOHandlerSocket*>(s.Client->IOHandler());
    ASSERT_NE(handler, nullptr);
    ASSERT_TRUE(handler->WaitReadable(10000));
    try {
        // Writes are gathered: enough of them that some go out.
        for (int i = 0; i < 100; ++i) s.Client->WriteLine(std::string(1000, 'x'));
        FAIL() << "wrote into a reset connection";
    } catch (const EIdSocketError& e) {
        // Either code may come first: 10054 for the reset itself, or 10058, the Winsock number for
        // a socket that is already shut down.
        EXPECT_TRUE(e.ErrorCode() == 10054 || e.ErrorCode() == 10058) << e.ErrorCode();
    }
    EXPECT_FALSE(s.Client->IsConnected());
    // The first failure carries the socket's code. After it the connection counts as closed, so
    // the next write raises the closed exception and not a second socket error.
    EXPECT_THROW(s.Client->WriteLine("NOOP"), EIdConnClosedGracefully);
    EXPECT_EQ(s.Finish(), "");
}

// The peer's stalls begin only when the client asks, so a slow client thread cannot shorten them.
TEST(ReadTimeout, ALimitedReadRaisesAndLosesNothing) {
    Connected s("C: GO\n!stall 2000\nS: 220 late\n");
    s.Client->ReadTimeout = 200;
    // Taken before GO is sent, hence before the peer's 2000 ms stall begins, so the lower bound of
    // 2000 at the end holds for the whole exchange.
    const auto start = Clock::now();
    s.Client->WriteLine("GO");
    EXPECT_EQ(MessageOf<EIdReadTimeout>([&] { s.Client->ReadLine(); }), "Read Timeout");
    const long long elapsed = MsSince(start);
    EXPECT_GE(elapsed, 200);
    // Well under the stall, which shows that the limit ended the read and not the arrival of the
    // late line.
    EXPECT_LT(elapsed, 1600);
    EXPECT_TRUE(s.Client->IsConnected());
    s.Client->ReadTimeout = 0;  // waits as long as it takes
    EXPECT_EQ(s.Client->ReadLine(), "220 late");
    EXPECT_GE(MsSince(start), 2000);
    EXPECT_EQ(s.Finish(), "");
}

// A peer that stops reading: the write gives up once the peer has taken nothing for the limit,
// counted from its last byte, neither afresh for each send nor from bytes that only filled this
// side's own buffer.
TEST(WriteTimeout, EndsWithinTheLimitFromThePeersLastByte) {
    Connected s("!stall 2500\n!close\n");
    // ReadTimeout bounds writes as well: the message below names its 1000 ms. The peer stalls for
    // 2500 ms, so the limit runs out before the peer closes.
    s.Client->ReadTimeout = 1000;
    const std::string line(1000, 'x');
    const auto start = Clock::now();
    EXPECT_EQ(MessageOf<EIdWriteTimeout>([&] {
                  // Has no end of its own; the exception is the way out. The lines go on until
                  // neither the peer nor the buffers in between take more.
                  for (;;) s.Client->WriteLine(line);
              }),
              "Write Timeout: the peer took no data for 1000 ms");
    const long long elapsed = MsSince(start);
    EXPECT_GE(elapsed, 1000);
    EXPECT_LT(elapsed, 2000);
    EXPECT_FALSE(s.Client->IsConnected());
    EXPECT_EQ(s.Finish(), "");
}

TEST(ReadTimeout, APartialLineIsKeptAcrossATimeout) {
    // "250 o" arrives without an end and the first read times out on it. The bytes must stay
    // buffered, so that the later "k" completes "250 ok". The second limit of 3000 ms outlasts
    // what is left of the stall.
    Connected s("C: GO\n!send 250 o\n!stall 2000\nS: k\n");
    s.Client->ReadTimeout = 200;
    s.Client->WriteLine("GO");
    EXPECT_THROW(s.Client->ReadLine(), EIdReadTimeout);
    s.Client->ReadTimeout = 3000;
    EXPECT_EQ(s.Client->ReadLine(), "250 ok");
    EXPECT_EQ(s.Finish(), "");
}

TEST(ReadNonEmptyLine, SkipsBlankLinesAndTrims) {
    // Three lines count as blank here: an empty one, one of spaces and a tab, and a bare LF. The
    // fourth loses its blanks on both sides, and the line after it must still be there for
    // ReadLine.
    Connected s("!send \\r\\n  \\t\\r\\n\\n  250 ok \\t\\r\\nnext\\r\\n\n");
    EXPECT_EQ(s.Client->ReadNonEmptyLine(2147483647), "250 ok");
    EXPECT_EQ(s.Client->ReadLine(), "next");
    EXPECT_EQ(s.Finish(), "");
}

TEST(ReadNonEmptyLine, GivesUpAfterItsAttempts) {
    Connected s("!send \\r\\n\\r\\nlate\\r\\n\n");
    // Both attempts go on the two blank lines. The result is then empty with no exception, and
    // "late" is left unread.
    EXPECT_EQ(s.Client->ReadNonEmptyLine(2), "");
    EXPECT_EQ(s.Client->ReadLine(), "late");
    EXPECT_EQ(s.Finish(), "");
}

TEST(ReadBytes, TakesExactlyTheCountAcrossReceives) {
    Connected s("!send abc\n!stall 100\n!send defgh\n!close\n");
    s.Client->ReadTimeout = 3000;
    char bytes[6] = {};
    // Six bytes need both sends, "abc" and the first half of "defgh". The remaining "gh" must wait
    // in the buffer for the read after next.
    s.Client->ReadBytes(bytes, 6);
    EXPECT_EQ(std::string(bytes, 6), "abcdef");
    s.Client->ReadBytes(nullptr, 4);  // reads nothing
    s.Client->ReadBytes(bytes, 2);
    EXPECT_EQ(std::string(bytes, 2), "gh");
    EXPECT_THROW(s.Client->ReadBytes(bytes, 1), EIdConnClosedGracefully);
}

TEST(ReadBytes, MoreThanThePeerSentRaisesAndKeepsTheBufferedBytes) {
    Connected s("!send abc\n!close\n");
    s.Client->ReadTimeout = 3000;
    char bytes[8] = {};
    EXPECT_THROW(s.Client->ReadBytes(bytes, 8), EIdConnClosedGracefully);
    // The failed read of eight bytes took nothing out, so the three that arrived can still be
    // read.
    EXPECT_EQ(s.Client->ReceivedData().Size(), 3);
}

TEST(Receive, ManyShortLinesCrossTheCompactionPoint) {
    // 6000 lines of 24 bytes: several receives, and compaction many times over.
    std::string transcript;
    // Starting at 100000 keeps the numbers at six digits and the lines at equal length.
    for (int i = 0; i < 6000; ++i) transcript += "S: line " + std::to_string(100000 + i) + " of the reply\n";
    Connected s(transcript);
    for (int i = 0; i < 6000; ++i) {
        ASSERT_EQ(s.Client->ReadLine(), "line " + std::to_string(100000 + i) + " of the reply") << i;
        // With CR LF a line takes 26 bytes. Without compaction the consumed part would reach 32786
        // after 1261 lines and break this bound.
        ASSERT_LT(s.Client->ReceivedData().ConsumedCount(), 32768);
    }
    EXPECT_EQ(s.Finish(), "");
}

TEST(Receive, TheAsciiFilterClearsTheTopBit) {
    // Clearing the top bit turns 0xC1 into 0x41, "A", and 0xE2 into 0x62, "b"; the "c" has no top
    // bit and stays.
    Connected s("!send \\xC1\\xE2c\\r\\n\n");
    s.Client->ASCIIFilter = true;
    EXPECT_EQ(s.Client->ReadLine(), "Abc");
    EXPECT_EQ(s.Finish(), "");
}

TEST(Receive, ASmallReceiveBufferStillReadsWholeLines) {
    Connected s("S: 250 a line longer than the chunk\n");
    // The line and its end are 34 bytes, so at three bytes a receive it is put together from at
    // least twelve.
    s.Client->RecvBufferSize = 3;
    EXPECT_EQ(s.Client->ReadLine(), "250 a line longer than the chunk");
    EXPECT_EQ(s.Finish(), "");
}

struct WriteCase {
    const char* Name;
    std::function<void(TIdTCPConnection&)> Write;
    const char* Expected;  // a !expect argument; "" expects nothing at all
};

// In the Bytes case the literal is broken before "a" because a hex escape would take that letter
// as another digit. Its length is passed explicitly, since the text starts with a zero byte. A
// null pointer with a count of 5 sends nothing.
TEST(Write, EachCallSendsExactlyItsBytes) {
    const WriteCase cases[] = {
        {"EmptyLine", [](TIdTCPConnection& c) { c.WriteLine(""); }, R"(\r\n)"},
        {"EmptyText", [](TIdTCPConnection& c) { c.WriteText(""); }, ""},
        {"Text", [](TIdTCPConnection& c) { c.WriteText("EHLO"); }, "EHLO"},
        {"Line", [](TIdTCPConnection& c) { c.WriteLine("EHLO host"); }, R"(EHLO host\r\n)"},
        {"Lines",
         [](TIdTCPConnection& c) {
             base::TStringList lines;
             lines.Add("a");
             lines.Add("");
             // A leading dot goes out undoubled, and the empty line before it becomes a bare CR
             // LF.
             lines.Add(".b");
             c.WriteLines(lines);
         },
         R"(a\r\n\r\n.b\r\n)"},
        {"Bytes", [](TIdTCPConnection& c) { c.WriteBytes("\0\xFF" "a", 3); }, R"(\x00\xFFa)"},
        {"NoBytes", [](TIdTCPConnection& c) { c.WriteBytes("abc", 0); c.WriteBytes(nullptr, 5); }, ""},
    };
    for (const WriteCase& c : cases) {
        const std::string expect = std::string(c.Expected).empty() ? "" : std::string("!expect ") + c.Expected + "\n";
        // Without an expectation the script is just "!eof". The client's destruction in Finish is
        // what gives the peer that end.
        Connected s(expect + "!eof\n");
        c.Write(*s.Client);
        EXPECT_EQ(s.Finish(), "") << c.Name;
    }
}

TEST(Write, ALargeWriteGoesOutWhole) {
    // Large enough to need many sends, and the odd length does not divide evenly into power-of-two
    // blocks.
    const std::string big(3 * 1024 * 1024 + 7, 'z');
    Connected s("!until end\n!eof\n");
    s.Client->WriteLine(big);
    s.Client->WriteLine("end");
    EXPECT_EQ(s.Finish(), "");
    EXPECT_EQ(s.Peer.Received(), big + "\r\nend\r\n");
}

TEST(Work, SendsAndRemovalsReportProgressInsideABracket) {
    Connected s("!expect abc\\r\\nxy\\r\\n\nS: 250 ok\n");
    std::vector<std::string> events;
    s.Client->OnWorkBegin = [&](TIdBaseComponent*, TWorkMode m, std::int64_t max) {
        events.push_back((m == TWorkMode::wmRead ? "begin read " : "begin write ") + std::to_string(max));
    };
    s.Client->OnWork = [&](TIdBaseComponent*, TWorkMode m, std::int64_t n) {
        events.push_back((m == TWorkMode::wmRead ? "read " : "write ") + std::to_string(n));
    };
    s.Client->OnWorkEnd = [&](TIdBaseComponent*, TWorkMode m) {
        events.push_back(m == TWorkMode::wmRead ? "end read" : "end write");
    };
    s.Client->WriteLine("abc");  // outside any bracket: nothing
    s.Client->BeginWork(TWorkMode::wmWrite, 0);
    s.Client->WriteLine("xy");
    s.Client->EndWork(TWorkMode::wmWrite);
    s.Client->BeginWork(TWorkMode::wmRead, 8);
    EXPECT_EQ(s.Client->ReadLine(), "250 ok");
    s.Client->EndWork(TWorkMode::wmRead);
    // The "abc" line sent before the bracket is left out of the count: "write 4" is "xy" with CR
    // LF. "read 8" is the six characters of "250 ok" and their CR LF, counted as they leave the
    // buffer.
    EXPECT_EQ(events, (std::vector<std::string>{"begin write 0", "write 4", "end write", "begin read 8", "read 8",
                                                "end read"}));
    EXPECT_EQ(s.Finish(), "");
}

TEST(Lifecycle, ANewClientIsNotConnected) {
    TIdTCPClient client;
    EXPECT_FALSE(client.IsConnected());
    // A client that never connected raises a different exception from one whose peer has closed,
    // so callers can tell the two apart.
    EXPECT_EQ(MessageOf<EIdNotConnected>([&] { client.ReadLine(); }), "Not Connected");
    EXPECT_EQ(MessageOf<EIdNotConnected>([&] { client.WriteLine("QUIT"); }), "Not Connected");
    char byte = 0;
    EXPECT_EQ(MessageOf<EIdNotConnected>([&] { client.ReadBytes(&byte, 1); }), "Not Connected");
    client.WriteText("");  // an empty write never asks
    client.CloseConnection();
}

TEST(Lifecycle, DestructionSaysNothingAndFiresNothing) {
    Connected s("S: 220 ready\n!eof\n");
    EXPECT_EQ(s.Client->ReadLine(), "220 ready");
    int events = 0;
    s.Client->OnStatus = [&](TIdBaseComponent*, TIdStatus, const std::string&) { ++events; };
    s.Client->OnDisconnected = [&](TIdBaseComponent*) { ++events; };
    // Destroys the client with both handlers still set, while the counter they refer to is alive.
    // The peer must see the end of the stream with no farewell command before it.
    EXPECT_EQ(s.Finish(), "");
    EXPECT_EQ(events, 0);
    EXPECT_EQ(s.Peer.Received(), "");
}

TEST(Lifecycle, CloseConnectionReportsFreesTheHandlerAndAllowsAReconnect) {
    Connected s("S: 220 one\n!eof\n!accept\nS: 220 two\n");
    std::vector<std::string> events;
    s.Client->OnStatus = [&](TIdBaseComponent*, TIdStatus, const std::string& text) { events.push_back(text); };
    s.Client->OnDisconnected = [&](TIdBaseComponent*) { events.push_back("OnDisconnected"); };
    EXPECT_EQ(s.Client->ReadLine(), "220 one");
    s.Client->CloseConnection();
    EXPECT_EQ(events, (std::vector<std::string>{"Disconnecting.", "OnDisconnected", "Disconnected."}));
    // The handler is gone after the close, so reads now raise the not-connected exception and no
    // longer the closed one.
    EXPECT_EQ(s.Client->IOHandler(), nullptr);
    EXPECT_FALSE(s.Client->IsConnected());
    EXPECT_THROW(s.Client->ReadLine(), EIdNotConnected);
    // The script's "!accept" lets the same peer take this second connection. The client makes
    // itself a new handler and owns it.
    s.Client->ConnectToHost(4500);
    EXPECT_TRUE(s.Client->OwnsSocketHandler());
    EXPECT_EQ(s.Client->ReadLine(), "220 two");
    EXPECT_EQ(s.Finish(), "");
    EXPECT_EQ(s.Peer.Received(), "");
}

}  // namespace
