#pragma once
// The application object of the desktop program: the main window's way to the tray, the about
// window and the end of the message loop.
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

#include "app/ApplicationHost.h"

namespace qtview {

class AboutBoxView;
class MailLogView;
class MainWindowView;
class TrayIcon;

class QtApplicationHost final : public TApplicationHost {
public:
    // exeName empty: the running program's own path. kplusFolder empty: the executable's folder.
    explicit QtApplicationHost(std::string exeName = std::string(), QString kplusFolder = QString(),
                               QStringList startArguments = QStringList());

    // The windows exist only after the model that needs this host; they are attached then.
    void Attach(MainWindowView* mainWindow, AboutBoxView* aboutBox, TrayIcon* trayIcon,
                MailLogView* mailLog = nullptr);

    std::string ExeName() const override;
    std::string KPlusFolder() const override;
    std::vector<std::string> StartArguments() const override;
    void Minimize() override;
    void Restore() override;
    void RefreshTrayIcon() override;
    void ShowAboutBox() override;
    void ShowMailLog() override;
    void Terminate() override;

private:
    std::string exeName_;
    QString kplusFolder_;
    QStringList startArguments_;
    MainWindowView* mainWindow_ = nullptr;
    AboutBoxView* aboutBox_ = nullptr;
    TrayIcon* trayIcon_ = nullptr;
    MailLogView* mailLog_ = nullptr;
};

}  // namespace qtview
