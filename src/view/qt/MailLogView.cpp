/*
 * Shows the mail log in a window of its own, as read-only text in a fixed-width font. The
 * constructor builds the widgets once; ShowLog fills the text from the model each time it is
 * called, and between calls the text does not follow the model.
 */
#include "view/qt/MailLogView.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStringList>
#include <QTextCursor>
#include <QVBoxLayout>

#include "view/qt/QtText.h"

namespace qtview {

// Qt::Window keeps this a separate window even with a parent. Delete-on-close is not set here, so
// closing only hides it and ShowLog can bring it back.
MailLogView::MailLogView(const TMailLogBox& model, const QIcon& programIcon, QWidget* parent)
    : QWidget(parent, Qt::Window), model_(model) {
    setObjectName(QStringLiteral("MailLog"));
    setWindowTitle(ToQt(model.Caption));
    setWindowIcon(programIcon);

    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("LogText"));
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    close_ = new QPushButton(QLatin1Char('&') + ToQt(model.CloseCaption), this);
    close_->setObjectName(QStringLiteral("CloseButton"));
    close_->setDefault(true);
    connect(close_, &QPushButton::clicked, this, &QWidget::close);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_, 1);
    layout->addLayout(buttons);
    resize(640, 400);
}

void MailLogView::ShowLog() {
    QStringList lines;
    for (const std::string& line : model_.Lines()) lines.push_back(ToQt(line));
    // An empty log shows the model's note instead of a blank window.
    text_->setPlainText(model_.Lines().Empty() ? ToQt(model_.Note()) : lines.join(QLatin1Char('\n')));
    show();
    raise();
    activateWindow();
    // Goes to the newest lines at the end. This follows show() because the scroll bar's range
    // depends on the laid-out size.
    text_->moveCursor(QTextCursor::End);
    text_->ensureCursorVisible();
    text_->verticalScrollBar()->setValue(text_->verticalScrollBar()->maximum());
}

void MailLogView::keyPressEvent(QKeyEvent* event) {
    // As a dialog's: Escape and Enter close it, which the read-only text leaves to the window.
    switch (event->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            close();
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

}  // namespace qtview
