/*
 * Passes the application model's requests on to the windows and the tray icon. Attach stores plain
 * pointers that the host does not own, so they must stay valid while requests can arrive. Until
 * then each is null, and requests for a missing window do nothing, except Terminate, which posts
 * the quit message itself.
 */
#include "view/win32/Win32ApplicationHost.h"

#include <windows.h>

#include <utility>

#include "view/win32/AboutWindow.h"
#include "view/win32/MailLogWindow.h"
#include "view/win32/MainWindow.h"
#include "view/win32/Pictures.h"
#include "view/win32/TrayIcon.h"

namespace win32view {

Win32ApplicationHost::Win32ApplicationHost(std::string exeName) : exeName_(std::move(exeName)) {}

void Win32ApplicationHost::Attach(MainWindow* mainWindow, AboutWindow* aboutWindow, TrayIcon* trayIcon,
                                  MailLogWindow* mailLog) {
    mainWindow_ = mainWindow;
    aboutWindow_ = aboutWindow;
    trayIcon_ = trayIcon;
    mailLog_ = mailLog;
}

std::string Win32ApplicationHost::ExeName() const { return exeName_.empty() ? RunningProgramPath() : exeName_; }

void Win32ApplicationHost::Minimize() {
    // The main window is hidden right after; a minimized state would only have to be undone
    // when it comes back.
}

void Win32ApplicationHost::Restore() {
    if (mainWindow_ != nullptr) mainWindow_->Restore();
}

void Win32ApplicationHost::RefreshTrayIcon() {
    if (trayIcon_ != nullptr) trayIcon_->Refresh(ProgramIcon(GetSystemMetrics(SM_CXSMICON)));
}

void Win32ApplicationHost::ShowAboutBox() {
    if (aboutWindow_ != nullptr) aboutWindow_->ShowModal();
}

void Win32ApplicationHost::ShowMailLog() {
    if (mailLog_ != nullptr) mailLog_->ShowLog();
}

void Win32ApplicationHost::Terminate() {
    if (mainWindow_ != nullptr)
        mainWindow_->RequestQuit();
    else
        PostQuitMessage(0);
}

// GetModuleFileNameA cuts a path that does not fit and returns the full buffer size, so only a
// smaller length proves the path complete. With 260 characters of room, a result of 260 doubles
// the buffer to 520 and asks again.
std::string RunningProgramPath() {
    std::string path(MAX_PATH, '\0');
    for (;;) {
        const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

}  // namespace win32view
