#pragma once
// A child process for tests: its stdin and stdout are pipes to us, and it never outlives us.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace support {

class ChildProcess {
public:
    // Starts argv[0] (a full path) with the arguments; stderr stays ours. Raises std::runtime_error.
    explicit ChildProcess(const std::vector<std::string>& argv);
    // Ends the child (closing its stdin, then asking it to end, then forcing it) and reaps it.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // One line of the child's stdout without its line end; nothing when the time passes or
    // the output ends first.
    std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);
    // Everything the child writes until it closes its stdout.
    std::string ReadAll();
    // Waits for the child's end; its exit code, or 128 plus the signal that ended it.
    int Wait();
    int Pid() const noexcept { return pid_; }

private:
    // Adds what the child wrote to buffered_, waiting at most timeout (less than 0: no limit);
    // false when the time passed or the output ended first. Each system has its own.
    bool FillBuffer(std::chrono::milliseconds timeout);
    void CloseStdin() noexcept;

    int pid_ = -1;
    std::intptr_t process_ = -1;  // the system's handle of the child, where it has one besides the id
    std::intptr_t stdin_ = -1;
    std::intptr_t stdout_ = -1;
    std::string buffered_;
    std::optional<int> exitCode_;
};

}  // namespace support
