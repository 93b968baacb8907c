#pragma once
// The object behind one window of the program's own classes: it creates the window, hears every
// message of it from the first on, and destroys it when it goes. Creation failures are errors, so
// no part of the program runs on with a window missing.
#include <windows.h>

#include <string>

namespace win32view {

// A class of the program's windows; all of them share one window procedure.
struct WindowClass {
    const wchar_t* name = nullptr;
    HBRUSH background = nullptr;
    HICON icon = nullptr;
    HICON smallIcon = nullptr;
    HCURSOR cursor = nullptr;  // the arrow when none
};

// Where and how a window is created (CreateWindowExW's arguments).
struct WindowPlace {
    DWORD style = 0;
    DWORD exStyle = 0;
    std::wstring caption;
    int x = 0, y = 0, width = 0, height = 0;
    HWND parent = nullptr;
    int id = 0;  // a child's identifier
};

class OwnedWindow {
public:
    OwnedWindow(const OwnedWindow&) = delete;
    OwnedWindow& operator=(const OwnedWindow&) = delete;

    HWND Handle() const { return window_; }

protected:
    OwnedWindow() = default;
    // The window goes with its object, and hears nothing of it while it goes.
    virtual ~OwnedWindow();

    // Registers the class when this process has not, then creates the window; throws
    // base::Exception when either fails.
    void CreateOwnWindow(const WindowClass& windowClass, const WindowPlace& place);
    void DestroyOwnWindow();

    // What the window does with each message; DefaultMessage for what it leaves.
    virtual LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    LRESULT DefaultMessage(UINT message, WPARAM wParam, LPARAM lParam);

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND window_ = nullptr;
};

// A system control (EDIT, BUTTON, STATIC, a tooltip) checked as the program's own windows are.
HWND CreateControl(const wchar_t* windowClass, const WindowPlace& place);

// The error of a failed window call, with the system's reason ("Не удалось создать окно …").
[[noreturn]] void ThrowWindowError(const char* utf8What, const wchar_t* name);

}  // namespace win32view
