#pragma once
// The notification-area icon: the application's icon with a hint and a menu on the right click;
// a left click asks for the application to come back.
#include <QIcon>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>

class QAction;
class QMenu;

namespace qtview {

class TrayIcon : public QObject {
    Q_OBJECT
public:
    TrayIcon(const QIcon& icon, const QString& hint, QObject* parent = nullptr);
    ~TrayIcon() override;

    // Runs on a left click or a double click.
    std::function<void()> OnRestore;
    // What the desktop reports of a click on the icon.
    void HandleActivation(QSystemTrayIcon::ActivationReason reason);

    // Adds an entry to the right-click menu; the entries stay in the order added.
    QAction* AddMenuItem(const QString& caption, std::function<void()> onClick);
    QMenu* Menu() const { return menu_.get(); }

    void Show();
    // Takes the icon out of the notification area.
    void Remove();
    // Sets the picture again so that the notification area redraws it.
    void Refresh(const QIcon& icon);

    // Without a notification area (a bare X server) the icon is kept but never seen; the program
    // works on all the same.
    static bool Available();
    QString Hint() const;
    void SetHint(const QString& hint);

private:
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> icon_;
};

}  // namespace qtview
