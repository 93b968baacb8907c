/*
 * Lists the names in a folder, unsorted and unfiltered, and joins and splits paths at the slash.
 */
#include "platform/FolderEntries.h"

#include <filesystem>
#include <system_error>

#include "platform/FileSearch.h"
#include "platform/SystemText.h"

namespace platform {

namespace fs = std::filesystem;

std::vector<std::string> FolderEntryNames(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // An empty folder name means the current one. An unreadable folder gives an empty list, and an
    // error midway a shorter one; neither raises.
    fs::directory_iterator it(folder.empty() ? "." : ToSystemText(folder), error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        names.push_back(FromSystemText(it->path().filename().string()));
    }
    return names;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return std::string();
    // For /etc the folder is the root itself, not an empty string.
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace platform
