#include "platform/Processes.h"

#include <gtest/gtest.h>

namespace {

struct ListedCase {
    std::string executable;
    std::vector<std::string> commandLine;
    std::string listed;
    friend void PrintTo(const ListedCase& c, std::ostream* os) { *os << c.executable << " -> " << c.listed; }
};

class ListedPath : public testing::TestWithParam<ListedCase> {};

TEST_P(ListedPath, WineProgramsShowTheProgramWineRuns) {
    EXPECT_EQ(platform::ListedProgramPath(GetParam().executable, GetParam().commandLine), GetParam().listed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListedPath,
    testing::Values(
        ListedCase{"/usr/bin/sleep", {"sleep", "30"}, "/usr/bin/sleep"},
        ListedCase{"/usr/lib/wine/wine64-preloader", {"C:\\Consultant\\cons.exe", "/adm"}, "C:\\Consultant\\cons.exe"},
        ListedCase{"/usr/lib/wine/wine64", {"\\\\server\\kplus\\CONS.EXE"}, "\\\\server\\kplus\\CONS.EXE"},
        ListedCase{"/usr/bin/wine", {"wine", "C:\\Consultant\\cons.exe"}, "C:\\Consultant\\cons.exe"},
        ListedCase{"/usr/bin/wine", {"wine", "/home/k/.wine/drive_c/K/cons.exe"}, "/home/k/.wine/drive_c/K/cons.exe"},
        ListedCase{"/usr/bin/wine", {"wine", "--version"}, "/usr/bin/wine"},
        ListedCase{"/usr/bin/wine", {"wine"}, "/usr/bin/wine"},
        // Only Wine's loader names another program; any other program stays itself.
        ListedCase{"/usr/bin/cat", {"cat", "C:\\Consultant\\cons.exe"}, "/usr/bin/cat"},
        ListedCase{"/usr/bin/zombie", {}, "/usr/bin/zombie"}));

}  // namespace
