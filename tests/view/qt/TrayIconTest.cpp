#include <QAction>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "QtTestSupport.h"
#include "platform/Locale.h"
#include "view/qt/DesktopProgram.h"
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

    // The program's icon: a right click opens its menu, whose entries open the window, the log and end
    // the program as "Выход" does ("Проверить" is the window's test letter, tested with it).
    void theMenuOpensTheWindowTheLogAndEnds() {
        QTemporaryDir folder;
        qtview::DesktopOptions options;
        options.ExeName = QFile::encodeName(folder.filePath("Delvorin")).toStdString();
        options.Services = TForm1Services{};
        options.Services.Locale = platform::LocaleFromName("ru_RU.UTF-8");
        qtview::DesktopProgram program(std::move(options));
        program.Show();
        program.Form().Dispatch(&TForm1::RzTrayIcon1MinimizeApp);
        QTRY_VERIFY(!program.MainWindow().isVisible());

        QWidget* embedded = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((embedded = EmbeddedIcon()) != nullptr && embedded->isVisible(), 10000);
        QTest::mouseClick(embedded, Qt::RightButton);
        QMenu* menu = program.Tray().Menu();
        QTRY_VERIFY(menu->isVisible());
        QStringList captions;
        for (QAction* action : menu->actions()) captions << action->text();
        QCOMPARE(captions, QStringList({QString::fromUtf8("Открыть"), QString::fromUtf8("Проверить"),
                                        QString::fromUtf8("Журнал"), QString::fromUtf8("Выход")}));
        QVERIFY(!program.MainWindow().isVisible());  // the right click alone brings nothing back
        menu->grab().save(qttest::ScreenshotPath("tray-menu.png"));
        menu->hide();

        menu->actions()[0]->trigger();
        QTRY_VERIFY(program.MainWindow().isVisible());
        QVERIFY(program.Form().Visible());
        menu->actions()[2]->trigger();
        QTRY_VERIFY(program.MailLogWindow().isVisible());
        menu->actions()[3]->trigger();
        QTRY_VERIFY(program.Form().Closed());
        program.Finish();
        // "Запомнить" is checked at every start: the end saved the settings.
        QVERIFY(QFile::exists(folder.filePath("Delvorin.INI")));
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
