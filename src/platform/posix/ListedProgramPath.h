#pragma once
// How /proc shows a program that Wine runs: the loader is the executable, the program a word of
// its command line. The process list reports such a process with the program's own path.
#include <string>
#include <vector>

namespace platform {

// The path listed for a process with this executable and command line: the executable itself, or,
// for a program run by Wine, the program that Wine names.
std::string ListedProgramPath(const std::string& executable, const std::vector<std::string>& commandLine);

}  // namespace platform
