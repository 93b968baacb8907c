#include "view/qt/MessageBoxes.h"

#include <QIcon>
#include <QMessageBox>
#include <QPushButton>

#include "view/qt/QtText.h"

namespace qtview {

namespace {

void ShowBox(QWidget* parent, const QString& title, const std::string& text, QMessageBox::Icon icon) {
    QMessageBox box(parent);
    box.setWindowTitle(title);
    box.setIcon(icon);
    // Server replies hold "<address>" and such; they must show as they are, not as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(ToQt(text));
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    // Some desktop themes put an icon on every dialog button; the box's own icon says enough.
    box.button(QMessageBox::Ok)->setIcon(QIcon());
    box.exec();
}

}  // namespace

void ShowMessageBox(QWidget* parent, const QString& title, const std::string& cp1251Text) {
    ShowBox(parent, title, cp1251Text, QMessageBox::NoIcon);
}

void ShowErrorBox(QWidget* parent, const QString& title, const std::string& cp1251Text) {
    ShowBox(parent, title, cp1251Text, QMessageBox::Critical);
}

}  // namespace qtview
