#include "platform/Processes.h"

#include <windows.h>

#include <algorithm>
#include <vector>

namespace platform {

namespace {

using EnumProcessesFn = BOOL(WINAPI*)(DWORD*, DWORD, DWORD*);
using EnumProcessModulesFn = BOOL(WINAPI*)(HANDLE, HMODULE*, DWORD, DWORD*);
using GetModuleFileNameExAFn = DWORD(WINAPI*)(HANDLE, HMODULE, LPSTR, DWORD);

// The process-status library, loaded at the first use and kept for the life of the program.
struct ProcessStatusLibrary {
    EnumProcessesFn EnumProcesses = nullptr;
    EnumProcessModulesFn EnumProcessModules = nullptr;
    GetModuleFileNameExAFn GetModuleFileNameExA = nullptr;

    ProcessStatusLibrary() {
        const HMODULE psapi = LoadLibraryA("PSAPI.dll");
        if (psapi == nullptr) return;
        EnumProcesses = reinterpret_cast<EnumProcessesFn>(reinterpret_cast<void*>(GetProcAddress(psapi, "EnumProcesses")));
        EnumProcessModules = reinterpret_cast<EnumProcessModulesFn>(
            reinterpret_cast<void*>(GetProcAddress(psapi, "EnumProcessModules")));
        GetModuleFileNameExA = reinterpret_cast<GetModuleFileNameExAFn>(
            reinterpret_cast<void*>(GetProcAddress(psapi, "GetModuleFileNameExA")));
    }
    bool Usable() const { return EnumProcesses && EnumProcessModules && GetModuleFileNameExA; }
};

const ProcessStatusLibrary& Psapi() {
    static const ProcessStatusLibrary library;
    return library;
}

class ProcessHandle {
public:
    explicit ProcessHandle(int pid)
        : handle_(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, static_cast<DWORD>(pid))) {}
    ~ProcessHandle() {
        if (handle_ != nullptr) CloseHandle(handle_);
    }
    ProcessHandle(const ProcessHandle&) = delete;
    ProcessHandle& operator=(const ProcessHandle&) = delete;
    HANDLE Get() const { return handle_; }

private:
    HANDLE handle_;
};

class WindowsProcessTable final : public ProcessTable {
public:
    std::vector<int> ProcessIds() const override {
        const ProcessStatusLibrary& psapi = Psapi();
        if (!psapi.Usable()) return {};
        // The list says only how much it filled, so a full buffer may have missed some: ask again
        // with twice the room until there is room to spare. A busy machine has more than 1024.
        std::vector<DWORD> ids(1024);
        for (;;) {
            DWORD filled = 0;
            const DWORD room = static_cast<DWORD>(ids.size() * sizeof(DWORD));
            if (!psapi.EnumProcesses(ids.data(), room, &filled)) return {};
            if (filled < room) {
                ids.resize(filled / sizeof(DWORD));
                break;
            }
            if (ids.size() >= (1u << 22)) break;  // no machine has that many; keep what came
            ids.resize(ids.size() * 2);
        }
        return std::vector<int>(ids.begin(), ids.end());
    }

    std::optional<std::string> ExecutablePath(int pid, std::size_t maxLength) const override {
        const ProcessStatusLibrary& psapi = Psapi();
        if (!psapi.Usable()) return std::nullopt;
        const ProcessHandle process(pid);
        if (process.Get() == nullptr) return std::nullopt;
        HMODULE first = nullptr;
        DWORD needed = 0;
        if (!psapi.EnumProcessModules(process.Get(), &first, sizeof first, &needed) || first == nullptr)
            return std::nullopt;
        // Read whole and cut here: a buffer too small for the name fails the call under Wine
        // instead of cutting the name.
        std::vector<char> name(std::max<std::size_t>(maxLength + 1, 32768), '\0');
        const DWORD length = psapi.GetModuleFileNameExA(process.Get(), first, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0) return std::nullopt;
        std::string path(name.data());
        if (path.size() > maxLength) path.resize(maxLength);
        return path;
    }
};

}  // namespace

const ProcessTable& SystemProcesses() {
    static const WindowsProcessTable table;
    return table;
}

}  // namespace platform
