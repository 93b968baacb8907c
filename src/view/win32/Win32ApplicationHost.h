#pragma once
// The application object of the desktop program: the main window's way to the tray, the about
// window and the end of the message loop.
#include <string>

#include "app/ApplicationHost.h"

namespace win32view {

class AboutWindow;
class MailLogWindow;
class MainWindow;
class TrayIcon;

class Win32ApplicationHost final : public TApplicationHost {
public:
    // exeName empty: the running program's own path.
    explicit Win32ApplicationHost(std::string exeName = std::string());

    // The windows exist only after the model that needs this host; they are attached then.
    void Attach(MainWindow* mainWindow, AboutWindow* aboutWindow, TrayIcon* trayIcon, MailLogWindow* mailLog);

    std::string ExeName() const override;
    void Minimize() override;
    void Restore() override;
    void RefreshTrayIcon() override;
    void ShowAboutBox() override;
    void ShowMailLog() override;
    void Terminate() override;

private:
    std::string exeName_;
    MainWindow* mainWindow_ = nullptr;
    AboutWindow* aboutWindow_ = nullptr;
    TrayIcon* trayIcon_ = nullptr;
    MailLogWindow* mailLog_ = nullptr;
};

// The running program's full path in the system code page, as the file calls take it.
std::string RunningProgramPath();

}  // namespace win32view
