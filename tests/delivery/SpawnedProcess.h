/*
 * Starts a program with the given arguments and optional working folder, and owns the child until
 * it is killed and reaped. A failed spawn throws; the destructor calls Stop, which a test may also
 * call earlier.
 */
#pragma once
// A real child process for the process-watch tests, killed and reaped at the end.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace testsupport {

class SpawnedProcess {
public:
    SpawnedProcess(const std::string& program, std::vector<std::string> argv, const std::string& workDir = {}) {
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        // posix_spawn needs a null pointer at the end of the array. The other pointers lead into
        // argv, which must stay unchanged until the spawn.
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!workDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
        const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) throw std::runtime_error("cannot start " + program);
    }
    ~SpawnedProcess() { Stop(); }
    SpawnedProcess(const SpawnedProcess&) = delete;
    SpawnedProcess& operator=(const SpawnedProcess&) = delete;

    pid_t Pid() const { return pid_; }
    void Stop() {
        // Makes a second Stop harmless: pid_ is -1 by then, and kill with -1 would signal every
        // process the user may signal.
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

}  // namespace testsupport
