#pragma once
// The log window on screen, viewing a TMailLogBox: the log's lines, read-only, newest last.
#include <windows.h>

#include "app/MailLogBox.h"
#include "view/win32/Fonts.h"

namespace win32view {

class MailLogWindow {
public:
    // Created hidden; the model must outlive it.
    explicit MailLogWindow(const TMailLogBox& model);
    ~MailLogWindow();
    MailLogWindow(const MailLogWindow&) = delete;
    MailLogWindow& operator=(const MailLogWindow&) = delete;

    // Shows what the model holds now, scrolled to the end, in front.
    void ShowLog();

    HWND Handle() const { return window_; }
    HWND Text() const { return text_; }
    HWND CloseButton() const { return close_; }

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Layout();

    const TMailLogBox& model_;
    WindowFonts fonts_;
    HFONT fixed_ = nullptr;
    HWND window_ = nullptr;
    HWND text_ = nullptr;
    HWND close_ = nullptr;
};

}  // namespace win32view
