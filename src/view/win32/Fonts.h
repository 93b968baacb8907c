#pragma once
// The fonts of the program's windows: the desktop's message face in the sizes of the design, at
// the density of the monitor the window is on.
#include <windows.h>

namespace win32view {

class WindowFonts {
public:
    explicit WindowFonts(UINT dpi);
    ~WindowFonts();
    WindowFonts(const WindowFonts&) = delete;
    WindowFonts& operator=(const WindowFonts&) = delete;

    HFONT Regular() const { return regular_; }
    HFONT Bold() const { return bold_; }
    HFONT Title() const { return title_; }        // the main window's title
    HFONT ProductName() const { return product_; }  // the about window's name
    HFONT Fixed() const { return fixed_; }         // the log's lines

private:
    HFONT regular_, bold_, title_, product_, fixed_;
};

// Sets the font of the control and of nothing else.
void UseFont(HWND control, HFONT font, bool redraw = false);

}  // namespace win32view
