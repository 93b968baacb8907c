#pragma once
// The names in a folder, as the system's file functions give them.
#include <string>
#include <vector>

namespace platform {

// Every entry but "." and ".."; empty when the folder cannot be read. An empty folder is the current one.
std::vector<std::string> FolderEntryNames(const std::string& folder);

}  // namespace platform
