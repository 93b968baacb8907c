/*
 * Checks the About window on a real model, with a recording shell in place of the one that opens
 * web pages. QtTest calls init and cleanup around each test slot, so every test gets a fresh
 * shell, model and view. A click on the panel travels from the view through the model to the
 * shell, where the test reads the address back.
 */
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <string>
#include <vector>

#include "QtTestSupport.h"
#include "app/About.h"
#include "view/qt/AboutBoxView.h"
#include "view/qt/Pictures.h"

namespace {

// Opens nothing and keeps the addresses in call order, so a test can check both what was asked for
// and how often.
class RecordingShell final : public platform::Shell {
public:
    void OpenWebAddress(const std::string& address) override { opened.push_back(address); }
    std::vector<std::string> opened;
};

}  // namespace

class AboutBoxViewTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        shell_ = std::make_unique<RecordingShell>();
        model_ = std::make_unique<TAboutBox>(*shell_);
        model_->WebAddress = "https://delvorin.example/";
        view_ = std::make_unique<qtview::AboutBoxView>(*model_, qtview::ProgramIcon());
    }
    void cleanup() {
        // The view was built on the model and the model on the shell, so they go in the reverse
        // order and none outlives what it was built on.
        view_.reset();
        model_.reset();
        shell_.reset();
    }

    void showsItsTexts() {
        view_->show();
        QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
        QCOMPARE(view_->windowTitle(), QString::fromUtf8("О программе"));
        // The leading spaces and the line break are part of the expected text.
        QCOMPARE(view_->ProductName()->text(), QString::fromUtf8("      Delvorin\n для отправки файла USR"));
        QCOMPARE(view_->Version()->text(), QStringLiteral("Версия:  1.3.5"));
        QCOMPARE(view_->OKButton()->text(), QStringLiteral("ОК"));
        QCOMPARE(view_->Panel1()->toolTip(), QString::fromUtf8("Посетить сайт программы"));
        QCOMPARE(view_->Panel1()->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(view_->ProgramIcon()->size(), QSize(90, 90));
        QTRY_VERIFY(view_->OKButton()->hasFocus());  // once the window manager has activated the window
        QVERIFY(view_->palette().color(QPalette::Window) != view_->Panel1()->palette().color(QPalette::Window));
        view_->grab().save(qttest::ScreenshotPath("about-window.png"));
        QVERIFY(!view_->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(!view_->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    }

    // Only the panel's own surface is the link: a click on the picture or a label is not.
    void onlyThePanelSurfaceOpensThePage() {
        view_->show();
        QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
        QTest::mouseClick(view_->ProductName(), Qt::LeftButton);
        QTest::mouseClick(view_->ProgramIcon(), Qt::LeftButton);
        QTest::mouseClick(view_->Version(), Qt::LeftButton);
        QVERIFY(shell_->opened.empty());
        // Four pixels in from the lower left corner, to hit the panel itself and not a label or
        // the picture on it.
        QTest::mouseClick(view_->Panel1(), Qt::LeftButton, {}, QPoint(4, view_->Panel1()->height() - 4));
        QCOMPARE(shell_->opened, std::vector<std::string>{"https://delvorin.example/"});
        QVERIFY(view_->isVisible());
        QTest::mouseClick(view_->Panel1(), Qt::RightButton, {}, QPoint(4, 4));
        // Still one: the right button does not follow the link.
        QCOMPARE(shell_->opened.size(), size_t{1});
    }

    void okAndEnterCloseWithAccepted() {
        // exec blocks until the dialog closes, so the click is scheduled beforehand and runs
        // inside the dialog's own event loop.
        QTimer::singleShot(50, view_.get(), [this] { QTest::mouseClick(view_->OKButton(), Qt::LeftButton); });
        QCOMPARE(view_->exec(), int(QDialog::Accepted));
        // The key goes to the dialog and not to the button, so this also checks that Enter reaches
        // the default action.
        QTimer::singleShot(50, view_.get(), [this] { QTest::keyClick(view_.get(), Qt::Key_Return); });
        QCOMPARE(view_->exec(), int(QDialog::Accepted));
        QVERIFY(!view_->isVisible());
    }

private:
    std::unique_ptr<RecordingShell> shell_;
    std::unique_ptr<TAboutBox> model_;
    std::unique_ptr<qtview::AboutBoxView> view_;
};

QTEST_MAIN(AboutBoxViewTest)
#include "AboutBoxViewTest.moc"
