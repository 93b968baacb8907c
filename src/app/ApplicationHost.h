#pragma once
// What the main window needs of the application object; the desktop view and the tests provide it.
#include <string>
#include <vector>

class TApplicationHost {
public:
    virtual ~TApplicationHost() = default;
    // Full path of the program's executable.
    virtual std::string ExeName() const = 0;
    // The K+ folder the program works on: the executable's own, unless it was started on another.
    virtual std::string KPlusFolder() const;
    // What follows the executable to start it on the same K+ folder again; none for its own.
    virtual std::vector<std::string> StartArguments() const { return {}; }
    // The tray icon's minimize action, first half: minimize the application. The form raises
    // the icon's minimize event itself afterwards.
    virtual void Minimize() = 0;
    // Bring the application back from the notification area (the tray icon's left click).
    virtual void Restore() = 0;
    // Set the tray icon's picture to the application's icon and refresh it in the notification area.
    virtual void RefreshTrayIcon() = 0;
    // Show the about window as a modal dialog; returns when it is closed.
    virtual void ShowAboutBox() = 0;
    // Show the log window with what the main window's MailLog holds, or bring it up to date and to the front.
    virtual void ShowMailLog() = 0;
    // The main window was closed: stop the message loop once the running handler has returned.
    virtual void Terminate() = 0;
};
