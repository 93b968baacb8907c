#include "view/qt/QtApplicationHost.h"

#include <QCoreApplication>
#include <QFile>

#include <utility>

#include "platform/SystemText.h"
#include "view/qt/AboutBoxView.h"
#include "view/qt/MailLogView.h"
#include "view/qt/MainWindowView.h"
#include "view/qt/Pictures.h"
#include "view/qt/TrayIcon.h"

namespace qtview {

namespace {

// Program text, as every path inside is; the platform layer turns it back into the file system's bytes.
std::string ModelPath(const QString& path) { return platform::FromSystemText(QFile::encodeName(path).toStdString()); }

}  // namespace

QtApplicationHost::QtApplicationHost(std::string exeName, QString kplusFolder, QStringList startArguments)
    : exeName_(std::move(exeName)), kplusFolder_(std::move(kplusFolder)), startArguments_(std::move(startArguments)) {}

void QtApplicationHost::Attach(MainWindowView* mainWindow, AboutBoxView* aboutBox, TrayIcon* trayIcon,
                               MailLogView* mailLog) {
    mailLog_ = mailLog;
    mainWindow_ = mainWindow;
    aboutBox_ = aboutBox;
    trayIcon_ = trayIcon;
}

std::string QtApplicationHost::ExeName() const {
    if (!exeName_.empty()) return exeName_;
    return ModelPath(QCoreApplication::applicationFilePath());
}

std::string QtApplicationHost::KPlusFolder() const {
    return kplusFolder_.isEmpty() ? TApplicationHost::KPlusFolder() : ModelPath(kplusFolder_);
}

std::vector<std::string> QtApplicationHost::StartArguments() const {
    std::vector<std::string> arguments;
    for (const QString& argument : startArguments_) arguments.push_back(ModelPath(argument));
    return arguments;
}

void QtApplicationHost::Minimize() {
    // The main window is hidden right after; a minimized state would only have to be undone
    // when it comes back.
}

void QtApplicationHost::Restore() {
    if (mainWindow_ == nullptr) return;
    mainWindow_->setWindowState(mainWindow_->windowState() & ~Qt::WindowMinimized);
    mainWindow_->show();
    mainWindow_->raise();
    mainWindow_->activateWindow();
}

void QtApplicationHost::RefreshTrayIcon() {
    if (trayIcon_ != nullptr) trayIcon_->Refresh(ProgramIcon());
}

void QtApplicationHost::ShowAboutBox() {
    if (aboutBox_ != nullptr) aboutBox_->exec();
}

void QtApplicationHost::ShowMailLog() {
    if (mailLog_ != nullptr) mailLog_->ShowLog();
}

void QtApplicationHost::Terminate() {
    // The loop stops once the running handler has returned; tied to the main window, the
    // request goes with it when the window is gone before that.
    QObject* context = mainWindow_ != nullptr ? static_cast<QObject*>(mainWindow_) : QCoreApplication::instance();
    QMetaObject::invokeMethod(context, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

}  // namespace qtview
