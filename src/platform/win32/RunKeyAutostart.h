#pragma once
// The Run-key store under roots of the caller's choice, so that a test can stand in for a machine
// key that refuses a write.
#include <windows.h>

#include <memory>

#include "platform/Autostart.h"

namespace platform {

// The value goes under the machine root's Run key, else under the user root's; the Run key is
// Software\Microsoft\Windows\CurrentVersion\Run below each root.
std::shared_ptr<AutostartStore> RunKeyAutostartUnder(HKEY machine, HKEY user);

}  // namespace platform
