#include "platform/posix/ListedProgramPath.h"

#include "base/TextUtil.h"

namespace platform {
namespace {

std::string LastComponent(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "C:\...", a share "\\server\...", or a path relative to Wine's own current folder ("K\cons.exe").
bool IsWindowsPath(const std::string& s) {
    const bool drive = s.size() >= 2 && base::IsAsciiLetter(s[0]) && s[1] == ':';
    return drive || s.find('\\') != std::string::npos;
}

}  // namespace

bool IsWineLoader(const std::string& executable) {
    const std::string name = LastComponent(executable);
    return name == "wine" || name == "wine64" || name == "wine-preloader" || name == "wine64-preloader";
}

bool IsFolderRelative(const std::string& name) {
    return !name.empty() && !IsWindowsPath(name) && name.front() != '/';
}

// Once running, Wine rewrites the command line into the program's own ("cons.exe 60", the Unix or
// the Windows path it was given); in the first moments it still reads "wine64 cons.exe 60".
std::string WineProgramName(const std::string& executable, const std::vector<std::string>& commandLine) {
    if (!IsWineLoader(executable) || commandLine.empty()) return {};
    std::size_t word = 0;
    if (IsWineLoader(commandLine[0]) && !IsWindowsPath(commandLine[0])) word = 1;
    if (word >= commandLine.size() || commandLine[word].empty() || commandLine[word][0] == '-') return {};
    return commandLine[word];
}

std::string ListedProgramPath(const std::string& executable, const std::vector<std::string>& commandLine,
                              const std::string& workDir) {
    const std::string name = WineProgramName(executable, commandLine);
    if (name.empty()) return executable;
    if (!IsFolderRelative(name) || workDir.empty()) return name;
    return workDir.back() == '/' ? workDir + name : workDir + "/" + name;
}

}  // namespace platform
