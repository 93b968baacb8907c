#pragma once
// The desktop program put together: the window models, their views, the tray icon, the boxes
// and the timers on the Qt event loop. A QApplication must exist first.
#include <memory>
#include <string>

#include "app/About.h"
#include "app/FormServices.h"
#include "app/Unit1.h"
#include "platform/Shell.h"
#include "view/qt/AboutBoxView.h"
#include "view/qt/MailLogView.h"
#include "view/qt/MainWindowView.h"
#include "view/qt/QtApplicationHost.h"
#include "view/qt/QtTimerService.h"
#include "view/qt/QtUserDialogs.h"
#include "view/qt/TrayIcon.h"

namespace qtview {

struct DesktopOptions {
    std::string ExeName;  // empty: the running program's path
    QString KPlusFolder;  // empty: the executable's folder
    QStringList StartArguments;  // what starts the program on that folder again
    TForm1Services Services = TForm1Services::System();
    platform::Shell* Shell = &platform::SystemShell();
};

class DesktopProgram {
public:
    // Creates the main window (its creation event included), then the about window, hidden.
    explicit DesktopProgram(DesktopOptions options = DesktopOptions());
    ~DesktopProgram();
    DesktopProgram(const DesktopProgram&) = delete;
    DesktopProgram& operator=(const DesktopProgram&) = delete;

    // The tray icon and, unless the model has already hidden it, the main window.
    void Show();
    // The main window's destruction event, then the tray icon leaves the notification area.
    void Finish();

    TForm1& Form() { return *form_; }
    MainWindowView& MainWindow() { return *mainWindow_; }
    TAboutBox& About() { return *about_; }
    AboutBoxView& AboutWindow() { return *aboutWindow_; }
    TrayIcon& Tray() { return *tray_; }
    MailLogView& MailLogWindow() { return *mailLog_; }

private:
    QtTimerService timers_;
    QtApplicationHost host_;
    QtUserDialogs dialogs_;
    std::unique_ptr<TForm1> form_;
    std::unique_ptr<MainWindowView> mainWindow_;
    std::unique_ptr<TAboutBox> about_;
    std::unique_ptr<AboutBoxView> aboutWindow_;
    std::unique_ptr<MailLogView> mailLog_;
    std::unique_ptr<TrayIcon> tray_;
    bool finished_ = false;
};

}  // namespace qtview
