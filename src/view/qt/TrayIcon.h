#pragma once
// The notification-area icon: the application's icon with a hint, no menu; a left click asks
// for the application to come back.
#include <QIcon>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>

namespace qtview {

class TrayIcon : public QObject {
    Q_OBJECT
public:
    TrayIcon(const QIcon& icon, const QString& hint, QObject* parent = nullptr);
    ~TrayIcon() override;

    // Runs on a left click or a double click; the icon has no menu.
    std::function<void()> OnRestore;
    // What the desktop reports of a click on the icon.
    void HandleActivation(QSystemTrayIcon::ActivationReason reason);

    void Show();
    // Takes the icon out of the notification area.
    void Remove();
    // Sets the picture again so that the notification area redraws it.
    void Refresh(const QIcon& icon);

    // Without a notification area (a bare X server) the icon is kept but never seen; the program
    // works on all the same.
    static bool Available();
    QString Hint() const;

private:
    std::unique_ptr<QSystemTrayIcon> icon_;
};

}  // namespace qtview
