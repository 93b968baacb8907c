#pragma once
// Pictures of windows for review: what a window shows, saved as PNG.
#include <windows.h>

#include <string>

namespace win32test {

// The window with its frame when withFrame, else its client area, as it is drawn now.
bool SaveScreenshot(HWND window, const std::string& path, bool withFrame = false);

// Where the test run leaves its pictures: DELVORIN_SCREENSHOT_DIR, else the temporary folder.
std::string ScreenshotPath(const std::string& name);

}  // namespace win32test
