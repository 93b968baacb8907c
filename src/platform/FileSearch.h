#pragma once
// Paths in the K+ folder. K+ under Wine writes its names in any letter case, so names are looked
// up without regard to ASCII case; a name that is not there is used as written.
#include <string>
#include <vector>

namespace platform {

// folder and name joined by the system's separator (one separator, whatever folder ends with).
std::string JoinPath(const std::string& folder, const std::string& name);
// The folder part of a path, without a trailing separator (a root keeps its own).
std::string FolderOf(const std::string& path);
// The name of folder's entry that equals name without regard to ASCII case (an exact match wins);
// name itself when there is none or the folder cannot be read.
std::string ExistingName(const std::string& folder, const std::string& name);
// Names of folder's entries of any kind that match pattern ("*" any run, "?" one byte), ASCII case
// ignored, ordered by name without regard to case. Empty when the folder cannot be read.
std::vector<std::string> FindEntries(const std::string& folder, const std::string& pattern);
// Whether name matches pattern as FindEntries matches.
bool MatchesPattern(const std::string& name, const std::string& pattern);

}  // namespace platform
