#include "view/win32/TrayIcon.h"

#include <shellapi.h>

#include <utility>

namespace win32view {

namespace {

constexpr wchar_t kWindowClass[] = L"DelvorinTrayIcon";
constexpr UINT kIconId = 1;

}  // namespace

TrayIcon::TrayIcon(HICON icon, std::wstring hint) : icon_(icon), hint_(std::move(hint)) {
    taskbarCreated_ = RegisterWindowMessageW(L"TaskbarCreated");
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kWindowClass;
    RegisterClassW(&windowClass);
    // A top-level window, never shown: a message-only one would not hear the broadcast.
    window_ = CreateWindowExW(WS_EX_TOOLWINDOW, kWindowClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                              windowClass.hInstance, nullptr);
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

TrayIcon::~TrayIcon() {
    Remove();
    if (window_ != nullptr) DestroyWindow(window_);
}

bool TrayIcon::Notify(DWORD operation) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = window_;
    data.uID = kIconId;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = kCallbackMessage;
    data.hIcon = icon_;
    lstrcpynW(data.szTip, hint_.c_str(), static_cast<int>(sizeof(data.szTip) / sizeof(data.szTip[0])));
    return Shell_NotifyIconW(operation, &data) != FALSE;
}

bool TrayIcon::Show() {
    shown_ = Notify(NIM_ADD) || Notify(NIM_MODIFY);
    return shown_;
}

void TrayIcon::Remove() {
    if (!shown_) return;
    Notify(NIM_DELETE);
    shown_ = false;
}

void TrayIcon::Refresh(HICON icon) {
    icon_ = icon;
    if (shown_ && !Notify(NIM_MODIFY)) Show();
}

LRESULT CALLBACK TrayIcon::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* tray = reinterpret_cast<TrayIcon*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (tray != nullptr) {
        if (message == kCallbackMessage && wParam == kIconId) {
            if (LOWORD(lParam) == WM_LBUTTONUP && tray->OnRestore) tray->OnRestore();
            return 0;
        }
        if (tray->taskbarCreated_ != 0 && message == tray->taskbarCreated_) {
            // A new taskbar knows nothing of the icon.
            if (tray->shown_) tray->Show();
            return 0;
        }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace win32view
