#pragma once
// The notification-area icon: the application's icon with a hint and a menu on the right click;
// a left click asks for the application to come back. It has a hidden window of its own, which hears the
// desktop's broadcast when the taskbar is created again (Explorer restarted) and puts the icon
// back.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "view/win32/OwnedWindow.h"

namespace win32view {

class TrayIcon final : public OwnedWindow {
public:
    // Throws base::Exception when its window cannot be created.
    TrayIcon(HICON icon, std::wstring hint);
    ~TrayIcon() override;

    // Runs on a left click.
    std::function<void()> OnRestore;

    // Adds an entry to the right-click menu, in the order added; returns its identifier.
    int AddMenuItem(const std::wstring& caption, std::function<void()> onClick);
    void EnableMenuItem(int id, bool enabled);
    HMENU Menu() const { return menu_; }
    void SetHint(std::wstring hint);

    // Into the notification area; false when the shell refused it.
    bool Show();
    // Out of the notification area.
    void Remove();
    // Sets the picture again so that the notification area redraws it.
    void Refresh(HICON icon);

    bool Shown() const { return shown_; }
    const std::wstring& Hint() const { return hint_; }
    // The window whose callback message carries the icon's mouse events.
    HWND Window() const { return Handle(); }
    static constexpr UINT kCallbackMessage = WM_APP + 10;
    // A menu entry chosen, run after the menu's own loop has ended.
    static constexpr UINT kMenuCommand = WM_APP + 11;

private:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool Notify(DWORD operation);
    void ShowMenu();

    HICON icon_;
    std::wstring hint_;
    UINT taskbarCreated_ = 0;
    HMENU menu_ = nullptr;
    std::vector<std::function<void()>> menuActions_;
    bool shown_ = false;
};

}  // namespace win32view
