#pragma once
// The desktop program put together: the window models, their windows, the tray icon, the boxes
// and the timers on the window message loop.
#include <windows.h>

#include <memory>
#include <string>

#include "app/About.h"
#include "app/FormServices.h"
#include "app/Unit1.h"
#include "platform/Shell.h"
#include "view/win32/AboutWindow.h"
#include "view/win32/MailLogWindow.h"
#include "view/win32/MainWindow.h"
#include "view/win32/TrayIcon.h"
#include "view/win32/Win32ApplicationHost.h"
#include "view/win32/Win32TimerService.h"
#include "view/win32/Win32UserDialogs.h"

namespace win32view {

struct DesktopOptions {
    std::string ExeName;  // empty: the running program's path
    TForm1Services Services = TForm1Services::System();
    platform::Shell* Shell = &platform::SystemShell();
};

class DesktopProgram {
public:
    // Creates the main window (its creation event included), then the about window, hidden.
    // Throws base::Exception when a window of the program cannot be created.
    explicit DesktopProgram(DesktopOptions options = DesktopOptions());
    ~DesktopProgram();
    DesktopProgram(const DesktopProgram&) = delete;
    DesktopProgram& operator=(const DesktopProgram&) = delete;

    // The tray icon and, unless the model has already hidden it, the main window.
    void Show();
    // The message loop until the main window is closed; returns the exit code.
    int Run();
    // What the message loop gives the windows before it dispatches a message: the keyboard of the
    // main and the log window. True when a window took the message.
    bool PreTranslate(MSG& message);
    // The main window's destruction event, then the tray icon leaves the notification area.
    void Finish();

    TForm1& Form() { return *form_; }
    MainWindow& Main() { return *mainWindow_; }
    TAboutBox& About() { return *about_; }
    AboutWindow& AboutBox() { return *aboutWindow_; }
    TrayIcon& Tray() { return *tray_; }
    MailLogWindow& MailLog() { return *mailLog_; }

private:
    Win32TimerService timers_;
    Win32ApplicationHost host_;
    Win32UserDialogs dialogs_;
    std::unique_ptr<TForm1> form_;
    std::unique_ptr<MainWindow> mainWindow_;
    std::unique_ptr<TAboutBox> about_;
    std::unique_ptr<AboutWindow> aboutWindow_;
    std::unique_ptr<MailLogWindow> mailLog_;
    std::unique_ptr<TrayIcon> tray_;
    bool finished_ = false;
};

// The whole program: shown, run until it ends, finished; returns its exit code. A program that
// cannot be put together shows why in the error box and ends with 1.
int RunDesktopProgram(DesktopOptions options = DesktopOptions());

}  // namespace win32view
