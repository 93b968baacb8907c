/*
 * Wraps a system tray icon and its menu, and turns desktop events into callbacks. A click goes
 * through HandleActivation to OnRestore, while a menu entry runs its own handler later from the
 * event loop.
 */
#include "view/qt/TrayIcon.h"

#include <QAction>
#include <QMenu>

#include <utility>

namespace qtview {

TrayIcon::TrayIcon(const QIcon& icon, const QString& hint, QObject* parent)
    : QObject(parent), menu_(std::make_unique<QMenu>()), icon_(std::make_unique<QSystemTrayIcon>(icon)) {
    menu_->setObjectName(QStringLiteral("TrayMenu"));
    icon_->setToolTip(hint);
    // The icon does not own the menu. Members are destroyed in reverse order, so icon_ goes first
    // and never points to a deleted menu.
    icon_->setContextMenu(menu_.get());
    connect(icon_.get(), &QSystemTrayIcon::activated, this, &TrayIcon::HandleActivation);
}

void TrayIcon::HandleActivation(QSystemTrayIcon::ActivationReason reason) {
    // Other reasons, such as a middle click, do nothing, and neither does a click while OnRestore
    // is empty.
    if ((reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) && OnRestore) OnRestore();
}

// Defined here, where QMenu is a complete type, as unique_ptr needs to delete it.
TrayIcon::~TrayIcon() = default;

QAction* TrayIcon::AddMenuItem(const QString& caption, std::function<void()> onClick) {
    QAction* action = menu_->addAction(caption);
    // Queued: a handler that ends the program or opens a modal box must not run inside the menu's own event.
    connect(action, &QAction::triggered, this,
            [onClick = std::move(onClick)] {
                if (onClick) onClick();
            },
            Qt::QueuedConnection);
    return action;
}

void TrayIcon::Show() { icon_->show(); }

void TrayIcon::Remove() { icon_->hide(); }

void TrayIcon::Refresh(const QIcon& icon) { icon_->setIcon(icon); }

bool TrayIcon::Available() { return QSystemTrayIcon::isSystemTrayAvailable(); }

QString TrayIcon::Hint() const { return icon_->toolTip(); }

void TrayIcon::SetHint(const QString& hint) {
    if (icon_->toolTip() != hint) icon_->setToolTip(hint);
}

}  // namespace qtview
