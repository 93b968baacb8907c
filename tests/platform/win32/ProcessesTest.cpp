/*
 * Starts a small Windows program from a scratch folder and checks that the process table lists it,
 * gives its path and drops it once it has ended. ConsExe owns the running process and ends it when
 * it goes out of scope; the fixture owns the folder, which therefore outlives the process. The
 * last test reads the table in one thread while another keeps starting and ending programs.
 */
#include "platform/Processes.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "base/TextUtil.h"
#include "support/ScratchDir.h"
#include "support/win32/LinuxSide.h"

namespace {

// The stand-in for the update, a real Windows program, started in this Wine prefix.
class ConsExe {
public:
    // seconds is passed on as the program's one argument. The constructor waits for the path to be
    // readable, up to 500 times at 10 ms, and goes on without an error if it is not.
    explicit ConsExe(const std::string& program, const std::string& seconds = "30") {
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        // Quoted because the path may hold spaces. CreateProcessA takes a writable buffer, hence a
        // string of its own.
        std::string commandLine = "\"" + program + "\" " + seconds;
        if (!CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &startup, &info_))
            throw std::runtime_error("cannot start " + program + ": error " + std::to_string(GetLastError()));
        // Closing this handle does not touch the running thread; the process handle is all that
        // Stop needs.
        CloseHandle(info_.hThread);
        // Its modules are there only once the new process has been set up.
        for (int i = 0; i < 500 && !platform::SystemProcesses().ExecutablePath(Pid(), 301); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~ConsExe() { Stop(); }
    ConsExe(const ConsExe&) = delete;
    ConsExe& operator=(const ConsExe&) = delete;
    int Pid() const { return static_cast<int>(info_.dwProcessId); }
    // May be called twice, by a test and then by the destructor, as the null handle marks the work
    // as done. It waits for the end because TerminateProcess returns before the process is gone.
    void Stop() {
        if (info_.hProcess == nullptr) return;
        TerminateProcess(info_.hProcess, 1);
        WaitForSingleObject(info_.hProcess, 10000);
        CloseHandle(info_.hProcess);
        info_.hProcess = nullptr;
    }

private:
    // While hProcess is open Windows does not give the process id to another process.
    PROCESS_INFORMATION info_{};
};

class Win32Processes : public testing::Test {
protected:
    // A copy in a folder of the test's own, so that no other run's cons.exe is taken for it.
    std::string CopyStub(const std::string& name) {
        const std::string to = dir_.File(name);
        // The stub's path is a Linux one and has to be turned into its Windows form first. FALSE
        // lets the copy replace a file of that name.
        if (!CopyFileA(support::WindowsPathOfLinuxPath(DELVORIN_CONS_STUB).c_str(), to.c_str(), FALSE))
            throw std::runtime_error("cannot copy the cons.exe stand-in to " + to);
        return to;
    }
    support::ScratchDir dir_;
};

TEST_F(Win32Processes, ARunningProgramIsListedWithItsPathUntilItEnds) {
    const std::string program = CopyStub("CONS.EXE");
    ConsExe cons(program);
    const platform::ProcessTable& table = platform::SystemProcesses();
    const std::vector<int> ids = table.ProcessIds();
    ASSERT_NE(std::find(ids.begin(), ids.end(), cons.Pid()), ids.end());
    const auto path = table.ExecutablePath(cons.Pid(), 301);
    ASSERT_TRUE(path.has_value());
    // Compared without regard to case, as Windows may report a path in other letters than it was
    // started with.
    EXPECT_TRUE(base::SameText(*path, program)) << *path;
    EXPECT_TRUE(std::find(ids.begin(), ids.end(), static_cast<int>(GetCurrentProcessId())) != ids.end())
        << "the list holds this test too";

    const int pid = cons.Pid();
    cons.Stop();
    EXPECT_FALSE(table.ExecutablePath(pid, 301).has_value()) << "an ended process is left out";
}

// A long path is shortened, not refused: with a limit of 10, C:\Temp\x\cons.exe would come back as
// C:\Temp\x\.
TEST_F(Win32Processes, APathIsCutToTheLengthAsked) {
    const std::string program = CopyStub("cons.exe");
    ConsExe cons(program);
    const auto path = platform::SystemProcesses().ExecutablePath(cons.Pid(), 10);
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(path->size(), 10u);
    EXPECT_TRUE(base::SameText(*path, program.substr(0, 10)));
}

// Processes that end at once, looked into while they end: one gone in the middle is simply not there.
TEST_F(Win32Processes, AProcessEndingWhileItIsReadIsNoError) {
    const std::string program = CopyStub("cons.exe");
    std::atomic<int> child{0};
    std::atomic<bool> stop{false};
    std::thread churn([&] {
        while (!stop) {
            // Lives for one round of the loop, so each process is ended and waited for before the
            // next one starts.
            ConsExe brief(program, "0");
            child = brief.Pid();
        }
    });
    const platform::ProcessTable& table = platform::SystemProcesses();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (std::chrono::steady_clock::now() < end) {
        // This test's own process is running, so an empty list would mean that the reading failed.
        EXPECT_FALSE(table.ProcessIds().empty());
        // Zero means that no program has been started yet. Whether a path comes back is left open,
        // since the process may be gone already.
        if (const int pid = child) table.ExecutablePath(pid, 301);
    }
    stop = true;
    // The thread uses program, child and stop by reference, so it has to end before they do.
    churn.join();
}

}  // namespace
