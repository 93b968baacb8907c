/*
 * Checks which program path is given for a process, above all for Wine's, where the executable is
 * the loader and the program has to be found in the command line. The table at the top feeds
 * made-up values straight to ListedProgramPath. The LoaderAway cases ask SystemProcesses about a
 * live process, a copy of cat named wine64, whose working folder and open folders differ from case
 * to case. The last test reads processes while they end, with one thread starting them and the
 * other looking.
 */
#include "platform/Processes.h"
#include "platform/posix/ListedProgramPath.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/ScratchDir.h"

// POSIX leaves the declaration of environ to the program that uses it.
extern char** environ;

namespace {

// The first two fields are what is known of a process, the third the path expected for it.
struct ListedCase {
    std::string executable;
    std::vector<std::string> commandLine;
    std::string listed;
    // Found by GoogleTest through the argument's type, so a failing case is shown as a readable
    // line.
    friend void PrintTo(const ListedCase& c, std::ostream* os) { *os << c.executable << " -> " << c.listed; }
};

class ListedPath : public testing::TestWithParam<ListedCase> {};

// Each process runs in the folder /k.
TEST_P(ListedPath, WineProgramsShowTheProgramWineRuns) {
    EXPECT_EQ(platform::ListedProgramPath(GetParam().executable, GetParam().commandLine, "/k"),
              GetParam().listed);
}

const std::string kLoader = "/usr/lib/wine/wine64";

// A relative name is joined to the working folder: "cons.exe" in /k gives /k/cons.exe. The
// separator matters: Consultant/cons.exe gains /k too, while Consultant\cons.exe, like a path with
// a drive or server, is left as it stands. When the first word is the loader itself the second is
// taken instead, unless it is missing or an option such as --version; then the loader's own path
// remains.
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

// A stand-in for Wine's loader started by name, caught while it is away from its folder, as Wine's
// is for a moment while it starts: cat under the loader's name, which fails on "cons.exe" where it
// is and then waits on its input.
class AwayLoader {
public:
    // Starts the process with its input on a pipe, its error output discarded and each folder of
    // held open, and returns once it can be seen under /proc or the wait has run out.
    AwayLoader(const std::string& loader, const std::string& workDir, const std::vector<std::string>& held) {
        int in[2];
        // Close-on-exec keeps the pipe's original ends out of the child. If it inherited the write
        // end, closing ours would not give it an end of input. The copy made on descriptor 0 does
        // survive.
        if (pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // Held folders get descriptors 3, 4 and so on, in the order given. The pipe is copied to 0
        // before this, because its read end may itself have one of these numbers and an open on
        // that number replaces it.
        int fd = 3;
        for (const std::string& folder : held) {
            posix_spawn_file_actions_addopen(&actions, fd++, folder.c_str(), O_RDONLY | O_DIRECTORY, 0);
        }
        posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
        // The first word is what the process shows as its own name; the file that runs is loader.
        // The "-" makes cat read its input, which keeps it alive for as long as the pipe stays
        // open.
        std::vector<std::string> argv{"/usr/lib/wine/wine64", "cons.exe", "-"};
        std::vector<char*> raw;
        // The pointers lead into the strings of argv, which must stay unchanged until the spawn is
        // done.
        for (std::string& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);
        const int rc = posix_spawn(&pid_, loader.c_str(), &actions, nullptr, raw.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The child has its own copy of the read end. Ours would serve no purpose.
        close(in[0]);
        input_ = in[1];
        if (rc != 0) throw std::runtime_error("cannot start " + loader);
        WaitUntilItRuns(loader);
    }
    // Closing the pipe already lets cat end, and the kill makes sure of it. waitpid comes last:
    // until then the process id cannot pass to another process, so the kill cannot hit a stranger.
    ~AwayLoader() {
        close(input_);
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    // A copy would close the same descriptor and kill the same process a second time.
    AwayLoader(const AwayLoader&) = delete;
    AwayLoader& operator=(const AwayLoader&) = delete;
    pid_t Pid() const { return pid_; }

private:
    // Until the exec is through, the child still shows the test program as its executable, and its
    // command line may be empty, so both are checked. It tries 400 times at 5 ms, about two
    // seconds, and then returns without an error, leaving the test's comparison to fail.
    void WaitUntilItRuns(const std::string& loader) const {
        const std::string proc = "/proc/" + std::to_string(pid_);
        for (int i = 0; i < 400; ++i) {
            // With an error code, a link that cannot be read gives an empty path, which simply
            // does not match, instead of an exception.
            std::error_code error;
            std::ifstream commandLine(proc + "/cmdline");
            if (std::filesystem::read_symlink(proc + "/exe", error) == loader &&
                commandLine.get() != std::char_traits<char>::eof()) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    pid_t pid_ = -1;
    int input_ = -1;
};

// workDir, held and listed are relative to the scratch folder; the test puts its path in front of
// them.
struct AwayCase {
    const char* name;
    const char* workDir;
    std::vector<std::string> held;
    const char* listed;
    friend void PrintTo(const AwayCase& c, std::ostream* os) { *os << c.name; }
};

class LoaderAway : public testing::TestWithParam<AwayCase> {};

TEST_P(LoaderAway, ProgramIsListedInTheFolderThatHasIt) {
    const support::ScratchDir dir;
    for (const char* folder : {"K", "prefix", "server"}) std::filesystem::create_directory(dir.File(folder));
    // K is the one folder with a cons.exe, so a path through K shows that the folders were
    // searched.
    dir.Write("K/cons.exe", "");
    const std::string loader = dir.File("wine64");
    std::filesystem::copy_file("/bin/cat", loader);
    std::filesystem::permissions(loader, std::filesystem::perms::owner_all);
    std::vector<std::string> held;
    for (const std::string& folder : GetParam().held) held.push_back(dir.File(folder));

    // Declared after dir, so it is destroyed first and the process has ended before its folder is
    // deleted.
    const AwayLoader process(loader, dir.File(GetParam().workDir), held);
    EXPECT_EQ(platform::SystemProcesses().ExecutablePath(process.Pid(), 4096), dir.File(GetParam().listed));
}

// In AmongOtherOpenFolders the process works in server and holds prefix on 3, K on 4 and server on
// 5. Of these K alone has the file, so K/cons.exe is expected.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoaderAway,
    testing::Values(AwayCase{"AtHome", "K", {}, "K/cons.exe"},
                    AwayCase{"InItsServerFolder", "server", {"K"}, "K/cons.exe"},
                    AwayCase{"AmongOtherOpenFolders", "server", {"prefix", "K", "server"}, "K/cons.exe"},
                    // Nothing tells where else the name was found: the working folder stands.
                    AwayCase{"HoldingNoFolderWithIt", "server", {"prefix"}, "server/cons.exe"}),
    [](const testing::TestParamInfo<AwayCase>& info) { return std::string(info.param.name); });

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
            // Published before the wait, so the reader can meet the process running, ended but not
            // reaped, or gone.
            child = pid;
            waitpid(pid, nullptr, 0);
        }
    });
    const platform::ProcessTable& table = platform::SystemProcesses();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (std::chrono::steady_clock::now() < end) {
        const int pid = child;
        // Zero means that no child has been started yet.
        if (pid == 0) continue;
        // The result does not matter, since a path and no path are both right here. An exception
        // must be caught inside the loop: if it left the test, the thread would be destroyed
        // unjoined and the whole program would end.
        try {
            table.ExecutablePath(pid, 301);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
            break;
        }
    }
    // Must come before the join, which otherwise would not return.
    stop = true;
    churn.join();
}

}  // namespace
