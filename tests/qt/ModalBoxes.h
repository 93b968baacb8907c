#pragma once
// Answers the modal boxes a test provokes: records what each showed and presses its OK.
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <vector>

namespace qttest {

struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool modal = false;
};

// While alive, presses OK on every message box that opens, shortly after it opens.
class BoxAnswerer {
public:
    BoxAnswerer() {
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
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    }

    QTimer timer_;
    std::vector<SeenBox> seen_;
};

// Where the test run leaves its pictures of the windows, for review.
inline QString ScreenshotPath(const QString& name) {
    const QString dir = qEnvironmentVariable("DELVORIN_SCREENSHOT_DIR", QDir::tempPath());
    QDir().mkpath(dir);
    return dir + "/" + name;
}

}  // namespace qttest
