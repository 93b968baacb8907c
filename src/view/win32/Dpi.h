#pragma once
// Dots per inch of the monitor a window is on, and the program's sizes, laid out at 96, at that
// density. The calls of the per-monitor system come from user32 when it has them (Windows 10
// 1607 on); on an older system every window has the system's density.
#include <windows.h>

namespace win32view {

inline constexpr UINT kDesignDpi = 96;

// A length of the layout at the density.
inline int Scaled(int designPixels, UINT dpi) { return MulDiv(designPixels, static_cast<int>(dpi), kDesignDpi); }

// A place of the layout at 96 dots per inch, and where it is at the density.
struct DesignRect {
    int x, y, width, height;
};
inline RECT Scaled(const DesignRect& place, UINT dpi) {
    const int left = Scaled(place.x, dpi), top = Scaled(place.y, dpi);
    return RECT{left, top, left + Scaled(place.width, dpi), top + Scaled(place.height, dpi)};
}

// Moves and sizes a control to the place.
inline void PlaceControl(HWND control, const RECT& place) {
    SetWindowPos(control, nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// The density of the monitor the window is on; the system's before the window exists (nullptr).
UINT DpiOf(HWND window);

// Sizes the window, where it is, for a client area of the size given at 96 dots per inch, at the
// density.
void SizeForClient(HWND window, int designWidth, int designHeight, UINT dpi);

// Moves the window to the place the system suggests for a new density; its size is its own.
void MoveToSuggested(HWND window, const RECT& suggested);

}  // namespace win32view
