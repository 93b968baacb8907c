#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The real program, started as a user would start it from a K+ folder: it comes up and keeps
// waiting for the user; beside the K+ files it reads nothing of the command line.
class ProgramStartTest : public QObject {
    Q_OBJECT

private slots:
    void startsAndWaits() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString program = folder.filePath(QStringLiteral("Delvorin"));
        QVERIFY(QFile::copy(QStringLiteral(DELVORIN_PROGRAM), program));
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("receive")));

        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The user's own autostart folder is the test's; the program reads no variable of its own.
        environment.insert(QStringLiteral("HOME"), folder.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.filePath(QStringLiteral("config")));
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(QStringLiteral("/"));
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program, {QStringLiteral("--no-such-option"), QStringLiteral("-platform"),
                                QStringLiteral("nonexistent")});
        QVERIFY(process.waitForStarted(10000));
        QVERIFY2(!process.waitForFinished(3000), "the program ended by itself");
        QCOMPARE(process.state(), QProcess::Running);
        // Nothing is written before the user acts: no settings, no log.
        QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("Delvorin.INI"))));
        QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("maillog.txt"))));
        process.terminate();
        QVERIFY(process.waitForFinished(10000));
    }
};

QTEST_MAIN(ProgramStartTest)
#include "ProgramStartTest.moc"
