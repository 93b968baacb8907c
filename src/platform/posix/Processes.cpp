#include "platform/Processes.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <memory>

#include "platform/SystemText.h"
#include "platform/posix/ListedProgramPath.h"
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
        if (!std::isdigit(static_cast<unsigned char>(*p))) return std::nullopt;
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
        const ssize_t n = ::read(fd.Get(), buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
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
        auto exe = ReadLink(ProcFile(pid, "exe"));
        if (!exe) return std::nullopt;
        const std::vector<std::string> commandLine = CommandLine(pid);
        if (commandLine.empty() && !ReadLink(ProcFile(pid, "exe"))) return std::nullopt;
        std::string workDir;
        if (IsWineLoader(*exe)) workDir = ReadLink(ProcFile(pid, "cwd")).value_or(std::string());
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
