/*
 * Starts a program with its standard input and output on two pipes, keeping the Windows handles as
 * integers in which -1 means closed. FillBuffer looks at the output pipe until bytes arrive and
 * appends them to buffered_. Wait closes the input, waits without limit and keeps the exit code;
 * if none was kept, the destructor terminates a child that still runs.
 */
#include "support/ChildProcess.h"

#include <windows.h>

#include <stdexcept>
#include <thread>

namespace support {
namespace {

[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error(what + ": error " + std::to_string(GetLastError()));
}

HANDLE H(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }
std::intptr_t Value(HANDLE handle) { return reinterpret_cast<std::intptr_t>(handle); }

void CloseIfOpen(std::intptr_t& handle) noexcept {
    if (handle != -1) CloseHandle(H(handle));
    handle = -1;
}

// One argument as the C runtime's command-line parser reads it back.
std::string Quoted(const std::string& argument) {
    // An empty argument needs its quotes, or it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are special to the parser only in front of a quote. One backslash before a
        // quote becomes 1 * 2 + 1 = 3: two for the backslash, one to escape the quote. Before any
        // other character the count stays as it was.
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    out.push_back('"');
    return out;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv) {
    // TRUE makes both ends of each pipe inheritable. The parent's ends lose this below, or the
    // child would hold a writer of its own input and never see it end.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE inRead = nullptr, inWrite = nullptr, outRead = nullptr, outWrite = nullptr;
    if (!CreatePipe(&inRead, &inWrite, &inherit, 0)) Fail("pipe");
    if (!CreatePipe(&outRead, &outWrite, &inherit, 0)) {
        CloseHandle(inRead);
        CloseHandle(inWrite);
        Fail("pipe");
    }
    // Only the child's ends are inherited.
    SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);

    std::string commandLine;
    for (const std::string& a : argv) {
        if (!commandLine.empty()) commandLine.push_back(' ');
        commandLine.append(Quoted(a));
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inRead;
    startup.hStdOutput = outWrite;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION info{};
    // Handle inheritance must be on for the child to get the pipe ends named in startup.
    const BOOL started = CreateProcessA(argv.at(0).c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &startup, &info);
    // Saved before the CloseHandle calls can change it, and put back for Fail.
    const DWORD error = GetLastError();
    // The parent gives up its copies of the child's ends. With outWrite still open here, the
    // output pipe would not break when the child exits, and FillBuffer would miss the end.
    CloseHandle(inRead);
    CloseHandle(outWrite);
    if (!started) {
        CloseHandle(inWrite);
        CloseHandle(outRead);
        SetLastError(error);
        Fail("cannot start " + argv.at(0));
    }
    // Only the process handle is needed later, for waiting and for the exit code.
    CloseHandle(info.hThread);
    pid_ = static_cast<int>(info.dwProcessId);
    process_ = Value(info.hProcess);
    stdin_ = Value(inWrite);
    stdout_ = Value(outRead);
}

ChildProcess::~ChildProcess() {
    CloseStdin();
    if (!exitCode_ && process_ != -1) {
        // A child that ends on the end of its input has a moment to do so.
        if (WaitForSingleObject(H(process_), 0) != WAIT_OBJECT_0) TerminateProcess(H(process_), 1);
        WaitForSingleObject(H(process_), 3000);
    }
    CloseIfOpen(process_);
    CloseIfOpen(stdout_);
}

void ChildProcess::CloseStdin() noexcept { CloseIfOpen(stdin_); }

bool ChildProcess::FillBuffer(std::chrono::milliseconds timeout) {
    // A pipe has no wait with a limit of its own, so its content is looked at until the limit.
    const bool endless = timeout.count() < 0;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        DWORD available = 0;
        if (!PeekNamedPipe(H(stdout_), nullptr, 0, nullptr, &available, nullptr)) return false;  // closed
        if (available > 0) break;
        // The limit is checked after the look, so a timeout of 0 still finds bytes that are
        // already there.
        if (!endless && std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Bytes are waiting at this point, so ReadFile returns at once with up to 4096 of them.
    char chunk[4096];
    DWORD n = 0;
    if (!ReadFile(H(stdout_), chunk, sizeof chunk, &n, nullptr) || n == 0) return false;
    buffered_.append(chunk, n);
    return true;
}

int ChildProcess::Wait() {
    if (exitCode_) return *exitCode_;
    // A child that reads its input to the end would otherwise never exit, and the wait below has
    // no limit.
    CloseStdin();
    WaitForSingleObject(H(process_), INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(H(process_), &code);
    // Codes above the range of int turn negative: 0xC0000005 becomes -1073741819.
    exitCode_ = static_cast<int>(code);
    return *exitCode_;
}

}  // namespace support
