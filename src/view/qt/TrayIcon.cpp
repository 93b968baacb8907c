#include "view/qt/TrayIcon.h"

namespace qtview {

TrayIcon::TrayIcon(const QIcon& icon, const QString& hint, QObject* parent)
    : QObject(parent), icon_(std::make_unique<QSystemTrayIcon>(icon)) {
    icon_->setToolTip(hint);
    connect(icon_.get(), &QSystemTrayIcon::activated, this, &TrayIcon::HandleActivation);
}

void TrayIcon::HandleActivation(QSystemTrayIcon::ActivationReason reason) {
    if ((reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) && OnRestore) OnRestore();
}

TrayIcon::~TrayIcon() = default;

void TrayIcon::Show() { icon_->show(); }

void TrayIcon::Remove() { icon_->hide(); }

void TrayIcon::Refresh(const QIcon& icon) { icon_->setIcon(icon); }

bool TrayIcon::Available() { return QSystemTrayIcon::isSystemTrayAvailable(); }

QString TrayIcon::Hint() const { return icon_->toolTip(); }

}  // namespace qtview
