#pragma once
// The log window on screen, viewing a TMailLogBox: read-only text, the newest line at the bottom.
#include <QWidget>

#include "app/MailLogBox.h"

class QPlainTextEdit;
class QPushButton;

namespace qtview {

class MailLogView : public QWidget {
    Q_OBJECT
public:
    explicit MailLogView(const TMailLogBox& model, const QIcon& programIcon, QWidget* parent = nullptr);

    // Shows what the model holds now, scrolled to the end, and brings the window to the front.
    void ShowLog();

    QPlainTextEdit* Text() const { return text_; }
    QPushButton* CloseButton() const { return close_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    const TMailLogBox& model_;
    QPlainTextEdit* text_;
    QPushButton* close_;
};

}  // namespace qtview
