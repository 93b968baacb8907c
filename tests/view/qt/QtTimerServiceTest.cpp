#include <QElapsedTimer>
#include <QTest>

#include <chrono>
#include <thread>
#include <vector>

#include "QtTestSupport.h"
#include "view/qt/MessageBoxes.h"
#include "view/qt/QtTimerService.h"

class QtTimerServiceTest : public QObject {
    Q_OBJECT

private slots:
    void ticksRepeatUntilStopped() {
        int ticks = 0;
        auto timer = service_.CreateTimer([&] { ++ticks; });
        QVERIFY(!QTest::qWaitFor([&] { return ticks > 0; }, 80));  // created stopped
        timer->Start(20);
        QTRY_VERIFY_WITH_TIMEOUT(ticks >= 3, 5000);
        timer->Stop();
        const int stoppedAt = ticks;
        QVERIFY(!QTest::qWaitFor([&] { return ticks != stoppedAt; }, 100));
    }

    // A tick that fell due while the loop was busy does not come after Stop.
    void stopDropsAPendingTick() {
        int ticks = 0;
        auto timer = service_.CreateTimer([&] { ++ticks; });
        timer->Start(10);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        timer->Stop();
        QVERIFY(!QTest::qWaitFor([&] { return ticks > 0; }, 60));
    }

    void startingAgainRestartsTheCount() {
        QElapsedTimer clock;
        std::vector<qint64> tickTimes;
        auto timer = service_.CreateTimer([&] { tickTimes.push_back(clock.elapsed()); });
        clock.start();
        timer->Start(1000);
        QTest::qWait(300);
        const qint64 restartedAt = clock.elapsed();
        timer->Start(1000);
        QTRY_VERIFY_WITH_TIMEOUT(!tickTimes.empty(), 10000);
        // The first count would have ended at 1000 ms; only the second one's end may tick.
        QVERIFY2(tickTimes.front() >= restartedAt + 990,
                 qPrintable(QString("tick at %1, restart at %2").arg(tickTimes.front()).arg(restartedAt)));
    }

    // A handler that runs long leaves one tick pending, not one per missed interval.
    void aLongHandlerLeavesOneTickPending() {
        int ticks = 0;
        QElapsedTimer clock;
        qint64 returnedAt = -1;
        auto timer = service_.CreateTimer([&] {
            if (++ticks > 1) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            returnedAt = clock.elapsed();
        });
        clock.start();
        timer->Start(20);
        QTRY_VERIFY_WITH_TIMEOUT(returnedAt >= 0, 5000);
        QTest::qWait(100);
        timer->Stop();
        // Ten intervals were missed during the handler; piled-up ticks would all come at once.
        const qint64 since = clock.elapsed() - returnedAt;
        const int allowed = 1 + 1 + static_cast<int>(since / 20) + 1;
        QVERIFY2(ticks <= allowed, qPrintable(QString("%1 ticks in %2 ms").arg(ticks).arg(since)));
    }

    void ticksRunWhileAMessageBoxIsOpen() {
        int ticks = 0;
        auto timer = service_.CreateTimer([&] { ++ticks; });
        timer->Start(20);
        int ticksInBox = 0;
        // The box stays open until three ticks have come while it was showing, or 5 s from its
        // showing (a loaded machine may take a while to show it).
        QElapsedTimer open;
        QTimer watcher;
        int ticksWhenShown = -1;
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible()) return;
            if (ticksWhenShown < 0) {
                ticksWhenShown = ticks;
                open.start();
            }
            ticksInBox = ticks - ticksWhenShown;
            if (ticksInBox >= 3 || open.elapsed() > 5000) box->button(QMessageBox::Ok)->click();
        });
        watcher.start(10);
        qtview::ShowMessageBox(nullptr, QStringLiteral("Delvorin"), "waiting");
        QVERIFY2(ticksInBox >= 3, qPrintable(QString::number(ticksInBox)));
        timer->Stop();
    }

private:
    qtview::QtTimerService service_;
};

QTEST_MAIN(QtTimerServiceTest)
#include "QtTimerServiceTest.moc"
