#pragma once
// Helpers of the desktop tests: answering modal boxes, typing any text, saving screenshots.
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QAbstractButton>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <utility>
#include <vector>

namespace qttest {

struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool modal = false;
};

// Where the test run leaves its pictures of the windows, for review.
inline QString ScreenshotPath(const QString& name) {
    const QString dir = qEnvironmentVariable("DELVORIN_SCREENSHOT_DIR", QDir::tempPath());
    QDir().mkpath(dir);
    return dir + "/" + name;
}

// While alive, presses OK on every message box that opens, shortly after it opens, and the given
// answer on a question; the first box is pictured when a screenshot name is given.
class BoxAnswerer {
public:
    explicit BoxAnswerer(QString screenshot = QString(), QMessageBox::StandardButton answer = QMessageBox::No)
        : screenshot_(std::move(screenshot)), answer_(answer) {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Answer(); });
        timer_.start();
    }
    const std::vector<SeenBox>& Seen() const { return seen_; }

private:
    void Answer() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) return;
        seen_.push_back({box->windowTitle(), box->text(), box->icon(), box->isModal()});
        if (seen_.size() == 1 && !screenshot_.isEmpty()) box->grab().save(ScreenshotPath(screenshot_));
        QAbstractButton* button = box->button(QMessageBox::Ok);
        if (button == nullptr) button = box->button(answer_);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    QString screenshot_;
    QMessageBox::StandardButton answer_;
    QTimer timer_;
    std::vector<SeenBox> seen_;
};

// Types text as a keyboard of its script would; QTest::keyClicks takes Latin-1 only.
inline void TypeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        if (c == QLatin1Char('\n'))
            QTest::keyClick(widget, Qt::Key_Return);
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

}  // namespace qttest
