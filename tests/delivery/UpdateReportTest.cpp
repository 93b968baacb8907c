/*
 * Loads an update's report file into the fake letter memo and checks the resulting lines: a single
 * success line when nothing in the file stands out, otherwise a warning followed by the file's
 * lines. Further tests follow the memo's modified mark and the error for a missing file. The
 * reports are real files in a scratch folder.
 */
#include "delivery/UpdateReport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "ReportMemoFake.h"
#include "base/CodePage1251.h"
#include "base/Exception.h"
#include "support/ScratchDir.h"

namespace {

using base::W;

std::vector<std::string> LinesOf(const deliverytest::Memo& memo) { return memo.lines.Items(); }

TEST(UpdateReport, TheMarkerDecidesBetweenSuccessAndTheWholeFile) {
    const std::string success = W("Пополнение прошло успешно ");
    const std::string warning = W("Пополнение прошло неровно вот текст LAST_RAC.TXT");
    struct Case {
        const char* name;
        std::string file;
        std::vector<std::string> memo;
    };
    // The lines that pass here have "=" before their last four digits; "#" or "X" in that place
    // brings in the warning. One such line is enough to show the whole file, including the lines
    // that pass, as in the heading case.
    const Case cases[] = {
        {"every line correct", "Bank A, 2010 =0001\r\nBank B =0002\r\n", {success}},
        {"empty file", "", {success}},
        {"blank and empty short lines say nothing", "Bank A =0001\r\n\r\n   \r\nBank B =0002", {success}},
        {"a heading line", "Bank A =0001\nROS, base #0003\nBank C =0001\n",
         {warning, "Bank A =0001", "ROS, base #0003", "Bank C =0001"}},
        {"a single further line", "broken line X0001", {warning, "broken line X0001"}},
        {"a short line that is not blank", "Bank A =0001\r\nabc\r\n", {warning, "Bank A =0001", "abc"}},
        {"CR alone ends lines too", "Bank A =0001\rBank B #0001\r", {warning, "Bank A =0001", "Bank B #0001"}},
    };
    for (const Case& c : cases) {
        support::ScratchDir dir;
        deliverytest::Memo memo;
        // Earlier text must vanish in each case, since no expected list contains it.
        memo.SetText("typed by the user\r\n");
        delivery::LoadUpdateReport(dir.Write("LAST_REC.TXT", c.file), memo);
        EXPECT_EQ(LinesOf(memo), c.memo) << c.name;
    }
}

TEST(UpdateReport, TheMarkIsSetOnceTheMemoIsWrittenAndTheFileIsRead) {
    support::ScratchDir dir;
    deliverytest::Memo memo;
    delivery::LoadUpdateReport(dir.Write("LAST_REC.TXT", "Bank A =0001\r\n"), memo);
    EXPECT_TRUE(memo.modified);  // the success line was added

    // The warning replaces the whole text (mark cleared) and inserts its line (mark set again).
    delivery::LoadUpdateReport(dir.Write("LAST_REC.TXT", W("Банк Ф, Москва #0001\r\n")), memo);
    EXPECT_TRUE(memo.modified);
    // The warning and the file's one line.
    EXPECT_EQ(memo.lines.Count(), 2);
}

TEST(UpdateReport, MissingFileEmptiesTheMemoAndRaises) {
    support::ScratchDir dir;
    deliverytest::Memo memo;
    // Add also sets the modified mark, so the checks at the end show that both text and mark were
    // cleared although the load failed.
    memo.Add("user text");
    const std::string path = dir.File("LAST_REC.TXT");
    try {
        delivery::LoadUpdateReport(path, memo);
        FAIL() << "no error";
    } catch (const base::EFOpenError& error) {
        EXPECT_THAT(error.Message(), ::testing::StartsWith("Cannot open file \"" + path + "\". "));
    }
    EXPECT_TRUE(memo.lines.Empty());
    EXPECT_FALSE(memo.modified);
}

}  // namespace
