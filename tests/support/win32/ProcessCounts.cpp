/*
 * Reads the test process's own threads, open handles and peak memory from Windows; each function
 * gives -1 when its query fails.
 */
#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include "support/LoopbackListeners.h"

namespace testsupport {

int ProcessThreadCount() {
    // A thread snapshot covers the whole system whatever process id is passed, so the loop picks
    // out the threads this process owns.
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    const DWORD self = GetCurrentProcessId();
    int count = 0;
    THREADENTRY32 entry{};
    // Thread32First fails unless the size is set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == self) ++count;
    }
    CloseHandle(snapshot);
    return count;
}

int OpenHandleCount() {
    DWORD count = 0;
    return GetProcessHandleCount(GetCurrentProcess(), &count) ? static_cast<int>(count) : -1;
}

long PeakMemoryKiB() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return -1;
    // Windows counts in bytes: 5242880 gives 5120 KiB.
    return static_cast<long>(counters.PeakWorkingSetSize / 1024);
}

}  // namespace testsupport
