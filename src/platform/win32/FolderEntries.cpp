#include "platform/FolderEntries.h"

#include <windows.h>

#include "platform/FileSearch.h"

namespace platform {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// "C:" or "C:\": a drive's root, where the separator belongs to the folder.
bool IsDriveRoot(const std::string& path, std::size_t separator) {
    return separator == 2 && path.size() >= 2 && path[1] == ':';
}

}  // namespace

// The A calls keep the names in the system's code page, as the rest of the program holds them.
std::vector<std::string> FolderEntryNames(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found{};
    const HANDLE search = FindFirstFileA(JoinPath(folder.empty() ? "." : folder, "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (IsSeparator(folder.back()) || (folder.size() == 2 && folder[1] == ':')) return folder + name;
    return folder + "\\" + name;
}

std::string FolderOf(const std::string& path) {
    const std::size_t separator = path.find_last_of("\\/");
    if (separator == std::string::npos) return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : std::string();
    if (separator == 0 || IsDriveRoot(path, separator)) return path.substr(0, separator + 1);
    return path.substr(0, separator);
}

}  // namespace platform
