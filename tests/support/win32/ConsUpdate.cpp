#include "support/ConsUpdate.h"

#include <windows.h>

#include <stdexcept>

#include "support/win32/LinuxSide.h"

namespace support {

// The cross-built stand-in (tools/cons/cons.c), copied into the folder and started there.
struct ConsUpdate::Process {
    PROCESS_INFORMATION Info{};
    ~Process() {
        // TerminateProcess returns before the process is gone, and Windows does not let a running
        // program's file be deleted, so up to 10 seconds are spent waiting for the end.
        TerminateProcess(Info.hProcess, 1);
        WaitForSingleObject(Info.hProcess, 10000);
        CloseHandle(Info.hProcess);
    }
};

ConsUpdate::ConsUpdate(const std::string& folder) : path_(folder + "\\cons.exe") {
    // TRUE makes the copy fail when the folder already has a cons.exe.
    if (!CopyFileA(WindowsPathOfLinuxPath(DELVORIN_CONS_STUB).c_str(), path_.c_str(), TRUE))
        throw std::runtime_error("cannot copy the cons.exe stand-in to " + path_);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    // The quotes keep a path with blanks together as one argument.
    std::string commandLine = "\"" + path_ + "\" 600";
    auto process = std::make_unique<Process>();
    if (!CreateProcessA(path_.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                        &process->Info))
        throw std::runtime_error("cannot start " + path_ + ": error " + std::to_string(GetLastError()));
    CloseHandle(process->Info.hThread);
    process_ = std::move(process);
}

ConsUpdate::~ConsUpdate() = default;

int ConsUpdate::Pid() const noexcept { return process_ ? static_cast<int>(process_->Info.dwProcessId) : -1; }

void ConsUpdate::End() { process_.reset(); }

}  // namespace support
