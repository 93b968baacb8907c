#pragma once
// The running processes as the process watch sees them: ids in the system's order, and each one's
// executable path. Tests give their own table.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class ProcessTable {
public:
    virtual ~ProcessTable() = default;
    // Ids of the running processes in the order the system lists them; empty when they cannot be listed.
    virtual std::vector<int> ProcessIds() const = 0;
    // The executable path of one process, cut to maxLength bytes; nothing when the process is gone or
    // cannot be looked into.
    virtual std::optional<std::string> ExecutablePath(int pid, std::size_t maxLength) const = 0;
};

// The machine's processes. A program that Wine runs is listed as itself, not as Wine's loader.
const ProcessTable& SystemProcesses();

}  // namespace platform
