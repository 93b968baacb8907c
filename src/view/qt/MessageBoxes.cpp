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

bool AskBox(QWidget* parent, const QString& title, const std::string& cp1251Text) {
    QMessageBox box(parent);
    box.setWindowTitle(title);
    box.setIcon(QMessageBox::Question);
    box.setTextFormat(Qt::PlainText);
    box.setText(ToQt(cp1251Text));
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    // The desktop may have no Russian translation of Qt's own button texts; Alt+Д and Alt+Н answer,
    // as they do in the system's own boxes.
    box.button(QMessageBox::Yes)->setText(QString::fromUtf8("&Да"));
    box.button(QMessageBox::No)->setText(QString::fromUtf8("&Нет"));
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void ShowMessageBox(QWidget* parent, const QString& title, const std::string& cp1251Text) {
    ShowBox(parent, title, cp1251Text, QMessageBox::NoIcon);
}

void ShowErrorBox(QWidget* parent, const QString& title, const std::string& cp1251Text) {
    ShowBox(parent, title, cp1251Text, QMessageBox::Critical);
}

}  // namespace qtview
