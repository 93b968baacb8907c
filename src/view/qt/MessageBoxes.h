#pragma once
// The program's two modal boxes: a plain message and the error display.
#include <QString>

#include <string>

class QWidget;

namespace qtview {

// Both run a nested event loop, so timers keep ticking while the box is open.
void ShowMessageBox(QWidget* parent, const QString& title, const std::string& cp1251Text);
// The text is shown as given; the caller has applied the full-stop rule.
void ShowErrorBox(QWidget* parent, const QString& title, const std::string& cp1251Text);
// A question answered "Да" or "Нет"; true for "Да". Closing the box counts as "Нет".
bool AskBox(QWidget* parent, const QString& title, const std::string& cp1251Text);

}  // namespace qtview
