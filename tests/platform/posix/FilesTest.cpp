#include "platform/Files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <filesystem>
#include <fstream>

#include "base/CodePage1251.h"
#include "base/Exception.h"
#include "platform/SystemText.h"
#include "support/ScratchDir.h"

namespace {

using base::W;

// Paths are program text, in the working code page; the file system holds their UTF-8 names.
class Files : public testing::Test {
protected:
    void SetUp() override { platform::SetWorkingCodePage(1251); }
    support::ScratchDir dir_;
};

TEST_F(Files, FileStreamReadsAndNamesTheMissingFile) {
    std::filesystem::create_directory(dir_.File("Отчёты"));
    dir_.Write("Отчёты/data.bin", std::string("\0\x01\xff", 3));
    const std::string folder = W(dir_.File("Отчёты"));
    platform::TFileStream f(folder + "/data.bin");
    EXPECT_EQ(f.Size(), 3);
    char buf[4] = {};
    f.ReadBuffer(buf, 3);
    EXPECT_EQ(static_cast<unsigned char>(buf[2]), 0xFF);

    try {
        platform::TFileStream g(folder + "/missing.usr");
        FAIL() << "opened a missing file";
    } catch (const base::EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Cannot open file \"" + folder + "/missing.usr\". No such file or directory");
    }
    EXPECT_THROW(platform::TFileStream{folder}, base::EFOpenError);
}

TEST_F(Files, AppendToFileCreatesTheFileThenAppends) {
    std::filesystem::create_directory(dir_.File("Консультант"));
    const std::string path = W(dir_.File("Консультант")) + "/maillog.txt";
    EXPECT_TRUE(platform::AppendToFile(path, W("первая\r\n")));
    EXPECT_TRUE(platform::AppendToFile(path, "second\r\n"));
    EXPECT_EQ(support::ReadFileBytes(dir_.File("Консультант/maillog.txt")), W("первая\r\n") + "second\r\n");
    const auto missing = platform::AppendToFile(W(dir_.File("нет/maillog.txt")), "x");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.Error(), (platform::SysError{ENOENT, "No such file or directory"}));
}

TEST(SystemText, ConvertsWithTheWorkingCodePage) {
    platform::SetWorkingCodePage(1251);
    EXPECT_EQ(platform::ToSystemText(W("Консультант")), "Консультант");
    EXPECT_EQ(platform::FromSystemText("/home/Консультант"), W("/home/Консультант"));
    platform::SetWorkingCodePage(1252);
    EXPECT_EQ(platform::ToSystemText("M\xFCller"), "Müller");
    EXPECT_EQ(platform::FromSystemText("Müller Консультант"), "M\xFCller ???????????");
    platform::SetWorkingCodePage(1251);
}

// The system's reason in the locale's language reaches the program in its code page.
TEST(SystemText, ErrorTextInTheLocalesLanguage) {
    platform::SetWorkingCodePage(1251);
    const std::string before = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "ru_RU.UTF-8") == nullptr) GTEST_SKIP() << "the locale ru_RU.UTF-8 is not generated";
    const std::string russian = platform::SystemErrorText(ENOENT);
    std::setlocale(LC_ALL, before.c_str());
    EXPECT_EQ(russian, W("Нет такого файла или каталога"));
    EXPECT_EQ(platform::SystemErrorText(ENOENT), "No such file or directory");
}

}  // namespace
