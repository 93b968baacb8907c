#include "platform/win32/Win32Error.h"

#include <windows.h>

namespace platform::win32 {

SysError Win32Error(unsigned long code) {
    char buffer[512] = {};
    // The A form speaks the system's code page, which is the program's own.
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buffer,
                             sizeof buffer, nullptr);
    while (n > 0 && (buffer[n - 1] == '\r' || buffer[n - 1] == '\n' || buffer[n - 1] == ' ')) --n;
    std::string text(buffer, n);
    if (text.empty()) text = "System error " + std::to_string(code);
    return {static_cast<int>(code), text};
}

SysError LastWin32Error() { return Win32Error(GetLastError()); }

}  // namespace platform::win32
