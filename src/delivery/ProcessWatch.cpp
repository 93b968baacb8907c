/*
 * Answers whether a program runs by collecting the paths of the current processes and comparing
 * each with the name; nothing is cached, so every question sees the list afresh.
 */
#include "delivery/ProcessWatch.h"

#include <algorithm>

#include "base/TextUtil.h"

namespace delivery {

void GetProcessPaths(base::TStringList& list, const platform::ProcessTable& table) {
    for (int pid : table.ProcessIds()) {
        // A process without a readable path is skipped, so it cannot be matched.
        if (auto path = table.ExecutablePath(pid, MaxProcessPathLength)) list.Add(std::move(*path));
    }
}

std::string ProcessFileName(const std::string& path) {
    const auto cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool IsProcessRunning(const std::string& name, bool byFullPath, const platform::ProcessTable& table) {
    base::TStringList paths;
    GetProcessPaths(paths, table);
    return std::any_of(paths.begin(), paths.end(), [&](const std::string& path) {
        return base::SameText(byFullPath ? path : ProcessFileName(path), name);
    });
}

}  // namespace delivery
