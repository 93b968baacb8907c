#include "delivery/MailLog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/CodePage1251.h"
#include "base/Exception.h"
#include "support/ScratchDir.h"

namespace {

TEST(MailLog, CreatesThenAppendsLinesEndedByCrLf) {
    support::ScratchDir dir;
    const std::string path = dir.File("maillog.txt");
    const std::string line = base::W("Файлы USR успешно отправлены: 21.06.2010 10:45:12");
    delivery::AppendLogLine(path, line);
    EXPECT_EQ(support::ReadFileBytes(path), line + "\r\n");

    dir.Write("maillog.txt", "earlier\r\n");
    delivery::AppendLogLine(path, "next");
    EXPECT_EQ(support::ReadFileBytes(path), "earlier\r\nnext\r\n");
}

TEST(MailLog, AFileThatCannotBeWrittenRaisesAnInputOutputError) {
    support::ScratchDir dir;
    // A regular file stands where the path below needs a folder, so no log can be created under
    // it.
    dir.Write("file", "");
    EXPECT_THROW(delivery::AppendLogLine(dir.File("file/maillog.txt"), "x"), base::EInOutError);
    EXPECT_THROW(delivery::AppendLogLine(dir.Path(), "x"), base::EInOutError);  // a folder
}

// The window starts at a line start within the last MaxBytes, wherever the cut falls.
TEST(MailLog, TheTailBeginsAtALineWithinTheLastBytes) {
    struct Case {
        std::string bytes;
        std::int64_t max;
        std::vector<std::string> lines;
        bool cut;
    };
    const Case cases[] = {
        {"one\r\ntwo\r\n", 10, {"one", "two"}, false},          // the whole file fits exactly
        {"one\r\ntwo\r\n", 9, {"two"}, true},                   // the window starts inside "one"
        {"one\r\ntwo\r\n", 5, {"two"}, true},                   // ... exactly at "two"
        {"one\r\ntwo\r\n", 4, {}, true},                        // no line starts within the window
        {"one\r\ntwo", 6, {"two"}, true},                          // the last line has no end yet
        {"", 4, {}, false},
    };
    for (const Case& c : cases) {
        support::ScratchDir dir;
        const delivery::LogTail tail = delivery::ReadLogTail(dir.Write("maillog.txt", c.bytes), c.max);
        EXPECT_EQ(tail.Lines.Items(), c.lines) << c.max;
        EXPECT_EQ(tail.Cut, c.cut) << c.max;
    }
    support::ScratchDir none;
    EXPECT_TRUE(delivery::ReadLogTail(none.File("maillog.txt"), 4).Lines.Empty());
}

}  // namespace
