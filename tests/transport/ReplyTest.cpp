/*
 * Checks how server replies are parsed, read from a connection and matched against allowed codes.
 * The parser tests hand line lists straight to TIdRFCReply. The reading tests run a client against
 * a scripted peer held by Connected, where "S:" lines are sent to the client, "C:" lines are what
 * it must write and "!" lines steer the peer. Most scripted tests end by comparing Finish() with
 * an empty string. Expected values sit in tables, so a new rule usually means a new row.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Connected.h"
#include "transport/IdException.h"
#include "transport/IdRFCReply.h"

namespace {

base::TStringList ListOf(const std::vector<std::string>& items) {
    base::TStringList list;
    for (const std::string& item : items) list.Add(item);
    return list;
}

// Both forms of the code are listed because they part ways on malformed input: "hello" has the
// text code "hell" but the number 0.
struct ParseCase {
    std::vector<std::string> Lines;
    std::string TextCode;
    int NumericCode;
    std::vector<std::string> Text;
};

// The first four characters hold the code and the text starts at the fifth. So "250-first" gives
// "250" and "first", " 25 x" gives "25" and "x", and "hello" splits into "hell" and "o". An empty
// first line leaves the code empty even when a later line has one.
TEST(RFCReply, ParseLinesTakesTheCodeFromTheFirstLineAndTextFromEveryLine) {
    const ParseCase cases[] = {
        {{"250-first", "250 last"}, "250", 250, {"first", "last"}},
        {{"220"}, "220", 220, {""}},
        {{"hello"}, "hell", 0, {"o"}},
        {{"250-"}, "250", 250, {""}},
        {{"25"}, "25", 25, {""}},
        {{"550 No such user here"}, "550", 550, {"No such user here"}},
        {{"abc-x", "abc y"}, "abc", 0, {"x", "y"}},
        {{" 25 x"}, "25", 25, {"x"}},
        {{"", "250 ok"}, "", 0, {"", "ok"}},
        {{}, "", 0, {}},
    };
    for (const ParseCase& c : cases) {
        TIdRFCReply reply;
        // The leftover 999 makes the rows expecting 0 fail if ParseLines keeps an earlier code.
        reply.SetNumericCode(999);
        reply.ParseLines(ListOf(c.Lines));
        // The row without lines has no element 0 to use as its label.
        const std::string first = c.Lines.empty() ? "(none)" : c.Lines[0];
        EXPECT_EQ(reply.TextCode(), c.TextCode) << first;
        EXPECT_EQ(reply.NumericCode(), c.NumericCode) << first;
        EXPECT_EQ(reply.Text().Items(), c.Text) << first;
    }
}

// The steps build on each other: "ab" must replace the number 354 with 0, and 421 must then
// replace the text "ab".
TEST(RFCReply, EachCodeSetterKeepsTheOtherInStep) {
    TIdRFCReply reply;
    reply.SetTextCode("354");
    EXPECT_EQ(reply.NumericCode(), 354);
    reply.SetTextCode("ab");
    EXPECT_EQ(reply.NumericCode(), 0);
    reply.SetNumericCode(421);
    EXPECT_EQ(reply.TextCode(), "421");
    reply.SetNumericCode(0);
    EXPECT_EQ(reply.TextCode(), "421") << "0 leaves the text code";
    reply.SetTextCode("");
    EXPECT_EQ(reply.NumericCode(), 0);
    reply.ClearReply();
    EXPECT_EQ(reply.TextCode(), "");
    EXPECT_TRUE(reply.Text().Empty());
}

// One reply as the server sends it, then a sentinel reply: reading must consume the first exactly.
struct ReplyCase {
    // Becomes part of the generated test name, so it must be unique and hold just letters, digits
    // or underscores.
    const char* Name;
    // Must end with a newline, since the sentinel line is appended directly behind it.
    const char* Server;
    int Code;
    std::vector<std::string> Text;
};

// GoogleTest finds this overload by argument type and prints the name in place of the raw script.
void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.Name; }

class ReadReply : public testing::TestWithParam<ReplyCase> {};

TEST_P(ReadReply, ReadsOneWholeReply) {
    const ReplyCase& c = GetParam();
    Connected s(std::string(c.Server) + "S: 999 next\n");
    s.Client->ReadTimeout = 3000;
    // An empty allowed list accepts whatever code arrives, so this checks reading alone.
    EXPECT_EQ(s.Client->ReadReply(TIdReplyCodes{}), c.Code);
    EXPECT_EQ(s.Client->LastReply().Text().Items(), c.Text);
    // Stopping early would leave a remnant here and reading too far would swallow the sentinel;
    // either way 999 would not come back.
    EXPECT_EQ(s.Client->ReadReply(999), 999);
    EXPECT_EQ(s.Finish(), "");
}

// A reply opened by "250-a" ends at a line with the same code and a blank, so "251 b" inside it is
// taken as text "b" and "250 c" ends it. A line too short for a separator, such as "25", ends it
// too, with empty text.
INSTANTIATE_TEST_SUITE_P(
    Replies, ReadReply,
    testing::Values(ReplyCase{"SingleLine", "S: 250 ok\n", 250, {"ok"}},
                    ReplyCase{"MultiLine", "S: 250-a\nS: 250-b\nS: 250 c\n", 250, {"a", "b", "c"}},
                    ReplyCase{"BlankLinesSkipped", "S:\nS:   \nS: 250-a\nS:\nS: 250 b\n", 250, {"a", "b"}},
                    ReplyCase{"LeadingBlanksTrimmed", "S:   250 ok\n", 250, {"ok"}},
                    ReplyCase{"OtherCodeDoesNotEnd", "S: 250-a\nS: 251 b\nS: 250 c\n", 250, {"a", "b", "c"}},
                    ReplyCase{"ShortLineEnds", "S: 250-a\nS: 25\n", 250, {"a", ""}},
                    ReplyCase{"EndMatchesInAnyCase", "S: abc-x\nS: ABC y\n", 0, {"x", "y"}},
                    ReplyCase{"Malformed", "S: hello\n", 0, {"o"}},
                    ReplyCase{"Garbage", "!send \\x01\\xFF\\xFEzz\\r\\n\n", 0, {""}},
                    ReplyCase{"BareLf", "!send 220 ready\\n\n", 220, {"ready"}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(CheckReplyCode, AnUnallowedCodeRaisesWithTheReplyTextAndCode) {
    Connected s("C: DATA\nS: 354 go ahead\nC: RCPT TO:<x@y>\nS: 550-No such user here\nS: 550 really\n");
    try {
        s.Client->SendCommand("DATA", 250);
        FAIL() << "354 passed for 250";
    } catch (const EIdProtocolReplyError& e) {
        EXPECT_EQ(e.ReplyCode(), 354);
        EXPECT_EQ(e.Message(), "go ahead\r\n");
    }
    EXPECT_EQ(s.Client->LastReply().NumericCode(), 354) << "the failed reply stays until the next";
    try {
        // The refused reply was read whole, so the same connection can carry the next command.
        s.Client->SendCommand("RCPT TO:<x@y>", {250, 251});
        FAIL() << "550 passed";
    } catch (const EIdProtocolReplyError& e) {
        EXPECT_EQ(e.ReplyCode(), 550);
        EXPECT_EQ(e.Message(), "No such user here\r\nreally\r\n");
    }
    EXPECT_EQ(s.Finish(), "");
}

struct AllowCase {
    const char* Name;
    std::function<int(TIdTCPConnection&)> Send;
    const char* Reply;
    bool Raises;
    // Not looked at when Raises is true.
    int Returns;
};

// A malformed reply counts as code 0: it passes for -1 and for an allowed 0, but fails for 250.
TEST(CheckReplyCode, AllowedListsAndTheOneCodeForm) {
    const AllowCase cases[] = {
        {"EmptyListAcceptsAll", [](TIdTCPConnection& c) { return c.SendCommand("X", {}); }, "421 bye", false, 421},
        {"MinusOneAcceptsAll", [](TIdTCPConnection& c) { return c.SendCommand("X", -1); }, "554 no", false, 554},
        {"OneOfTheList", [](TIdTCPConnection& c) { return c.SendCommand("X", {250, 251}); }, "251 ok", false, 251},
        {"OneCode", [](TIdTCPConnection& c) { return c.SendCommand("X", 221); }, "221 bye", false, 221},
        {"NotInTheList", [](TIdTCPConnection& c) { return c.SendCommand("X", {250, 251}); }, "252 maybe", true, 0},
        {"MalformedFailsAList", [](TIdTCPConnection& c) { return c.SendCommand("X", 250); }, "hello", true, 0},
        {"MalformedIsZeroForAll", [](TIdTCPConnection& c) { return c.SendCommand("X", -1); }, "hello", false, 0},
        {"ZeroAllowedTakesMalformed", [](TIdTCPConnection& c) { return c.SendCommand("X", 0); }, "hello", false, 0},
    };
    for (const AllowCase& c : cases) {
        Connected s(std::string("C: X\nS: ") + c.Reply + "\n");
        if (c.Raises) {
            EXPECT_THROW(c.Send(*s.Client), EIdProtocolReplyError) << c.Name;
        } else {
            EXPECT_EQ(c.Send(*s.Client), c.Returns) << c.Name;
        }
        EXPECT_EQ(s.Finish(), "") << c.Name;
    }
}

// 65786 is 65536 + 250, so its low 16 bits are 250; 65535 has all 16 bits set and reads as -1. No
// connection is needed because the code comes in as an argument.
TEST(CheckReplyCode, ComparesTheLow16BitsSigned) {
    TIdTCPConnection connection;
    EXPECT_EQ(connection.CheckReplyCode(250, {}), 250);
    EXPECT_EQ(connection.CheckReplyCode(65536 + 250, {250}), 250);
    EXPECT_EQ(connection.CheckReplyCode(65535, {}), -1);
}

// The 251 line arrives but its reply never ends, so LastReply must still show the finished 250.
TEST(ReadReply, AFailedReadKeepsThePreviousReply) {
    Connected s("S: 250 ok\nS: 251-half\n!close\n");
    s.Client->ReadTimeout = 3000;
    EXPECT_EQ(s.Client->ReadReply(250), 250);
    EXPECT_THROW(s.Client->ReadReply(TIdReplyCodes{}), EIdConnClosedGracefully);
    EXPECT_EQ(s.Client->LastReply().NumericCode(), 250);
    EXPECT_EQ(s.Client->LastReply().Text().Items(), std::vector<std::string>{"ok"});
}

TEST(ReadReply, ATimeoutInsideAReplyRaisesReadTimeout) {
    Connected s("C: GO\nS: 250-a\n!stall 2000\nS: 250 b\n");
    // The limit of 200 runs out well inside the stall of 2000, after the first line and before the
    // last.
    s.Client->ReadTimeout = 200;
    s.Client->WriteLine("GO");
    EXPECT_THROW(s.Client->ReadReply(250), EIdReadTimeout);
}

}  // namespace
