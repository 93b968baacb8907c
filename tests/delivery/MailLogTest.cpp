/*
 * Appends to a mail log through AppendLogLine and compares the whole file byte by byte, then
 * checks how an unwritable path is reported. Each test works in a scratch folder of its own.
 */
#include "delivery/MailLog.h"

#include <gtest/gtest.h>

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

}  // namespace
