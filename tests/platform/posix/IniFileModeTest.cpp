#include "platform/IniFile.h"

#include "platform/FileReplace.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "support/ScratchDir.h"

namespace {

TEST(IniFileMode, RewriteKeepsTheFilesModeAndLeavesNothingBeside) {
    const support::ScratchDir dir;
    const std::string path = dir.Write("Delvorin.INI", "[SMTP]\r\nEmailSMTP=a\r\n");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    platform::TIniFile(path).WriteString("SMTP", "EmailSMTP", "b");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // st_mode also carries the file type, which the mask takes off.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // One entry is the file itself, so a temporary or backup copy would make it two.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
    EXPECT_EQ(support::ReadFileBytes(path), "[SMTP]\r\nEmailSMTP=b\r\n");
}

// The reason reaches the caller whichever way the file was to be written: beside an old one or in place.
TEST(FileReplace, SaysWhyTheFileCouldNotBeWritten) {
    const support::ScratchDir dir;
    const auto inMissingFolder = platform::ReplaceFileContents(dir.File("none/Delvorin.INI"), "x");
    ASSERT_FALSE(inMissingFolder);
    EXPECT_EQ(inMissingFolder.Error(), (platform::SysError{ENOENT, "No such file or directory"}));
    std::filesystem::create_directory(dir.File("folder"));
    const auto overFolder = platform::ReplaceFileContents(dir.File("folder"), "x");
    ASSERT_FALSE(overFolder);
    EXPECT_EQ(overFolder.Error().Code, EISDIR);
    EXPECT_TRUE(platform::ReplaceFileContents(dir.File("new.INI"), "x"));
    EXPECT_EQ(support::ReadFileBytes(dir.File("new.INI")), "x");
}

}  // namespace
