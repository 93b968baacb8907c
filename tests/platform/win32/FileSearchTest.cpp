// Names in the system's code page (Windows-1251 here: the program runs with a Russian locale).
#include "platform/FileSearch.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "base/CodePage1251.h"
#include "support/ScratchDir.h"

namespace {

using base::W;

// CREATE_NEW refuses a name that exists, in any case of its letters, so a clash between test files
// shows up here.
void MakeFile(const std::string& path) {
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    CloseHandle(file);
}

// A folder loses its last separator, except at a drive's root: C:\Delvorin.exe gives C:\, because
// C: alone means the current folder of that drive. A name without any folder gives an empty text.
TEST(Win32Paths, SeparatorsAndDriveRoots) {
    struct Case {
        const char* path;
        const char* folder;
    };
    for (const Case& c : {Case{"C:\\K\\receive\\LAST_REC.TXT", "C:\\K\\receive"}, Case{"C:/K/Delvorin.exe", "C:/K"},
                          Case{"C:\\Delvorin.exe", "C:\\"}, Case{"C:/Delvorin.exe", "C:/"}, Case{"C:Delvorin.exe", "C:"},
                          Case{"\\\\server\\kplus\\Delvorin.exe", "\\\\server\\kplus"}, Case{"Delvorin.exe", ""}})
        EXPECT_EQ(platform::FolderOf(c.path), c.folder) << c.path;
    // A separator is added where the folder does not end in one, and C:/K/ keeps its own slash. An
    // empty folder adds nothing, as a leading backslash would turn the name into a path from the
    // root.
    EXPECT_EQ(platform::JoinPath("C:\\K", "receive"), "C:\\K\\receive");
    EXPECT_EQ(platform::JoinPath("C:\\K\\", "receive"), "C:\\K\\receive");
    EXPECT_EQ(platform::JoinPath("C:/K/", "receive"), "C:/K/receive");
    EXPECT_EQ(platform::JoinPath("C:\\", "receive"), "C:\\receive");
    EXPECT_EQ(platform::JoinPath("", "receive"), "receive");
}

TEST(Win32Paths, CyrillicNamesAreFoundInTheCodePageWithoutRegardToCase) {
    const support::ScratchDir dir;
    const std::string folder = dir.File(W("Консультант"));
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << GetLastError();
    ASSERT_TRUE(CreateDirectoryA(platform::JoinPath(folder, "RECEIVE").c_str(), nullptr));
    // Asked for in small letters, the folder must come back as RECEIVE, the spelling it has on
    // disk.
    const std::string receive = platform::JoinPath(folder, platform::ExistingName(folder, "receive"));
    EXPECT_EQ(receive, folder + "\\RECEIVE");
    MakeFile(platform::JoinPath(receive, "cons0002.usr"));
    MakeFile(platform::JoinPath(receive, "CONS0001.USR"));
    MakeFile(platform::JoinPath(receive, W("Отчёт.txt")));
    MakeFile(platform::JoinPath(receive, "CONS0001.USR.bak"));

    // CONS0001.USR comes first although it was created second, so the order is not that of
    // creation. CONS0001.USR.bak stays out because the pattern has to cover the whole name.
    EXPECT_EQ(platform::FindEntries(receive, "CONS*.usr"), (std::vector<std::string>{"CONS0001.USR", "cons0002.usr"}));
    EXPECT_EQ(platform::FindEntries(receive, W("отчёт.*")), std::vector<std::string>{}) << "only ASCII letters fold";
    // The Cyrillic part matches letter for letter here, and TXT folds to txt, so the file is
    // found.
    EXPECT_EQ(platform::FindEntries(receive, W("Отчёт.TXT")), std::vector<std::string>{W("Отчёт.txt")});
    EXPECT_EQ(platform::ExistingName(dir.Path(), W("Консультант")), W("Консультант"));
    // A folder that does not exist gives an empty list, not an error.
    EXPECT_EQ(platform::FindEntries(folder + "\\missing", "*"), std::vector<std::string>{});
}

}  // namespace
