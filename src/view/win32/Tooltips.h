#pragma once
// The hints of one window's controls: a tooltip window that shows each one's own text.
#include <windows.h>

#include <string>

namespace win32view {

class Tooltips {
public:
    // Throws base::Exception when the tooltip window cannot be had.
    explicit Tooltips(HWND owner);
    ~Tooltips();
    Tooltips(const Tooltips&) = delete;
    Tooltips& operator=(const Tooltips&) = delete;

    void Add(HWND control, const std::wstring& text);
    HWND Handle() const { return tooltip_; }

private:
    HWND owner_;
    HWND tooltip_;
};

}  // namespace win32view
