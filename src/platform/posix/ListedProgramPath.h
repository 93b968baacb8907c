#pragma once
// What the process list shows for one Linux process: its executable, or, for a program that Wine
// runs, that program.
#include <string>
#include <vector>

namespace platform {

// The path listed for a process with this executable, command line and working folder. A program
// that Wine runs is named by the loader's command line: its Windows path as given, or the Unix path
// of its file (a relative name taken from the working folder, where Wine looks first).
std::string ListedProgramPath(const std::string& executable, const std::vector<std::string>& commandLine,
                              const std::string& workDir);

// The program that Wine's loader runs, as its command line gives it; empty for any other program
// and for a loader that names none.
std::string WineProgramName(const std::string& executable, const std::vector<std::string>& commandLine);

// Whether a program name is looked up in the working folder: neither a Windows nor an absolute path.
bool IsFolderRelative(const std::string& name);

// Whether the executable is one of Wine's loaders, whose command line names the program run.
bool IsWineLoader(const std::string& executable);

}  // namespace platform
