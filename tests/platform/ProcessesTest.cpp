#include "platform/Processes.h"
#include "platform/posix/ListedProgramPath.h"

#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

extern char** environ;

namespace {

struct ListedCase {
    std::string executable;
    std::vector<std::string> commandLine;
    std::string listed;
    friend void PrintTo(const ListedCase& c, std::ostream* os) { *os << c.executable << " -> " << c.listed; }
};

class ListedPath : public testing::TestWithParam<ListedCase> {};

// Each process runs in the folder /k.
TEST_P(ListedPath, WineProgramsShowTheProgramWineRuns) {
    EXPECT_EQ(platform::ListedProgramPath(GetParam().executable, GetParam().commandLine, "/k"),
              GetParam().listed);
}

const std::string kLoader = "/usr/lib/wine/wine64";

INSTANTIATE_TEST_SUITE_P(
    Cases, ListedPath,
    testing::Values(
        ListedCase{"/usr/bin/sleep", {"sleep", "30"}, "/usr/bin/sleep"},
        // What Wine's loader shows once the program runs: the name or path it was started with.
        ListedCase{kLoader, {"cons.exe", "60"}, "/k/cons.exe"},
        ListedCase{kLoader, {"cons.exe"}, "/k/cons.exe"},
        ListedCase{kLoader, {"Consultant/cons.exe"}, "/k/Consultant/cons.exe"},
        ListedCase{kLoader, {"/home/u/.wine/drive_c/Consultant/cons.exe", "/adm"}, "/home/u/.wine/drive_c/Consultant/cons.exe"},
        ListedCase{kLoader, {"C:\\Consultant\\cons.exe", "62"}, "C:\\Consultant\\cons.exe"},
        ListedCase{kLoader, {"\\\\server\\kplus\\CONS.EXE"}, "\\\\server\\kplus\\CONS.EXE"},
        ListedCase{kLoader, {"Consultant\\cons.exe"}, "Consultant\\cons.exe"},
        ListedCase{"/usr/lib/wine/wine64-preloader", {"C:\\Consultant\\cons.exe", "/adm"}, "C:\\Consultant\\cons.exe"},
        // The first moments: the loader's own command line, the program its first argument.
        ListedCase{kLoader, {kLoader, "cons.exe", "60"}, "/k/cons.exe"},
        ListedCase{kLoader, {kLoader, "/home/u/K/cons.exe"}, "/home/u/K/cons.exe"},
        ListedCase{kLoader, {kLoader, "C:\\Consultant\\cons.exe"}, "C:\\Consultant\\cons.exe"},
        ListedCase{"/usr/bin/wine", {"wine", "C:\\Consultant\\cons.exe"}, "C:\\Consultant\\cons.exe"},
        ListedCase{kLoader, {kLoader, "--version"}, kLoader},
        ListedCase{kLoader, {kLoader}, kLoader},
        // Only Wine's loader names another program; any other program stays itself.
        ListedCase{"/usr/bin/cat", {"cat", "C:\\Consultant\\cons.exe"}, "/usr/bin/cat"},
        ListedCase{"/usr/bin/cat", {"C:\\Consultant\\cons.exe"}, "/usr/bin/cat"},
        ListedCase{"/usr/bin/zombie", {}, "/usr/bin/zombie"}));

TEST(ListedPath, WithoutAWorkingFolderARelativeNameStaysAsGiven) {
    EXPECT_EQ(platform::ListedProgramPath(kLoader, {"cons.exe", "60"}, ""), "cons.exe");
}

// Children that end at once, each looked into over and over while it ends and is reaped: a process
// gone in the middle of being read is simply not there, never an error.
TEST(SystemProcesses, AProcessEndingWhileItIsReadIsNoError) {
    std::atomic<int> child{0};
    std::atomic<bool> stop{false};
    std::thread churn([&] {
        char program[] = "/bin/true";
        char* argv[] = {program, nullptr};
        while (!stop) {
            pid_t pid = 0;
            if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0) break;
            child = pid;
            waitpid(pid, nullptr, 0);
        }
    });
    const platform::ProcessTable& table = platform::SystemProcesses();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (std::chrono::steady_clock::now() < end) {
        const int pid = child;
        if (pid == 0) continue;
        try {
            table.ExecutablePath(pid, 301);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
            break;
        }
    }
    stop = true;
    churn.join();
}

}  // namespace
