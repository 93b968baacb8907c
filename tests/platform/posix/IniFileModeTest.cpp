/*
 * Changes one value in an INI file of mode 0640 and checks that mode, line endings and folder
 * contents survive the rewrite.
 */
#include "platform/IniFile.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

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

}  // namespace
