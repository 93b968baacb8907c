#include <QProcess>
#include <QTest>

#include "QtTestSupport.h"
#include "view/qt/Pictures.h"
#include "view/qt/TrayIcon.h"

// On a display with a notification area (Debian's trayer), the icon really sits in it and a
// left click on it asks for the window back.
class TrayIconTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        tray_.setProgram(QStringLiteral("trayer"));
        tray_.setArguments({QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                            QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("pixel"),
                            QStringLiteral("--width"), QStringLiteral("120"), QStringLiteral("--height"),
                            QStringLiteral("32")});
        tray_.start();
        if (!tray_.waitForStarted(5000)) QSKIP("trayer is not installed");
        QTRY_VERIFY_WITH_TIMEOUT(qtview::TrayIcon::Available(), 10000);
    }
    void cleanupTestCase() {
        tray_.terminate();
        tray_.waitForFinished(5000);
    }

    void sitsInTheTrayAndALeftClickRestores() {
        int restores = 0;
        qtview::TrayIcon icon(qtview::ProgramIcon(), QString::fromUtf8("Программа ожидает завершения пополнения"));
        icon.OnRestore = [&] { ++restores; };
        icon.Show();
        QWidget* embedded = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((embedded = EmbeddedIcon()) != nullptr && embedded->isVisible(), 10000);
        QTest::mouseClick(embedded, Qt::RightButton);
        QCOMPARE(restores, 0);
        QTest::mouseClick(embedded, Qt::LeftButton);
        QTRY_COMPARE(restores, 1);
        icon.Remove();
        QTRY_VERIFY(EmbeddedIcon() == nullptr || !EmbeddedIcon()->isVisible());
    }

private:
    // Qt's own window for the icon, which the notification area has taken in.
    static QWidget* EmbeddedIcon() {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (QString::fromLatin1(widget->metaObject()->className()).contains(QLatin1String("SystemTrayIcon")))
                return widget;
        return nullptr;
    }

    QProcess tray_;
};

QTEST_MAIN(TrayIconTest)
#include "TrayIconTest.moc"
