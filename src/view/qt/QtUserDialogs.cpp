#include "view/qt/QtUserDialogs.h"

#include <QWidget>

#include <utility>

#include "view/qt/MessageBoxes.h"

namespace qtview {

QtUserDialogs::QtUserDialogs(std::function<QWidget*()> owner) : owner_(std::move(owner)) {}

QWidget* QtUserDialogs::Owner() const {
    QWidget* owner = owner_ ? owner_() : nullptr;
    // A hidden owner would keep the box out of sight while the program waits in the tray.
    return owner != nullptr && owner->isVisible() ? owner : nullptr;
}

void QtUserDialogs::ShowMessage(const std::string& text) {
    ShowMessageBox(Owner(), QString::fromLatin1(kApplicationTitle), text);
}

bool QtUserDialogs::Ask(const std::string& text) {
    return AskBox(Owner(), QString::fromLatin1(kApplicationTitle), text);
}

void QtUserDialogs::ShowError(const std::string& text) {
    ShowErrorBox(Owner(), QString::fromLatin1(kApplicationTitle), text);
}

}  // namespace qtview
