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
    WindowClass windowClass;
    windowClass.name = kWindowClass;
    // A top-level window, never shown: a message-only one would not hear the broadcast.
    CreateOwnWindow(windowClass, {WS_POPUP, WS_EX_TOOLWINDOW, L"", 0, 0, 0, 0, nullptr, 0});
    menu_ = CreatePopupMenu();
}

TrayIcon::~TrayIcon() {
    Remove();
    DestroyOwnWindow();
    if (menu_ != nullptr) DestroyMenu(menu_);
}

int TrayIcon::AddMenuItem(const std::wstring& caption, std::function<void()> onClick) {
    menuActions_.push_back(std::move(onClick));
    // Identifiers are positions counted from 1, because TrackPopupMenu returns 0 when nothing is
    // chosen. The first entry gets 1, and WindowProc subtracts 1 to reach menuActions_[0].
    const int id = static_cast<int>(menuActions_.size());
    AppendMenuW(menu_, MF_STRING, static_cast<UINT_PTR>(id), caption.c_str());
    return id;
}

void TrayIcon::EnableMenuItem(int id, bool enabled) {
    ::EnableMenuItem(menu_, static_cast<UINT>(id), MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

void TrayIcon::SetHint(std::wstring hint) {
    if (hint == hint_) return;
    hint_ = std::move(hint);
    if (shown_) Notify(NIM_MODIFY);
}

void TrayIcon::ShowMenu() {
    if (menuActions_.empty()) return;
    POINT at{};
    GetCursorPos(&at);
    // The menu closes when the user clicks elsewhere only if its window is in front.
    SetForegroundWindow(Handle());
    const int chosen = static_cast<int>(
        TrackPopupMenu(menu_, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, 0, Handle(), nullptr));
    PostMessageW(Handle(), WM_NULL, 0, 0);
    // Queued: an entry that ends the program or opens a modal box must not run inside the menu's loop.
    if (chosen > 0) PostMessageW(Handle(), kMenuCommand, static_cast<WPARAM>(chosen), 0);
}

bool TrayIcon::Notify(DWORD operation) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = Handle();
    data.uID = kIconId;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = kCallbackMessage;
    data.hIcon = icon_;
    lstrcpynW(data.szTip, hint_.c_str(), static_cast<int>(sizeof(data.szTip) / sizeof(data.szTip[0])));
    return Shell_NotifyIconW(operation, &data) != FALSE;
}

bool TrayIcon::Show() {
    // NIM_ADD fails when the icon is already there; modifying it then still counts as shown.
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
    // A failed change suggests the shell has lost the icon, so Show tries to add it again.
    if (shown_ && !Notify(NIM_MODIFY)) Show();
}

LRESULT TrayIcon::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kCallbackMessage && wParam == kIconId) {
        if (LOWORD(lParam) == WM_LBUTTONUP && OnRestore) OnRestore();
        if (LOWORD(lParam) == WM_RBUTTONUP) ShowMenu();
        return 0;
    }
    if (message == kMenuCommand) {
        const size_t index = static_cast<size_t>(wParam) - 1;
        if (index < menuActions_.size() && menuActions_[index]) menuActions_[index]();
        return 0;
    }
    if (taskbarCreated_ != 0 && message == taskbarCreated_) {
        // A new taskbar knows nothing of the icon.
        if (shown_) Show();
        return 0;
    }
    return DefaultMessage(message, wParam, lParam);
}

}  // namespace win32view
