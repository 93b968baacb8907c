#pragma once
// A Win32 error number (GetLastError) with the system's reason for it.
#include "platform/SysError.h"

namespace platform::win32 {

SysError Win32Error(unsigned long code);
// The calling thread's last error.
SysError LastWin32Error();

}  // namespace platform::win32
