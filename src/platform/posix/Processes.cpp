#include "platform/Processes.h"
#include "platform/posix/ListedProgramPath.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <memory>
#include <thread>

#include "base/TextUtil.h"
#include "platform/SystemText.h"
#include "platform/posix/ListedProgramPath.h"
#include "platform/posix/Retry.h"
#include "platform/posix/UniqueFd.h"

namespace platform {
namespace {

struct DirCloser {
    void operator()(DIR* d) const noexcept { closedir(d); }
};

std::optional<int> PidOfName(const char* name) {
    int pid = 0;
    if (*name == '\0') return std::nullopt;
    for (const char* p = name; *p != '\0'; ++p) {
        if (!base::IsAsciiDigit(*p)) return std::nullopt;
        if (pid > 100000000) return std::nullopt;
        pid = pid * 10 + (*p - '0');
    }
    return pid;
}

std::string ProcFile(int pid, const char* leaf) { return "/proc/" + std::to_string(pid) + "/" + leaf; }

std::optional<std::string> ReadLink(const std::string& path) {
    std::array<char, 4096> buf{};
    const ssize_t n = readlink(path.c_str(), buf.data(), buf.size());
    if (n <= 0) return std::nullopt;
    return std::string(buf.data(), static_cast<std::size_t>(n));
}

// A process may end while it is read: what came before the failed read is all there is, and the
// failure must not stop the listing of the others.
std::string ReadProcFile(const std::string& path) {
    std::string raw;
    const posix::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.Valid()) return raw;
    std::array<char, 4096> buf{};
    for (;;) {
        const ssize_t n = posix::RetryInterrupted([&] { return ::read(fd.Get(), buf.data(), buf.size()); });
        if (n <= 0) break;
        raw.append(buf.data(), static_cast<std::size_t>(n));
    }
    return raw;
}

std::vector<std::string> CommandLine(int pid) {
    const std::string raw = ReadProcFile(ProcFile(pid, "cmdline"));
    std::vector<std::string> args;
    std::size_t start = 0;
    while (start < raw.size()) {
        std::size_t end = raw.find('\0', start);
        if (end == std::string::npos) end = raw.size();
        args.push_back(raw.substr(start, end - start));
        start = end + 1;
    }
    // Wine pads the command line it rewrites with NULs.
    while (!args.empty() && args.back().empty()) args.pop_back();
    return args;
}

// The folders a process holds open.
std::vector<std::string> OpenFolders(int pid) {
    std::vector<std::string> folders;
    const std::string fdDir = ProcFile(pid, "fd");
    std::unique_ptr<DIR, DirCloser> dir(opendir(fdDir.c_str()));
    if (!dir) return folders;
    while (const dirent* entry = readdir(dir.get())) {
        if (!PidOfName(entry->d_name)) continue;
        const std::string fd = fdDir + "/" + entry->d_name;
        struct stat st {};
        if (stat(fd.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        if (auto folder = ReadLink(fd)) folders.push_back(*folder);
    }
    return folders;
}

bool FolderHolds(const std::string& folder, const std::string& name) {
    return ::access((folder + "/" + name).c_str(), F_OK) == 0;
}

// The folder that a relative name given to Wine's loader was found in: its working folder, except
// in the moments while it starts when it visits its prefix and then its server's socket folder
// (there as long as the server takes to answer, long on a busy machine). It holds its own folder
// open meanwhile, so the open folder that has the program is the one.
std::string ProgramFolder(int pid, const std::string& name) {
    const std::string workDir = ReadLink(ProcFile(pid, "cwd")).value_or(std::string());
    if (workDir.empty() || !IsFolderRelative(name) || FolderHolds(workDir, name)) return workDir;
    for (const std::string& folder : OpenFolders(pid)) {
        if (FolderHolds(folder, name)) return folder;
    }
    return workDir;
}

// Wine's loader execs itself once more as it starts. From that exec until the kernel has laid out
// the new command line, a moment that can last tens of milliseconds, the loader names no program;
// a look then would miss a cons.exe just started, so the moment is waited out.
constexpr auto kLoaderExecWait = std::chrono::seconds(1);

class ProcFsTable final : public ProcessTable {
public:
    std::vector<int> ProcessIds() const override {
        std::vector<int> ids;
        std::unique_ptr<DIR, DirCloser> dir(opendir("/proc"));
        if (!dir) return ids;
        while (const dirent* entry = readdir(dir.get())) {
            if (auto pid = PidOfName(entry->d_name)) ids.push_back(*pid);
        }
        return ids;
    }

    // Ended processes (zombies) and the kernel's own have no executable. An empty command line is a
    // process that ended meanwhile, or one in the middle of starting a program.
    std::optional<std::string> ExecutablePath(int pid, std::size_t maxLength) const override {
        const auto waitUntil = std::chrono::steady_clock::now() + kLoaderExecWait;
        std::optional<std::string> exe;
        std::vector<std::string> commandLine;
        for (;;) {
            exe = ReadLink(ProcFile(pid, "exe"));
            if (!exe) return std::nullopt;
            commandLine = CommandLine(pid);
            if (!commandLine.empty() || !IsWineLoader(*exe) || std::chrono::steady_clock::now() >= waitUntil) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (commandLine.empty() && !ReadLink(ProcFile(pid, "exe"))) return std::nullopt;
        std::string workDir;
        if (IsWineLoader(*exe)) workDir = ProgramFolder(pid, WineProgramName(*exe, commandLine));
        std::string path = FromSystemText(ListedProgramPath(*exe, commandLine, workDir));
        if (path.size() > maxLength) path.resize(maxLength);
        return path;
    }
};

}  // namespace

const ProcessTable& SystemProcesses() {
    static const ProcFsTable table;
    return table;
}

}  // namespace platform
