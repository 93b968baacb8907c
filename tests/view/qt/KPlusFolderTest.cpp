/*
 * Checks how the program settles on its working folder and that a whole mail job then runs there.
 * The tests lay out small file trees in a temporary folder and pass their own environment, with
 * home and configuration folders inside that tree, to the functions under test. DecideStartFolder
 * picks a source; where it says Ask, ChooseKPlusFolder shows a folder dialog, offers the folders
 * found in Wine prefixes and remembers the answer. Such dialogs block their caller, so a timer
 * started before the call answers them from inside their event loop.
 */
#include "view/qt/KPlusFolder.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <memory>

#include "QtTestSupport.h"
#include "base/CodePage1251.h"
#include "delivery/MailFailure.h"
#include "delivery/MailJob.h"
#include "platform/posix/XdgAutostart.h"
#include "platform/Locale.h"
#include "support/ScratchDir.h"
#include "support/SmtpTestServer.h"
#include "view/qt/DesktopProgram.h"
#include "view/qt/QtTranslations.h"

namespace {

using qtview::StartFolder;

// Creates the missing parent folders and replaces a file that is already there. QVERIFY returns
// from this helper alone: a failure is recorded, but the calling test goes on.
void MakeFile(const QString& path, const QByteArray& bytes = "x") {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

}  // namespace

// Where the program works: beside the K+ files, else on the folder it is given, remembered or
// shown in the folder dialog.
class KPlusFolderTest : public QObject {
    Q_OBJECT

private:
    // Made anew for each test and deleted with all its contents in cleanup, so no test sees
    // another's files or remembered folder.
    std::unique_ptr<QTemporaryDir> root_;
    // Passed to the functions under test in place of the process environment; a test adds
    // WINEPREFIX where it needs one.
    QProcessEnvironment environment_;

    QString Path(const QString& relative) const { return root_->filePath(relative); }

    // Answers the next folder dialog with the given action, once it is up and its folder is listed.
    static void WhenDialogShows(QTimer& poll, bool& answered, const std::function<void(QFileDialog&)>& action) {
        poll.setInterval(20);
        // The timer and the flag are captured by reference, so both must outlive the dialog; the
        // action is copied.
        connect(&poll, &QTimer::timeout, [&poll, &answered, action] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr || !dialog->isVisible() || answered) return;
            auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
            // Qt's file model fills its listing in the background, and until then there are no
            // rows. The dialog must therefore open on a folder that has something to list, or it
            // is never answered.
            if (list == nullptr || list->model()->rowCount(list->rootIndex()) == 0) return;
            // Set before the action runs, so that a tick arriving while the action handles events
            // does not answer a second time.
            answered = true;
            poll.stop();
            action(*dialog);
        });
        poll.start();
    }

private slots:
    // Once for all tests: the checks on the dialog's Russian button, headers and tooltips depend
    // on these texts.
    void initTestCase() { QVERIFY(qtview::InstallRussianQtTexts(*QCoreApplication::instance())); }

    void init() {
        root_ = std::make_unique<QTemporaryDir>();
        QVERIFY(root_->isValid());
        // Starts empty instead of from the system's environment, so a WINEPREFIX set on the test
        // machine has no effect.
        environment_ = QProcessEnvironment();
        environment_.insert(QStringLiteral("HOME"), Path("home"));
        environment_.insert(QStringLiteral("XDG_CONFIG_HOME"), Path("config"));
        QDir().mkpath(Path("home"));
        // Stands for an installed program: nothing beside it marks the folder as a K+ folder.
        MakeFile(Path("usr/bin/Delvorin"));
    }
    void cleanup() { root_.reset(); }

    // Fixes the order of the sources. A folder with cons.exe, a receive folder or the settings
    // file beside the program wins even over an argument; then comes a single argument, then the
    // remembered folder, and last the question to the user.
    void startFolderFollowsWhereTheProgramIsAndWhatItIsGiven() {
        MakeFile(Path("cons/cons.exe"));
        MakeFile(Path("cons/Delvorin"));
        MakeFile(Path("byreceive/Delvorin"));
        QDir().mkpath(Path("byreceive/RECEIVE"));
        MakeFile(Path("bysettings/Delvorin"));
        MakeFile(Path("bysettings/delvorin.ini"));
        QDir().mkpath(Path("user K+"));
        // The installed program has no such neighbours, so its cases depend on the arguments and
        // on what is remembered.
        const QString installed = Path("usr/bin/Delvorin");
        struct Case {
            const char* what;
            QString executable;
            QStringList arguments;
            StartFolder::Source from;
            QString folder;
        };
        // A trailing slash on the argument is dropped. A folder that does not exist is still
        // returned, under a source of its own, so the caller can name it in its message. Two
        // arguments are not taken as a folder and lead to the question.
        const Case cases[] = {
            {"beside cons.exe, an argument ignored", Path("cons/Delvorin"), {Path("user K+")}, StartFolder::Source::Own,
             Path("cons")},
            {"beside receive", Path("byreceive/Delvorin"), {}, StartFolder::Source::Own, Path("byreceive")},
            {"beside its settings", Path("bysettings/Delvorin"), {}, StartFolder::Source::Own, Path("bysettings")},
            {"installed, given a folder", installed, {Path("user K+") + "/"}, StartFolder::Source::Argument,
             Path("user K+")},
            {"installed, given no folder", installed, {Path("gone")}, StartFolder::Source::MissingArgument, Path("gone")},
            {"installed, nothing remembered", installed, {}, StartFolder::Source::Ask, QString()},
            {"installed, two arguments", installed, {Path("user K+"), Path("cons")}, StartFolder::Source::Ask, QString()},
        };
        for (const Case& c : cases) {
            const StartFolder start = qtview::DecideStartFolder(c.executable, c.arguments, environment_);
            QVERIFY2(start.From == c.from, c.what);
            QVERIFY2(start.Folder == c.folder, qPrintable(QString(c.what) + ": " + start.Folder));
        }

        // Comes after the table, because the case "nothing remembered" needs a configuration
        // folder without this file.
        QVERIFY(qtview::RememberKPlusFolder(environment_, Path("user K+")));
        QVERIFY(QFile::exists(Path("config/delvorin/delvorin.conf")));
        StartFolder start = qtview::DecideStartFolder(installed, {}, environment_);
        QVERIFY(start.From == StartFolder::Source::Remembered);
        QCOMPARE(start.Folder, Path("user K+"));
        // An argument outranks the remembered folder for that start.
        QVERIFY(qtview::DecideStartFolder(installed, {Path("cons")}, environment_).From == StartFolder::Source::Argument);
        // A remembered folder that is gone is asked for again.
        QVERIFY(QDir(Path("user K+")).removeRecursively());
        QVERIFY(qtview::DecideStartFolder(installed, {}, environment_).From == StartFolder::Source::Ask);
    }

    // Five places hold a cons.exe under one spelling or another, plus a link to one of them, and
    // two folders qualify. The name is matched in either case, as CONS.EXE shows, and the result
    // is the folder holding it, not the file.
    void winePrefixesOfferTheFoldersHoldingConsExe() {
        MakeFile(Path("home/.wine/drive_c/Consultant/cons.exe"));
        MakeFile(Path("home/.wine/drive_c/Program Files/Other/readme.txt"));
        MakeFile(Path("home/.wine/drive_c/windows/system32/cons.exe"));  // never K+
        MakeFile(Path("home/.wine/drive_c/a/b/c/d/e/cons.exe"));          // deeper than K+ is put
        MakeFile(Path("outside/cons.exe"));
        QVERIFY(QFile::link(Path("outside"), Path("home/.wine/drive_c/link")));  // leads out of the prefix
        MakeFile(Path("pfx/drive_c/Program Files (x86)/Консультант Плюс/CONS.EXE"));
        environment_.insert(QStringLiteral("WINEPREFIX"), Path("pfx"));
        // The order counts: the prefix from WINEPREFIX comes before the one in the home folder,
        // and the first folder offered is where the dialog opens.
        QCOMPARE(qtview::KPlusFoldersInWinePrefixes(environment_),
                 QStringList({Path("pfx/drive_c/Program Files (x86)/Консультант Плюс"),
                              Path("home/.wine/drive_c/Consultant")}));
        environment_.remove(QStringLiteral("WINEPREFIX"));
        // Without the variable the folder under pfx is not looked at, although it is still on the
        // disk.
        QCOMPARE(qtview::KPlusFoldersInWinePrefixes(environment_), QStringList({Path("home/.wine/drive_c/Consultant")}));
    }

    // Follows one user from the first start to a sent mail: the dialog is answered, the answer is
    // remembered, and the job reads its report and leaves its log and settings in the chosen
    // folder and not beside the program.
    void dialogAnsweredIsRememberedAndTheJobFinishesThere() {
        const QString first = Path("home/.wine/drive_c/Consultant");
        const QString chosen = Path("pfx/drive_c/K+");
        MakeFile(first + "/cons.exe");
        MakeFile(chosen + "/CONS.EXE");
        // The input of the job: the record of the last reception and a usage file to send.
        MakeFile(chosen + "/receive/LAST_REC.TXT", "Bank A, 2010 =0001\r\n");
        MakeFile(chosen + "/receive/CONS0001.USR", "usage");
        environment_.insert(QStringLiteral("WINEPREFIX"), Path("pfx"));

        QList<QUrl> offered;
        QString startedAt;
        bool answered = false;
        QTimer answer;
        answer.setInterval(20);
        connect(&answer, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr || !dialog->isVisible() || answered) return;
            // One answer is enough; later ticks fall through the check above.
            answered = true;
            // Copied out while the dialog is alive and compared after it has closed.
            offered = dialog->sidebarUrls();
            startedAt = dialog->directory().absolutePath();
            dialog->grab().save(qttest::ScreenshotPath(QStringLiteral("folder-dialog.png")));
            // The user puts the folder's path in and presses the dialog's choose button.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            QVERIFY(name != nullptr && buttons != nullptr);
            // A typed path does not depend on the listing, so this handler need not wait for rows
            // as WhenDialogShows does.
            name->setText(chosen);
            // Found by its standard role, since the button's text is changed from Qt's usual one
            // for opening.
            QPushButton* choose = buttons->button(QDialogButtonBox::Open);
            QVERIFY(choose != nullptr);
            QCOMPARE(choose->text(), QString::fromUtf8("Выбрать"));
            QTest::mouseClick(choose, Qt::LeftButton);
        });
        answer.start();
        int exitCode = -1;
        const std::optional<qtview::KPlusStart> start =
            qtview::ChooseKPlusFolder(Path("usr/bin/Delvorin"), {}, environment_, exitCode);
        answer.stop();
        QVERIFY(answered);
        QVERIFY(start.has_value());
        QCOMPARE(start->Folder, chosen);
        // The folder also comes back as an argument, which is handed on to the program below as
        // StartArguments.
        QCOMPARE(start->Arguments, QStringList({chosen}));
        QVERIFY(offered.contains(QUrl::fromLocalFile(chosen)));
        QVERIFY(offered.contains(QUrl::fromLocalFile(first)));
        QCOMPARE(startedAt, chosen);  // the first offer: WINEPREFIX comes first
        // Asked once: the next start takes it without a dialog.
        const StartFolder again = qtview::DecideStartFolder(Path("usr/bin/Delvorin"), {}, environment_);
        QVERIFY(again.From == StartFolder::Source::Remembered);
        QCOMPARE(again.Folder, chosen);

        // The job on that folder: the report read there, the mail to a real server, log and settings there.
        support::ScratchDir received;
        // Writes to a scratch folder of its own, apart from the K+ tree. It is declared before the
        // program because the mail function refers to it and runs while the program lives.
        support::SmtpTestServer server(received.Path());
        const platform::LocaleInfo russian = platform::LocaleFromName("ru_RU.UTF-8");
        qtview::DesktopOptions options;
        options.ExeName = QFile::encodeName(Path("usr/bin/Delvorin")).toStdString();
        options.KPlusFolder = start->Folder;
        options.StartArguments = start->Arguments;
        TForm1Services& services = options.Services;
        services.Locale = russian;
        // No other process is reported and the host answers the ping, so neither check depends on
        // the test machine.
        services.IsProcessRunning = [](const std::string&, bool) { return false; };
        services.PingHost = [](const std::string&, std::uint16_t) { return 1; };
        // The real delivery code runs; the seams change just the port, to reach the test server,
        // and the locale.
        services.SendUsrMail = [&server, russian](const delivery::UsrMail& mail) {
            delivery::MailJobSeams seams;
            seams.Port = static_cast<std::uint16_t>(server.Port());
            seams.Locale = russian;
            return delivery::SendUsrMail(mail, seams);
        };
        // Both autostart folders lie in the temporary tree, so the real autostart entries are left
        // alone.
        services.UseAutostart(std::make_shared<platform::XdgAutostart>(
            platform::AutostartFolders{Path("machine-autostart").toStdString(), Path("config/autostart").toStdString()}));
        {
            // Lives in a block of its own, so the program is finished and destroyed before its log
            // and settings are read.
            qtview::DesktopProgram program(std::move(options));
            TForm1& form = program.Form();
            form.Edit3.SetText("kplus@example.org");
            form.Edit4.SetText("engineer@example.org");
            // The server address, which must turn up again below as the SMTPserver line of the
            // settings file.
            form.Edit5.SetText("127.0.0.1");
            // The mail goes off the window's thread; the sent job ends the message loop.
            form.Dispatch(&TForm1::Timer2Timer);
            QTimer guard;
            guard.setSingleShot(true);
            // A job that never ends the message loop makes exec return 1 after 15 seconds, and the
            // comparison with 0 fails instead of the test hanging.
            QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
            guard.start(15000);
            QCOMPARE(QApplication::exec(), 0);
            QVERIFY(form.Closed());
            program.Finish();
        }
        QCOMPARE(server.Messages().size(), size_t{1});
        // Compared as raw bytes, because the log is not read through a text decoder.
        QFile log(chosen + "/maillog.txt");
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().startsWith(QByteArray(base::W("Файлы USR успешно отправлены: ").c_str())));
        QFile settings(chosen + "/Delvorin.INI");
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QVERIFY(settings.readAll().contains("SMTPserver=127.0.0.1"));
        // The program's own folder still holds the executable and nothing else.
        QCOMPARE(QDir(Path("usr/bin")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList({"Delvorin"}));
    }

    // Run at scale 1 and, by a test of its own, at QT_SCALE_FACTOR=2 on the same 1280x1024 screen.
    void dialogSpeaksRussianAndFitsTheScreen() {
        // The dialog opens here. The three folders below give it rows to list, which
        // WhenDialogShows waits for.
        const QString prefix = Path("home/.wine/drive_c");
        MakeFile(prefix + "/Consultant/cons.exe");
        QDir().mkpath(prefix + "/Program Files (x86)");
        QDir().mkpath(prefix + "/users");
        bool answered = false;
        QTimer poll;
        // A failed check returns from the lambda at once, so the rejection is queued before the
        // first check. It is carried out after the lambda has returned to the event loop.
        WhenDialogShows(poll, answered, [](QFileDialog& dialog) {
            // Closed however the checks end.
            QVERIFY(QMetaObject::invokeMethod(&dialog, "reject", Qt::QueuedConnection));
            // Part of the file name, so the runs at scale 1 and 2 do not overwrite each other's
            // picture.
            const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1"));
            dialog.grab().save(qttest::ScreenshotPath("folder-dialog-scale" + scale + ".png"));
            const QRect room = dialog.screen()->availableGeometry();
            // The frame's geometry includes the title bar and borders, and the available area
            // leaves out desktop panels, so the window must fit as the user sees it.
            QVERIFY2(room.contains(dialog.frameGeometry()),
                     qPrintable(QStringLiteral("the dialog %1x%2 at %3,%4 on a screen of %5x%6")
                                    .arg(dialog.frameGeometry().width()).arg(dialog.frameGeometry().height())
                                    .arg(dialog.frameGeometry().x()).arg(dialog.frameGeometry().y())
                                    .arg(room.width()).arg(room.height())));

            auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
            QVERIFY(list != nullptr);
            const QAbstractItemModel* model = list->model();
            // Qt's file model has the name in column 0, size in 1, type in 2 and the date in 3.
            QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QString::fromUtf8("Имя"));
            QCOMPARE(model->headerData(3, Qt::Horizontal).toString(), QString::fromUtf8("Дата изменения"));
            auto* newFolder = dialog.findChild<QToolButton*>(QStringLiteral("newFolderButton"));
            QVERIFY(newFolder != nullptr);
            QCOMPARE(newFolder->toolTip(), QString::fromUtf8("Создать папку"));
            QHeaderView* header = list->header();
            QVERIFY2(list->isColumnHidden(1) && list->isColumnHidden(2), "only folders: no size or type to tell");
            // The wider of the header's text and the listed dates. The call goes through the base
            // class because QTreeView makes its own override protected.
            const int dateNeeds =
                std::max(static_cast<const QAbstractItemView*>(list)->sizeHintForColumn(3), header->sectionSizeHint(3));
            QVERIFY2(header->sectionSize(3) >= dateNeeds,
                     qPrintable(QStringLiteral("the date column: %1 of %2").arg(header->sectionSize(3)).arg(dateNeeds)));
            auto* sidebar = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
            QVERIFY(sidebar != nullptr);
            // An entry shows its icon beside the name, so both widths must fit in the visible part
            // of the list.
            QVERIFY2(sidebar->viewport()->width() >= sidebar->fontMetrics().horizontalAdvance(QStringLiteral("Consultant")) + 
                                                       sidebar->iconSize().width(),
                     "the offered folders' names are cut");
            QVERIFY2(header->sectionSize(0) >= list->fontMetrics().horizontalAdvance(QStringLiteral("Program Files (x86)")),
                     "the names are cut");
        });
        // The dialog was rejected, so no folder comes back.
        QVERIFY(qtview::AskKPlusFolder({prefix, prefix + "/Consultant"}).isEmpty());
        QVERIFY(answered);
    }

    void folderThatIsNotThereIsRefusedWithABox() {
        // Stands ready before the call, because the message box blocks until something answers it.
        qttest::BoxAnswerer answerer;
        int exitCode = -1;
        // A folder named outright but missing ends the start: there is no result, no folder dialog
        // takes its place, and the exit code changes from -1 to 2.
        QVERIFY(!qtview::ChooseKPlusFolder(Path("usr/bin/Delvorin"), {Path("gone")}, environment_, exitCode));
        QCOMPARE(exitCode, 2);
        // Exactly one box, an error that names the missing folder in full.
        QCOMPARE(answerer.Seen().size(), size_t{1});
        QCOMPARE(answerer.Seen().front().text, QString::fromUtf8("Папка К+ не найдена: ") + Path("gone"));
        QCOMPARE(answerer.Seen().front().icon, QMessageBox::Critical);
    }
};

QTEST_MAIN(KPlusFolderTest)
#include "KPlusFolderTest.moc"
