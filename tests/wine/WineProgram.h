#pragma once
// A Windows program started through Debian's wine script, as a user starts it from a terminal: in
// a working folder, in the tests' own prefix. Its input is a pipe of ours (our cons.exe runs until
// it closes); its output goes to /dev/null, so that a Wine server it starts holds no pipe of ours.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace winetest {

// The prefix and the Wine settings for everything the tests start; the locale is a test's own.
inline void UseTestPrefix(const std::string& locale = "C.UTF-8") {
    setenv("WINEPREFIX", DELVORIN_WINE_PREFIX, 1);
    setenv("WINEDEBUG", "-all", 1);
    setenv("LC_ALL", locale.c_str(), 1);
}

// Copies the cross-built cons.exe into a folder and gives its path.
inline std::string PlaceConsExe(const std::string& folder) {
    std::filesystem::create_directories(folder);
    const std::string to = folder + "/cons.exe";
    std::filesystem::copy_file(DELVORIN_CONS_EXE, to, std::filesystem::copy_options::overwrite_existing);
    return to;
}

// The Windows path of a Unix path, through the prefix's drive Z: (the whole file system).
inline std::string ZDrivePath(const std::string& unixPath) {
    std::string path = "Z:" + unixPath;
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path;
}

class WineProgram {
public:
    // args follow "wine", as typed: {"cons.exe", "60"}, {"start", "/unix", PATH}.
    WineProgram(const std::vector<std::string>& args, const std::string& workDir) {
        std::vector<std::string> argv{DELVORIN_WINE};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> raw;
        for (std::string& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);
        int in[2];
        if (pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
        const int rc = posix_spawn(&pid_, raw[0], &actions, nullptr, raw.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        input_ = in[1];
        if (rc != 0) {
            close(input_);
            throw std::runtime_error("cannot start wine");
        }
    }
    ~WineProgram() {
        CloseInput();
        if (pid_ > 0 && !WaitForEnd(std::chrono::seconds(10))) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    WineProgram(const WineProgram&) = delete;
    WineProgram& operator=(const WineProgram&) = delete;

    pid_t Pid() const { return pid_; }
    void CloseInput() {
        if (input_ >= 0) close(input_);
        input_ = -1;
    }
    // Whether the wine script has become Wine's loader yet, its command line in place (an instant
    // after the program changes, the command line is still empty).
    bool IsLoader() const {
        const std::string proc = "/proc/" + std::to_string(pid_);
        std::error_code error;
        const auto exe = std::filesystem::read_symlink(proc + "/exe", error);
        std::ifstream commandLine(proc + "/cmdline");
        return !error && exe.filename() == "wine64" && commandLine.get() != std::char_traits<char>::eof();
    }
    bool WaitForEnd(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (pid_ > 0) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
};

}  // namespace winetest
