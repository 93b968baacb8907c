#include "delivery/ProcessWatch.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "SpawnedProcess.h"
#include "support/ScratchDir.h"

namespace {

using delivery::GetProcessPaths;
using delivery::IsProcessRunning;

// A made-up process list: ids in order, nullopt for a process that cannot be looked into.
class FakeTable final : public platform::ProcessTable {
public:
    void Add(int pid, std::optional<std::string> path) {
        ids_.push_back(pid);
        paths_[pid] = std::move(path);
    }
    std::vector<int> ProcessIds() const override { return ids_; }
    std::optional<std::string> ExecutablePath(int pid, std::size_t maxLength) const override {
        auto path = paths_.at(pid);
        if (path && path->size() > maxLength) path->resize(maxLength);
        return path;
    }

private:
    std::vector<int> ids_;
    std::map<int, std::optional<std::string>> paths_;
};

// The machine's processes, narrowed to the ones a test started, so parallel tests do not interfere.
class OnlyThese final : public platform::ProcessTable {
public:
    explicit OnlyThese(std::vector<int> ids) : ids_(std::move(ids)) {}
    std::vector<int> ProcessIds() const override { return ids_; }
    std::optional<std::string> ExecutablePath(int pid, std::size_t maxLength) const override {
        return platform::SystemProcesses().ExecutablePath(pid, maxLength);
    }

private:
    std::vector<int> ids_;
};

FakeTable TableOf(std::initializer_list<std::string> paths) {
    FakeTable table;
    int pid = 100;
    for (const auto& p : paths) table.Add(pid++, p);
    return table;
}

struct MatchCase {
    std::string running;
    std::string asked;
    bool byFullPath;
    bool expected;
    friend void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.running << " ? " << c.asked; }
};

class FileNameMatch : public testing::TestWithParam<MatchCase> {};

TEST_P(FileNameMatch, ComparesFileNameOrWholePath) {
    const MatchCase& c = GetParam();
    const FakeTable table = TableOf({"/usr/lib/systemd/systemd", c.running, "/usr/bin/bash"});
    EXPECT_EQ(IsProcessRunning(c.asked, c.byFullPath, table), c.expected) << c.running << " vs " << c.asked;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileNameMatch,
    testing::Values(MatchCase{"C:\\Consultant\\CONS.EXE", "cons.exe", false, true},
                    MatchCase{"C:\\Tools\\mycons.exe", "cons.exe", false, false},
                    MatchCase{"C:\\Consultant\\cons.exe.bak", "cons.exe", false, false},
                    MatchCase{"/home/k/.wine/drive_c/Consultant/cons.exe", "CONS.EXE", false, true},
                    MatchCase{"Z:cons.exe", "cons.exe", false, true},
                    MatchCase{"C:\\Consultant\\CONS.EXE", "c:\\consultant\\cons.exe", true, true},
                    MatchCase{"C:\\Consultant\\CONS.EXE", "cons.exe", true, false},
                    // Only a to z fold: Cyrillic "с" (0xF1) is not "С" (0xD1).
                    MatchCase{"C:\\K\\\xD1ons.exe", "\xF1ons.exe", false, false},
                    MatchCase{"C:\\K\\\xF1ons.exe", "\xF1ONS.EXE", false, true}));

TEST(ProcessWatch, EveryIdIsExamined) {
    FakeTable table;
    for (int i = 0; i < 5000; ++i) table.Add(i + 1, "/usr/bin/other");
    table.Add(9000, "C:\\Consultant\\cons.exe");
    EXPECT_TRUE(IsProcessRunning("cons.exe", false, table));
}

TEST(ProcessWatch, PathsAreCutAt301AndUnreadableProcessesLeftOut) {
    FakeTable table;
    const std::string longPath = "C:\\" + std::string(290, 'd') + "\\cons.exe";  // 303 characters
    table.Add(1, "/first");
    table.Add(2, std::nullopt);  // another user's process or one that just ended
    table.Add(3, longPath);
    table.Add(4, "/last");

    base::TStringList list;
    list.Add("kept");
    GetProcessPaths(list, table);
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list[0], "kept");
    EXPECT_EQ(list[1], "/first");
    EXPECT_EQ(list[2], longPath.substr(0, 301));
    EXPECT_EQ(list[3], "/last");
    EXPECT_FALSE(IsProcessRunning("cons.exe", false, table));  // its name is cut to "cons.e"
}

TEST(ProcessWatch, NoProcessesMeansNotRunning) {
    EXPECT_FALSE(IsProcessRunning("cons.exe", false, FakeTable{}));
}

class RealProcesses : public testing::Test {
protected:
    // A program of our own under another name, as the update's program would be.
    std::string CopyProgram(const std::string& from, const std::string& name) {
        const std::string to = dir_.File(name);
        std::filesystem::copy_file(from, to);
        std::filesystem::permissions(to, std::filesystem::perms::owner_all);
        return to;
    }
    support::ScratchDir dir_;
};

TEST_F(RealProcesses, FindsRunningConsExeAndLosesItWhenItEnds) {
    const std::string cons = CopyProgram("/bin/sleep", "cons.exe");
    support::SpawnedProcess child(cons, {cons, "30"});

    EXPECT_TRUE(IsProcessRunning("CONS.EXE", false));
    base::TStringList all;
    GetProcessPaths(all);
    EXPECT_NE(all.IndexOf(cons), -1) << "the full path is listed";
    EXPECT_NE(all.IndexOf(std::filesystem::read_symlink("/proc/self/exe").string()), -1) << "so is this test";

    const OnlyThese ours({child.Pid()});
    EXPECT_TRUE(IsProcessRunning(cons, true, ours));
    child.Stop();
    EXPECT_FALSE(IsProcessRunning("cons.exe", false, ours)) << "an ended process is left out";
}

// Stand-ins for Wine's loader in the forms that real Wine shows too briefly to catch at will.
TEST_F(RealProcesses, ProgramUnderWineIsListedAsTheProgram) {
    // The first moments of "wine cons.exe 60" in its folder: the loader's command line. The loader
    // here is cat waiting on a pipe named cons.exe, so the process stays until killed.
    const std::string loader = CopyProgram("/bin/cat", "wine64");
    ASSERT_EQ(mkfifo(dir_.File("cons.exe").c_str(), 0600), 0);
    support::SpawnedProcess starting(loader, {"/usr/lib/wine/wine64", "cons.exe"}, dir_.Path());

    // Then the command line that Wine rewrites, with a Windows path.
    const std::string sleeper = CopyProgram("/bin/sleep", "wine64-preloader");
    support::SpawnedProcess rewritten(sleeper, {"C:\\Consultant\\CONS.EXE", "30"});

    const OnlyThese ours({starting.Pid(), rewritten.Pid()});
    base::TStringList list;
    GetProcessPaths(list, ours);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[0], dir_.File("cons.exe"));
    EXPECT_EQ(list[1], "C:\\Consultant\\CONS.EXE");
    EXPECT_TRUE(IsProcessRunning("cons.exe", false, ours));
    EXPECT_TRUE(IsProcessRunning(dir_.File("cons.exe"), true, ours));
    EXPECT_TRUE(IsProcessRunning("cons.exe", false)) << "also in the whole process list";
}

// Children that only wait: each a cat reading one pipe whose only writer is this test, so all end
// when it closes, or when the test program ends however it ends. Spawned, not forked: a fork of a
// sanitizer build costs milliseconds each.
class IdleChildren {
public:
    explicit IdleChildren(int count) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        writer_ = fds[1];
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
        char program[] = "/bin/cat";
        char* argv[] = {program, nullptr};
        for (int i = 0; i < count; ++i) {
            pid_t pid = 0;
            if (posix_spawn(&pid, program, &actions, nullptr, argv, environ) != 0) break;
            pids_.push_back(pid);
        }
        posix_spawn_file_actions_destroy(&actions);
        close(fds[0]);
    }
    ~IdleChildren() {
        if (writer_ >= 0) close(writer_);
        for (pid_t pid : pids_) waitpid(pid, nullptr, 0);
    }
    std::size_t Count() const { return pids_.size(); }

private:
    int writer_ = -1;
    std::vector<pid_t> pids_;
};

TEST_F(RealProcesses, ConsExeListedAfterMoreThan1024ProcessesIsSeen) {
    const IdleChildren crowd(1100);
    ASSERT_EQ(crowd.Count(), 1100u);
    const std::string cons = CopyProgram("/bin/sleep", "cons.exe");
    support::SpawnedProcess update(cons, {cons, "30"});

    const std::vector<int> ids = platform::SystemProcesses().ProcessIds();
    const auto at = std::find(ids.begin(), ids.end(), update.Pid());
    ASSERT_NE(at, ids.end());
    if (at - ids.begin() < 1024) GTEST_SKIP() << "process ids wrapped round: cons.exe is listed early";
    base::TStringList all;
    GetProcessPaths(all);
    EXPECT_GT(all.Count(), 1100);
    EXPECT_NE(all.IndexOf(cons), -1);
    EXPECT_TRUE(IsProcessRunning("cons.exe", false));
}

TEST_F(RealProcesses, OtherProgramWithWindowsPathArgumentKeepsItsOwnPath) {
    const std::string tool = CopyProgram("/bin/cat", "tool");
    const std::string windowsPath = "C:\\Consultant\\cons.exe";
    ASSERT_EQ(mkfifo(dir_.File(windowsPath).c_str(), 0600), 0);
    support::SpawnedProcess child(tool, {"tool", windowsPath}, dir_.Path());

    const OnlyThese ours({child.Pid()});
    base::TStringList list;
    GetProcessPaths(list, ours);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list[0], tool);
}

}  // namespace
