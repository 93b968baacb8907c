#pragma once
// Where a window opens: centred over another window, or over the work area of its monitor, and
// never past the work area's edges.
#include <windows.h>

namespace win32view {

// over nullptr or not a window: the work area of the monitor the window is on.
void CentreOver(HWND window, HWND over);

}  // namespace win32view
