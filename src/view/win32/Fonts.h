#pragma once
// The fonts of the program's windows: the desktop's message face in the sizes of the design.
#include <windows.h>

namespace win32view {

class WindowFonts {
public:
    WindowFonts();
    ~WindowFonts();
    WindowFonts(const WindowFonts&) = delete;
    WindowFonts& operator=(const WindowFonts&) = delete;

    HFONT Regular() const { return regular_; }
    HFONT Bold() const { return bold_; }
    HFONT Title() const { return title_; }        // the main window's title
    HFONT ProductName() const { return product_; }  // the about window's name

private:
    HFONT regular_, bold_, title_, product_;
};

// Sets the font of the control and of nothing else.
void UseFont(HWND control, HFONT font);

}  // namespace win32view
