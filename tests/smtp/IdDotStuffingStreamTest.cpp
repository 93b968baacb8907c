/*
 * Checks that the stream doubles a dot at the start of a line and turns bare CR or LF into CRLF on
 * the way to its destination. The parameterised cases compare the bytes that arrive, once through
 * Write in pieces and once through the static Apply on the whole text. A recording destination
 * then shows how those bytes are divided into writes, and the last test starts in the middle of a
 * line.
 */
#include "smtp/IdDotStuffingStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Keeps every write that reaches the destination, to show how the lines are handed on.
class RecordingStream : public base::TMemoryStream {
public:
    // Records before passing on, and also keeps a write of no bytes, which would show up as an
    // extra empty entry.
    std::int64_t Write(const void* buffer, std::int64_t count) override {
        Writes.emplace_back(static_cast<const char*>(buffer), static_cast<std::size_t>(count));
        return base::TMemoryStream::Write(buffer, count);
    }
    std::vector<std::string> Writes;
};

struct StuffCase {
    const char* name;
    std::vector<std::string> writes;
    std::string sent;
};
void PrintTo(const StuffCase& c, std::ostream* os) { *os << c.name; }

class DotStuffing : public testing::TestWithParam<StuffCase> {};

TEST_P(DotStuffing, DoublesALeadingDotWhereverTheWritesSplitTheLines) {
    base::TMemoryStream sink;
    TIdDotStuffingStream stream(sink);
    std::string all;
    for (const auto& w : GetParam().writes) {
        // The return value counts the caller's bytes, not those that reach the sink: ".\r\n" gives
        // 3 although four bytes are written.
        EXPECT_EQ(stream.Write(w.data(), static_cast<std::int64_t>(w.size())), static_cast<std::int64_t>(w.size()));
        all += w;
    }
    EXPECT_EQ(sink.Data(), GetParam().sent);
    // Apply sees the pieces joined, so equal results prove that the split made no difference.
    EXPECT_EQ(TIdDotStuffingStream::Apply(all), GetParam().sent);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DotStuffing,
    testing::Values(StuffCase{"FirstByte", {".\r\n"}, "..\r\n"},
                    StuffCase{"OnlyAtLineStart", {"a.b\r\n .c\r\n"}, "a.b\r\n .c\r\n"},
                    StuffCase{"EveryLineOfOneWrite", {"x\r\n.y\r\n..z\r\n"}, "x\r\n..y\r\n...z\r\n"},
                    StuffCase{"LineEndInOneWriteDotInTheNext", {"x\r\n", ".y\r\n"}, "x\r\n..y\r\n"},
                    StuffCase{"CrAndLfSplit", {"x\r", "\n", ".y"}, "x\r\n..y"},
                    StuffCase{"DotsWrittenOneByOne", {".", ".", "\r\n"}, "...\r\n"},
                    StuffCase{"UueLengthOf14", {"begin 660 f\r\n", ".86)C\r\n", "`\r\nend\r\n"},
                              "begin 660 f\r\n..86)C\r\n`\r\nend\r\n"},
                    StuffCase{"NothingWritten", {""}, ""},
                    StuffCase{"BareCrAndLfBecomeCrLf", {"a\rb\nc\r\n"}, "a\r\nb\r\nc\r\n"},
                    StuffCase{"DotsAfterBareLineEnds", {".\r.\n."}, "..\r\n..\r\n.."},
                    StuffCase{"CrEndsOneWriteLfStartsTheNext", {"x\r", "\n.y\r\n"}, "x\r\n..y\r\n"},
                    StuffCase{"CrEndsOneWriteDotStartsTheNext", {"x\r", ".y"}, "x\r\n..y"},
                    StuffCase{"CrThenAnLfAlone", {"x\r", "\n", "\n"}, "x\r\n\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DotStuffingStream, HandsEachLineOnAsAWriteOfItsOwn) {
    // The data phase sends a line a write, whether a write holds one line, many, or part of one,
    // and whether its lines needed a change or not.
    struct Case {
        const char* name;
        std::vector<std::string> writes;
        std::vector<std::string> sent;
    };
    const std::string line(76, 'A');
    // A CR at the end of one write and an LF at the start of the next are one line end: "a\r" and
    // then "\nb\r\n" must arrive as "a\r\n" and "b\r\n", with no empty line between them. An
    // unfinished rest such as the "b" of "a\r\nb" goes on as a write of its own.
    const Case cases[] = {
        {"OneCleanLine", {line + "\r\n"}, {line + "\r\n"}},
        {"CleanLines", {"a\r\nb\r\nc\r\n"}, {"a\r\n", "b\r\n", "c\r\n"}},
        {"CleanLinesAndARest", {"a\r\nb", "c\r\n"}, {"a\r\n", "b", "c\r\n"}},
        {"LinesWithADot", {"a\r\n.b\r\nc\r\n"}, {"a\r\n", "..b\r\n", "c\r\n"}},
        {"BareLineEnds", {"a\rb\nc"}, {"a\r\n", "b\r\n", "c"}},
        {"CrAtTheEndThenItsLf", {"a\r", "\nb\r\n"}, {"a\r\n", "b\r\n"}},
        {"OnlyTheLfOfACrLf", {"a\r", "\n"}, {"a\r\n"}},
    };
    for (const Case& c : cases) {
        RecordingStream sink;
        TIdDotStuffingStream stream(sink);
        for (const std::string& w : c.writes) stream.Write(w.data(), static_cast<std::int64_t>(w.size()));
        EXPECT_EQ(sink.Writes, c.sent) << c.name;
    }
}

TEST(DotStuffingStream, ContinuesMidLineWhenToldSo) {
    base::TMemoryStream sink;
    // With false the stream takes its first byte as the middle of a line, so the first dot stays
    // single and only the one after CRLF is doubled.
    TIdDotStuffingStream stream(sink, false);
    stream.Write(".a\r\n.b", 6);
    EXPECT_EQ(sink.Data(), ".a\r\n..b");
    // The last byte written was "b", so a dot in a next write would not be doubled.
    EXPECT_FALSE(stream.AtLineStart());
    EXPECT_EQ(TIdDotStuffingStream::Apply(".a\r\n.b", false), ".a\r\n..b");
}

}  // namespace
