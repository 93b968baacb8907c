#include "support/Wine.h"

#include <windows.h>

namespace support {

// Wine's own system library names its version; Windows' has no such export.
bool RunningUnderWine() {
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace support
