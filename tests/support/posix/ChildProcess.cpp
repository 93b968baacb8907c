/*
 * Starts a program with its standard input and output on two pipes; standard error stays the
 * parent's. FillBuffer appends what the child prints to buffered_. Wait closes the input, reaps
 * the child and keeps the exit code, and a kept code tells the destructor that there is no child
 * left to stop.
 */
#include "support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace support {
namespace {

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

void ClosePipe(int (&fds)[2]) noexcept {
    for (int& fd : fds) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv) {
    int in[2] = {-1, -1};
    int out[2] = {-1, -1};
    // O_CLOEXEC keeps the parent's ends out of the child, which would otherwise hold a writer of
    // its own input and never see that input end. The copies that dup2 makes as 0 and 1 do not
    // carry the flag.
    if (::pipe2(in, O_CLOEXEC) != 0) Fail("pipe");
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ClosePipe(in);
        Fail("pipe");
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    if (rc != 0) {
        ::close(in[1]);
        ::close(out[0]);
        // posix_spawn returns its error instead of setting errno, which is what Fail reads. It is
        // set after the closes, since those may change errno.
        errno = rc;
        Fail("cannot start " + argv.at(0));
    }
    pid_ = pid;
    stdin_ = in[1];
    stdout_ = out[0];
}

ChildProcess::~ChildProcess() {
    CloseStdin();
    if (!exitCode_ && pid_ > 0) {
        ::kill(pid_, SIGTERM);
        using namespace std::chrono;
        const auto deadline = steady_clock::now() + seconds(3);
        int status = 0;
        // Zero means that the child still runs. It has 3 seconds to act on SIGTERM; SIGKILL cannot
        // be caught or ignored, so the waitpid after it may block.
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (steady_clock::now() > deadline) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(milliseconds(10));
        }
    }
    if (stdout_ >= 0) ::close(static_cast<int>(stdout_));
}

void ChildProcess::CloseStdin() noexcept {
    if (stdin_ >= 0) ::close(static_cast<int>(stdin_));
    stdin_ = -1;
}

bool ChildProcess::FillBuffer(std::chrono::milliseconds timeout) {
    pollfd p{static_cast<int>(stdout_), POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&p, 1, static_cast<int>(timeout.count()));
    } while (ready < 0 && errno == EINTR);
    // Zero is the time running out; a negative timeout makes poll wait without limit.
    if (ready <= 0) return false;
    char chunk[4096];
    ssize_t n;
    do {
        n = ::read(static_cast<int>(stdout_), chunk, sizeof chunk);
    } while (n < 0 && errno == EINTR);
    // Zero bytes mean the end of the output: no process holds the write end any more.
    if (n <= 0) return false;
    buffered_.append(chunk, static_cast<std::size_t>(n));
    return true;
}

int ChildProcess::Wait() {
    if (exitCode_) return *exitCode_;
    CloseStdin();
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal gets the shell's form of exit code: SIGTERM, 15, gives 143.
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return *exitCode_;
}

}  // namespace support
