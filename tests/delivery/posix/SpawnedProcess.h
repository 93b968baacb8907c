/*
 * Starts a real program for a test and owns it until Stop or the destructor kills and reaps it.
 * The constructor waits until the child's command line can be read from /proc, for about a second
 * at most, so that a test can inspect the process list right after construction.
 */
#pragma once
// A real child process for the process-watch tests, killed and reaped at the end.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <string>
#include <vector>

extern char** environ;

namespace support {

class SpawnedProcess {
public:
    SpawnedProcess(const std::string& program, std::vector<std::string> argv, const std::string& workDir = {}) {
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The folder change happens in the child only; the test program keeps its own.
        if (!workDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
        const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) throw std::runtime_error("cannot start " + program);
        WaitForCommandLine();
    }
    ~SpawnedProcess() { Stop(); }
    SpawnedProcess(const SpawnedProcess&) = delete;
    SpawnedProcess& operator=(const SpawnedProcess&) = delete;

    pid_t Pid() const { return pid_; }
    void Stop() {
        // The destructor calls Stop again after an explicit one. Without this check kill would get
        // -1, which addresses every process the user may signal.
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    // The new program's arguments show a moment after the spawn returns.
    void WaitForCommandLine() const {
        const std::string file = "/proc/" + std::to_string(pid_) + "/cmdline";
        // The file is opened afresh in each round, and a missing or empty one gives end of file at
        // the first read. After 200 rounds of 5 ms the wait ends without an error.
        for (int i = 0; i < 200; ++i) {
            std::ifstream in(file);
            if (in.get() != std::char_traits<char>::eof()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    pid_t pid_ = -1;
};

}  // namespace support
