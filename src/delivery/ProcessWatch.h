#pragma once
// Is the K+ update still running: a look at the process list, one enumeration per question.
#include <string>

#include "base/StringList.h"
#include "platform/Processes.h"

namespace delivery {

constexpr std::size_t MaxProcessPathLength = 301;

// Appends the executable path of every process that can be looked into, in the system's order: all
// of them, however many run (a busy machine lists its cons.exe late).
void GetProcessPaths(base::TStringList& list, const platform::ProcessTable& table = platform::SystemProcesses());

// The file name of a path: what follows its last "\", "/" or ":".
std::string ProcessFileName(const std::string& path);

// Matches Name against the file name of each process (or its whole path), ASCII letters without case.
bool IsProcessRunning(const std::string& name, bool byFullPath,
                      const platform::ProcessTable& table = platform::SystemProcesses());

}  // namespace delivery
