#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <memory>

#include "QtTestSupport.h"
#include "base/CodePage1251.h"
#include "base/DateTime.h"
#include "base/Exception.h"
#include "platform/Clock.h"
#include "platform/Locale.h"
#include "platform/SystemText.h"
#include "delivery/FailureReason.h"
#include "delivery/MailFailure.h"
#include "support/MailCheck.h"
#include "support/ScriptedPeer.h"
#include "support/SmtpTestServer.h"
#include "view/qt/DesktopProgram.h"
#include "view/qt/MailLogView.h"
#include "view/qt/QtText.h"

namespace {

// 21 June 2010, 10:00 unless a test says otherwise, whatever the machine's clock says.
class FixedClock final : public platform::Clock {
public:
    base::TDateTime now = base::EncodeDate(2010, 6, 21) + base::EncodeTime(10, 0, 0, 0);
    base::TDateTime Now() const override { return now; }
    platform::TimeZoneInfo TimeZone() const override { return {-180, 0, 0, platform::TimeZoneState::Standard}; }
};

// The expected texts are UTF-8 literals; this makes them comparable with what widgets return.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Alt and a Cyrillic letter as a keyboard with that layout reports them: the capital's code as
// the key, the small letter as the text.
void PressAlt(QWidget* widget, const QString& letter) {
    QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(letter.toUpper().at(0).unicode()), letter.toLower(),
                        Qt::AltModifier);
}

}  // namespace

class MainWindowViewTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test slot. Setting the code page here also undoes the switch to the Polish
    // one made by typingFollowsTheWorkingCodePage.
    void init() {
        // The code page of the Russian locale the program is given, whatever the machine's.
        platform::SetWorkingCodePage(1251);
        folder_ = std::make_unique<QTemporaryDir>();
        QVERIFY(folder_->isValid());
        // One test object serves all slots, so a value set by the previous slot would otherwise
        // carry over.
        updateRunning_ = false;
        Start();
    }
    // The program goes first, while its folder still exists; folder_ is replaced by the next
    // init().
    void cleanup() { program_.reset(); }

    void showsTheWindowAsDesigned() {
        QWidget& window = program_->MainWindow();
        QCOMPARE(window.windowTitle(), U("K+ сопровождение "));
        QCOMPARE(window.toolTip(), U("Программа для отправки USR после обновления К+  на Ваш почтовый ящик."));
        QVERIFY(window.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(window.windowFlags().testFlag(Qt::WindowSystemMenuHint));
        QVERIFY(!window.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));

        const struct {
            const char* name;
            const char* text;
        } labels[] = {
            {"Label1", "Утилита для автоматической\n отправки \"USR\" "},
            // "&" marks the Alt letter, shown underlined.
            {"Label3", " &Название клиента"},
            {"Label2", "&адрес получателя"},
            {"Label4", "Настройки почтового &сервера"},
            {"Label5", "Сюда можно ввести \nкраткий &текст письма"},
        };
        for (const auto& label : labels) {
            auto* widget = window.findChild<QLabel*>(label.name);
            QVERIFY2(widget != nullptr, label.name);
            QCOMPARE(widget->text(), U(label.text));
        }
        // The design texts are hints, grey in empty fields.
        const struct {
            const char* name;
            const char* hint;
        } edits[] = {
            {"Edit2", "Название клиента"}, {"Edit3", "адрес отправителя"}, {"Edit4", "адрес получателя"},
            {"Edit5", "smtp сервер"},      {"Edit8", "логин"},             {"Edit9", "пароль"},
        };
        for (const auto& edit : edits) {
            auto* widget = window.findChild<QLineEdit*>(edit.name);
            QVERIFY2(widget != nullptr && widget->isVisible(), edit.name);
            QCOMPARE(widget->text(), QString());
            QCOMPARE(widget->placeholderText(), U(edit.hint));
        }
        QCOMPARE(window.findChild<QLineEdit*>("Edit9")->echoMode(), QLineEdit::Password);
        for (const char* hidden : {"Edit1", "Edit6", "Edit7"}) QVERIFY(window.findChild<QWidget*>(hidden) == nullptr);

        QCOMPARE(window.findChild<QPushButton*>("Button1")->text(), U("&Отправить"));
        QCOMPARE(window.findChild<QPushButton*>("Button2")->text(), U("&Выход"));
        QCOMPARE(window.findChild<QPushButton*>("Button3")->text(), U("&Проверить"));
        QCOMPARE(window.findChild<QPushButton*>("Button4")->text(), U("&Журнал"));
        auto* remember = window.findChild<QCheckBox*>("CheckBox1");
        QCOMPARE(remember->text(), U("&Запомнить"));
        QVERIFY(remember->isChecked());
        auto* about = window.findChild<QLabel*>("Image2");
        QCOMPARE(about->toolTip(), U("О программе"));
        QCOMPARE(about->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(!about->pixmap().isNull());
        QVERIFY(!window.findChild<QLabel*>("Image1")->pixmap().isNull());
        QTRY_COMPARE(QApplication::focusWidget(), window.findChild<QPushButton*>("Button2"));

        QCOMPARE(program_->Tray().Hint(), U("Программа ожидает завершения пополнения"));
        window.grab().save(qttest::ScreenshotPath("main-window.png"));
    }

    // As a dialog works: Tab and Shift+Tab through every control in the window's visual order,
    // out of the letter too, where Enter makes a new line.
    void tabGoesThroughEveryControlInTheWindowsOrder() {
        QWidget& window = program_->MainWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const QStringList order = {"Edit2", "Edit4", "Edit3", "Edit5", "Edit8", "Edit9",
                                   "Memo1", "CheckBox1", "Button4", "Button1", "Button3", "Button2"};
        window.findChild<QWidget*>("Edit2")->setFocus();
        QStringList forward = {QApplication::focusWidget()->objectName()};
        for (int i = 1; i <= order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            forward << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(forward, order + QStringList{"Edit2"});
        QStringList backward = {QApplication::focusWidget()->objectName()};
        for (int i = 1; i <= order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            backward << QApplication::focusWidget()->objectName();
        }
        QStringList reversed(order.rbegin(), order.rend());
        QCOMPARE(backward, QStringList{"Edit2"} + reversed);

        auto* memo = window.findChild<QPlainTextEdit*>("Memo1");
        const struct {
            const char* what;
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            const char* then;
        } leaving[] = {{"Tab", Qt::Key_Tab, Qt::NoModifier, "CheckBox1"},
                       {"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier, "CheckBox1"},
                       {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, "Edit9"},
                       {"Ctrl+Shift+Tab", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, "Edit9"}};
        for (const auto& c : leaving) {
            memo->setFocus();
            QTest::keyClick(memo, c.key, c.modifiers);
            QVERIFY2(QApplication::focusWidget()->objectName() == c.then, c.what);
        }
        memo->setFocus();
        QTest::keyClick(memo, Qt::Key_A);
        QTest::keyClick(memo, Qt::Key_Return);
        QTest::keyClick(memo, Qt::Key_B);
        QCOMPARE(memo->toPlainText(), QStringLiteral("a\nb"));
        QVERIFY(!program_->Form().Memo1.Text().empty());
        QVERIFY(window.isVisible());  // no send: Enter stayed in the letter
    }

    // Alt and the underlined letter: a label's puts the focus into its field, a button's presses it.
    void altLettersReachTheirControls() {
        QWidget& window = program_->MainWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const struct {
            const char* letter;
            const char* focus;
        } fields[] = {{"Н", "Edit2"}, {"А", "Edit4"}, {"С", "Edit3"}, {"Т", "Memo1"}};
        for (const auto& c : fields) {
            window.findChild<QWidget*>("Button2")->setFocus();
            PressAlt(QApplication::focusWidget(), U(c.letter));
            QVERIFY2(QApplication::focusWidget()->objectName() == c.focus, c.letter);
        }
        auto* remember = window.findChild<QCheckBox*>("CheckBox1");
        PressAlt(QApplication::focusWidget(), U("З"));
        QTRY_VERIFY(!remember->isChecked());  // pressed as a click is shown, a moment later
        QVERIFY(!program_->Form().CheckBox1.Checked());

        qttest::BoxAnswerer answerer;
        for (const char* button : {"Button4", "Button3", "Button1"}) {
            auto* widget = window.findChild<QPushButton*>(button);
            QSignalSpy pressed(widget, &QPushButton::clicked);
            const QString letter = widget->text().mid(widget->text().indexOf(QLatin1Char('&')) + 1, 1);
            window.activateWindow();  // the log's window may have taken it
            QVERIFY(QTest::qWaitForWindowActive(&window));
            PressAlt(window.focusWidget(), letter);
            QTRY_VERIFY2(pressed.count() == 1, button);
        }
        QVERIFY(program_->MailLogWindow().isVisible());
        QCOMPARE(answerer.Seen().size(), size_t{1});  // "Отправить" refuses the empty client name

        // "Выход" ends the message loop, so it is pressed inside one.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTimer::singleShot(0, &window, [&window] { PressAlt(window.focusWidget(), U("В")); });
        QTimer neverEnding;
        neverEnding.setSingleShot(true);
        connect(&neverEnding, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        neverEnding.start(10000);
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(program_->Form().Closed());
    }

    // Enter presses "Отправить" from a field, or the button that has the focus; Escape sends the
    // window to the tray as the minimize button does.
    void enterSendsAndEscapeHidesToTheTray() {
        QWidget& window = program_->MainWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        {
            qttest::BoxAnswerer answerer;
            QTest::keyClick(window.findChild<QLineEdit*>("Edit5"), Qt::Key_Return);
            QCOMPARE(answerer.Seen().size(), size_t{1});
            QCOMPARE(answerer.Seen()[0].text, U("Незаполнено поле \" Название организации клиента\""));
            QTest::keyClick(window.findChild<QCheckBox*>("CheckBox1"), Qt::Key_Enter, Qt::KeypadModifier);
            QCOMPARE(answerer.Seen().size(), size_t{2});
        }
        auto* log = window.findChild<QPushButton*>("Button4");
        log->setFocus();
        QTest::keyClick(log, Qt::Key_Return);
        QTRY_VERIFY(program_->MailLogWindow().isVisible());
        // The log closes with Escape, as a dialog does, and with Enter.
        QVERIFY(QTest::qWaitForWindowActive(&program_->MailLogWindow()));
        QTest::keyClick(program_->MailLogWindow().Text(), Qt::Key_Escape);
        QVERIFY(!program_->MailLogWindow().isVisible());
        program_->Form().Dispatch(&TForm1::Button4Click);
        QVERIFY(QTest::qWaitForWindowActive(&program_->MailLogWindow()));
        QTest::keyClick(program_->MailLogWindow().Text(), Qt::Key_Return);
        QVERIFY(!program_->MailLogWindow().isVisible());

        window.activateWindow();  // no window manager gives it back
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(window.findChild<QLineEdit*>("Edit2"), Qt::Key_Escape);
        QVERIFY(!program_->Form().Visible());
        QVERIFY(!window.isVisible());
        QVERIFY(!program_->Form().Closed());
    }

    // Empties the client name through the widget, as a user would, and expects a message instead
    // of a send.
    void sendWithoutClientNameShowsTheMessage() {
        QWidget& window = program_->MainWindow();
        auto* client = window.findChild<QLineEdit*>("Edit2");
        client->selectAll();
        QTest::keyClick(client, Qt::Key_Delete);
        // Makes sure the deletion has reached the model, which is what the send checks.
        QCOMPARE(program_->Form().Edit2.Text(), std::string());

        // Must be in place before the click, since the click does not return until the modal box
        // is answered.
        qttest::BoxAnswerer answerer(QStringLiteral("message-box.png"));
        QTest::mouseClick(window.findChild<QPushButton*>("Button1"), Qt::LeftButton);
        QCOMPARE(answerer.Seen().size(), size_t{1});
        const qttest::SeenBox& box = answerer.Seen().front();
        QCOMPARE(box.title, QStringLiteral("Delvorin"));
        QCOMPARE(box.text, U("Незаполнено поле \" Название организации клиента\""));
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        QVERIFY(box.modal);
        QVERIFY(window.isVisible());
    }

    // Typing into widgets must arrive in the model as bytes of the working code page, here
    // Windows-1251.
    void typingReachesTheModelInItsCodePage() {
        QWidget& window = program_->MainWindow();
        auto* recipient = window.findChild<QLineEdit*>("Edit4");
        recipient->selectAll();
        qttest::TypeText(recipient, U("Иванов@example.com"));
        QCOMPARE(program_->Form().Edit4.Text(), base::W("Иванов@example.com"));

        auto* memo = window.findChild<QPlainTextEdit*>("Memo1");
        // Checked before typing, so the flag seen afterwards is known to come from the typed text.
        QVERIFY(!program_->Form().Memo1.Modified());
        qttest::TypeText(memo, U("Привет"));
        QCOMPARE(program_->Form().Memo1.Lines().Count(), 1);
        QCOMPARE(program_->Form().Memo1.Lines()[0], base::W("Привет"));
        QVERIFY(program_->Form().Memo1.Modified());
        // An Enter at the end is the user's own; the model's reply must not take it away.
        QTest::keyClick(memo, Qt::Key_Return);
        // If the model's text were written back into the memo after each key, the trailing line
        // break would be lost here.
        QCOMPARE(memo->toPlainText(), U("Привет\n"));

        auto* remember = window.findChild<QCheckBox*>("CheckBox1");
        QTest::mouseClick(remember, Qt::LeftButton);
        QVERIFY(!program_->Form().CheckBox1.Checked());
    }

    // One code page for the run: on a Polish desktop typed text reaches the model in Windows-1250,
    // the code page its mail is labelled with.
    void typingFollowsTheWorkingCodePage() {
        // The window was built under 1251, so this also shows that the page is looked up when text
        // is converted, not when the window is made.
        platform::SetWorkingCodePage(platform::LocaleFromName("pl_PL.UTF-8").CodePage);
        auto* client = program_->MainWindow().findChild<QLineEdit*>("Edit2");
        client->selectAll();
        qttest::TypeText(client, U("Łódź"));
        // In Windows-1250 the four letters are A3, F3, 64 and 9F. The plain letter d is written as
        // \x64 because a d right after \xF3 would be read as one more hex digit.
        QCOMPARE(program_->Form().Edit2.Text(), std::string("\xA3\xF3\x64\x9F"));
        // The way back: bytes set in the model must be decoded with the same page.
        program_->Form().Edit2.SetText("\xA3\xF3\x64\x9F!");
        QCOMPARE(client->text(), U("Łódź!"));
    }

    // The other direction from the typing tests: the model is changed and the widgets must follow.
    void modelChangesReachTheFields() {
        QWidget& window = program_->MainWindow();
        // The model separates lines with CRLF and ends with one; the widget shows plain line
        // breaks and no empty third line.
        program_->Form().Memo1.SetText(base::W("Пополнение завершено\r\nФайлов: 3\r\n"));
        QCOMPARE(window.findChild<QPlainTextEdit*>("Memo1")->toPlainText(), U("Пополнение завершено\nФайлов: 3"));
        program_->Form().Edit5.SetText("smtp.example.com");
        QCOMPARE(window.findChild<QLineEdit*>("Edit5")->text(), QStringLiteral("smtp.example.com"));
        program_->Form().CheckBox1.SetChecked(false);
        QVERIFY(!window.findChild<QCheckBox*>("CheckBox1")->isChecked());
    }

    void minimizeHidesToTheTrayAndAClickBringsItBack() {
        QWidget& window = program_->MainWindow();
        // Adds the minimized flag to the current state, as the window manager does when the user
        // minimizes.
        window.setWindowState(window.windowState() | Qt::WindowMinimized);
        QTRY_VERIFY(!window.isVisible());
        QVERIFY(!program_->Form().Visible());
        // Minimizing starts no watch.
        QCOMPARE(program_->Form().Timer1.Interval(), 0);

        // Asking for the tray menu must not bring the window back; a plain click, sent next, must.
        program_->Tray().HandleActivation(QSystemTrayIcon::Context);
        QVERIFY(!window.isVisible());
        program_->Tray().HandleActivation(QSystemTrayIcon::Trigger);
        QTRY_VERIFY(window.isVisible());
        // Being visible is not enough: the minimized state has to be cleared too.
        QVERIFY(!window.isMinimized());
        QVERIFY(program_->Form().Visible());
    }

    // A start that resumes an unfinished job hides the window by itself, on the Qt timers.
    void aResumedJobHidesTheWindowWithoutTheUser() {
        // The program made by init() is dropped first, so two programs never share the folder.
        program_.reset();
        resume_ = true;
        Start();
        // Only Start() reads this flag, so it can be put back at once and the next slot starts
        // normally.
        resume_ = false;
        // The window should go after about 100 ms; 3000 leaves room for a slow machine.
        QTRY_VERIFY_WITH_TIMEOUT(!program_->MainWindow().isVisible(), 3000);
        QVERIFY(!program_->Form().Timer3.Enabled());
        QVERIFY(program_->Form().Timer2.Enabled());
        // 600000 ms, which is ten minutes until the resumed delivery is due.
        QCOMPARE(program_->Form().Timer2.Interval(), 600000);
    }

    void aboutOpensFromThePictureAndClosesWithOk() {
        QWidget& window = program_->MainWindow();
        bool wasOpen = false;
        // The click below opens a modal window and returns only after it closes, so the look at it
        // and the press on OK are queued first.
        QTimer::singleShot(100, &window, [&] {
            wasOpen = QApplication::activeModalWidget() == &program_->AboutWindow();
            QTest::mouseClick(program_->AboutWindow().OKButton(), Qt::LeftButton);
        });
        QTest::mouseClick(window.findChild<QLabel*>("Image2"), Qt::LeftButton);
        // Guards against the click doing nothing, in which case the checks after it would pass as
        // well.
        QVERIFY(wasOpen);
        QVERIFY(!program_->AboutWindow().isVisible());
        QVERIFY(window.isVisible());
    }

    // Without a pending job the window closes with no question asked; compare the pending job
    // test, where a box comes first.
    void theCloseButtonEndsTheProgram() {
        QVERIFY(!program_->Form().Closed());
        program_->MainWindow().close();
        QVERIFY(program_->Form().Closed());
        QVERIFY(!program_->MainWindow().isVisible());
    }

    void exitButtonCloses() {
        QTest::mouseClick(program_->MainWindow().findChild<QPushButton*>("Button2"), Qt::LeftButton);
        QVERIFY(program_->Form().Closed());
    }

    // The box cleared in the window means nothing is saved when the program ends.
    void rememberDecidesWhetherTheEndSavesTheSettings() {
        const QString settings = folder_->filePath("Delvorin.INI");
        auto* remember = program_->MainWindow().findChild<QCheckBox*>("CheckBox1");
        QTest::mouseClick(remember, Qt::LeftButton);
        program_->Finish();
        QVERIFY(!QFile::exists(settings));

        // Ends the first program before the second is built on the same folder.
        program_.reset();
        Start();
        auto* server = program_->MainWindow().findChild<QLineEdit*>("Edit5");
        server->selectAll();
        qttest::TypeText(server, QStringLiteral("smtp.example.com"));
        program_->Finish();
        QFile file(settings);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("SMTPserver=smtp.example.com"));
    }

    // "Выход" ends the message loop once its handler has returned, and the program then ends.
    void exitEndsTheMessageLoop() {
        // Queued at zero delay, so the click happens once exec() below is running.
        QTimer::singleShot(0, [this] {
            QTest::mouseClick(program_->MainWindow().findChild<QPushButton*>("Button2"), Qt::LeftButton);
        });
        // The guard leaves with 1, so a loop that had to be stopped by force cannot pass for the
        // normal 0.
        QTimer::singleShot(10000, [] { QCoreApplication::exit(1); });  // a loop that never ends
        QCOMPARE(QApplication::exec(), 0);
        // Catches boxes raised while finishing; the settings are saved here, and none is expected.
        qttest::BoxAnswerer answerer;
        program_->Finish();
        QVERIFY(answerer.Seen().empty());
        QVERIFY(QFile::exists(folder_->filePath("Delvorin.INI")));
    }

    // A settings file that cannot be written is reported at the end, and the end goes on.
    void aFailedSaveAtTheEndIsShown() {
        program_.reset();
        // The settings file belongs beside the executable, and this folder does not exist, so the
        // save has to fail.
        exeName_ = "/nonexistent-delvorin-folder/Delvorin";
        Start();
        // Start() has already passed the name on; clearing it lets later slots use the temporary
        // folder again.
        exeName_.clear();
        qttest::BoxAnswerer answerer;
        program_->Finish();
        QCOMPARE(answerer.Seen().size(), size_t{1});
        QCOMPARE(answerer.Seen()[0].icon, QMessageBox::Critical);
        QCOMPARE(answerer.Seen()[0].text,
                 QStringLiteral("Unable to write to /nonexistent-delvorin-folder/Delvorin.INI."));
        // The failed save must not keep the window open.
        QVERIFY(!program_->MainWindow().isVisible());
    }

    // After "Отправить" the window back from the tray tells what the job waits for, and refuses a second
    // job; the system menu's close asks before the job is given up.
    void aPendingJobShowsItsStatusAndRefusesASecondSend() {
        program_.reset();
        updateRunning_ = true;
        Start();
        QWidget& window = program_->MainWindow();
        auto* status = window.findChild<QLabel*>("StatusLine");
        QVERIFY(status != nullptr && !status->isVisible());
        for (const auto& [name, text] : {std::pair{"Edit2", "Ivanov"}, std::pair{"Edit4", "engineer@example.com"},
                                         std::pair{"Edit3", "kplus@example.com"}, std::pair{"Edit5", "mail.example.com"}}) {
            auto* edit = window.findChild<QLineEdit*>(name);
            edit->selectAll();
            qttest::TypeText(edit, QString::fromLatin1(text));
        }
        {
            qttest::BoxAnswerer answerer;
            QTest::mouseClick(window.findChild<QPushButton*>("Button1"), Qt::LeftButton);
            QCOMPARE(answerer.Seen().size(), size_t{1});
        }
        QTRY_VERIFY(!window.isVisible());
        const QString waiting = U("Ожидание окончания пополнения К+, следующая проверка в 10:00:30");
        QCOMPARE(program_->Tray().Hint(), waiting);

        program_->Tray().HandleActivation(QSystemTrayIcon::Trigger);
        QTRY_VERIFY(window.isVisible());
        QVERIFY(status->isVisible());
        QCOMPARE(status->text(), waiting);

        // An attempt (the delivery-due event, here without its wait) that finds no server answering.
        QVERIFY(QDir(folder_->path()).mkpath("receive"));
        for (const char* name : {"receive/LAST_REC.TXT", "receive/CONS0001.USR"}) {
            QFile file(folder_->filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("Bank A, 2010 =0001\r\n");
        }
        program_->Form().Dispatch(&TForm1::Timer2Timer);
        const QString retrying =
            U("Почтовый сервер не ответил, следующая попытка в 10:15:00\nПоследняя попытка в 10:00:00: неудача — ") +
            qtview::ToQt(delivery::FailureReason(delivery::ServerUnreachable{"mail.example.com"}));
        QTRY_COMPARE(status->text(), retrying);
        QVERIFY(program_->Tray().Hint().startsWith(U("Почтовый сервер не ответил, следующая попытка в 10:15:00. ")));
        QTest::qWait(50);
        window.grab().save(qttest::ScreenshotPath("status-line.png"));
        const QString pending = retrying;

        {
            qttest::BoxAnswerer answerer;
            QTest::mouseClick(window.findChild<QPushButton*>("Button1"), Qt::LeftButton);
            QCOMPARE(answerer.Seen().size(), size_t{1});
            QCOMPARE(answerer.Seen()[0].text, U("Отправка уже ожидается.\n") + pending);
        }
        {
            qttest::BoxAnswerer answerer(QString(), QMessageBox::No);
            window.close();
            QCOMPARE(answerer.Seen().size(), size_t{1});
            QCOMPARE(answerer.Seen()[0].icon, QMessageBox::Question);
            QVERIFY(!program_->Form().Closed());
            QVERIFY(window.isVisible());
        }
        {
            qttest::BoxAnswerer answerer(QString(), QMessageBox::Yes);
            QTest::mouseClick(window.findChild<QPushButton*>("Button2"), Qt::LeftButton);
            QCOMPARE(answerer.Seen().size(), size_t{1});
            QVERIFY(program_->Form().Closed());
        }
    }

    // The log in the program's own window: as text, read-only, the newest line in sight.
    void theLogOpensReadOnlyAtItsEnd() {
        std::string bytes;
        for (int i = 0; i < 40; ++i)
            bytes += base::W("Отправка USR потерпела неудачу: 21.06.2010 ") + std::to_string(10 + i / 4) + ":" +
                     std::to_string(10 + (i % 4) * 15) + ":00\r\n";
        bytes += base::W("Файлы USR успешно отправлены: 21.06.2010 20:15:00\r\n");
        const QString path = folder_->filePath("maillog.txt");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Written as raw bytes, in the code page and with the CRLF endings of the real log.
            file.write(bytes.data(), static_cast<qint64>(bytes.size()));
        }
        // Kept to prove below that viewing the log does not touch the file.
        const QDateTime written = QFileInfo(path).lastModified();

        QTest::mouseClick(program_->MainWindow().findChild<QPushButton*>("Button4"), Qt::LeftButton);
        qtview::MailLogView& log = program_->MailLogWindow();
        QTRY_VERIFY(log.isVisible());
        QCOMPARE(log.windowTitle(), U("Журнал отправок"));
        QVERIFY(log.Text()->isReadOnly());
        const QStringList lines = log.Text()->toPlainText().split(QLatin1Char('\n'));
        // Forty failures and one success; the final CRLF must not add an empty line.
        QCOMPARE(lines.size(), 41);
        QCOMPARE(lines.front(), U("Отправка USR потерпела неудачу: 21.06.2010 10:10:00"));
        QCOMPARE(lines.back(), U("Файлы USR успешно отправлены: 21.06.2010 20:15:00"));
        QScrollBar* scroll = log.Text()->verticalScrollBar();
        // Without something to scroll, the next check would hold at position 0 and prove nothing.
        QVERIFY(scroll->maximum() > 0);
        QTRY_COMPARE(scroll->value(), scroll->maximum());
        QTest::qWait(50);
        log.grab().save(qttest::ScreenshotPath("log-window.png"));

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Contents and modification time must both be as they were before the window opened.
        QCOMPARE(file.readAll(), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
        QCOMPARE(QFileInfo(path).lastModified(), written);
        QTest::mouseClick(log.CloseButton(), Qt::LeftButton);
        QVERIFY(!log.isVisible());
    }

    // "Проверить" with the fields as typed, against a real server: the button is busy while the dialogue
    // runs off the window's thread, and the outcome comes in a box.
    void theTestLetterAnswersInABox() {
        const struct {
            const char* name;
            const char* password;
            QMessageBox::Icon icon;
            const char* textStart;
            const char* screenshot;
        } cases[] = {
            {"accepted", "s3cret", QMessageBox::NoIcon, "Тестовое письмо отправлено.\nОтвет сервера: 250 OK",
             "test-letter-box.png"},
            {"wrong password", "wrong", QMessageBox::Critical, "Тестовое письмо не отправлено.\n",
             "test-letter-failure.png"},
        };
        support::SmtpTestServer server(QFile::encodeName(folder_->filePath("in")).toStdString(),
                                       {"engineer", "s3cret", true});
        program_.reset();
        testLetterPort_ = server.Port();
        Start();
        QWidget& window = program_->MainWindow();
        const struct {
            const char* name;
            QString text;
        } fields[] = {{"Edit2", "Ivanov"},
                      {"Edit3", "sender@example.org"},
                      {"Edit4", "engineer@example.org"},
                      {"Edit5", "127.0.0.1"},
                      {"Edit8", "engineer"}};
        for (const auto& field : fields) {
            auto* edit = window.findChild<QLineEdit*>(field.name);
            edit->selectAll();
            qttest::TypeText(edit, field.text);
        }
        auto* button = window.findChild<QPushButton*>("Button3");
        QCOMPARE(button->text(), U("&Проверить"));
        QAction* menuEntry = program_->Tray().Menu()->actions()[1];
        for (const auto& c : cases) {
            auto* password = window.findChild<QLineEdit*>("Edit9");
            password->selectAll();
            qttest::TypeText(password, QString::fromLatin1(c.password));

            qttest::BoxAnswerer answerer(QString::fromLatin1(c.screenshot));
            QTest::mouseClick(button, Qt::LeftButton);
            QVERIFY2(!button->isEnabled(), c.name);
            QCOMPARE(button->text(), U("Проверка..."));
            QVERIFY(!menuEntry->isEnabled());
            QTRY_COMPARE_WITH_TIMEOUT(answerer.Seen().size(), size_t{1}, 15000);
            QVERIFY2(answerer.Seen()[0].text.startsWith(U(c.textStart)), qPrintable(answerer.Seen()[0].text));
            QCOMPARE(answerer.Seen()[0].icon, c.icon);
            QVERIFY(button->isEnabled());
            QCOMPARE(button->text(), U("&Проверить"));
            QVERIFY(menuEntry->isEnabled());
        }
        QCOMPARE(server.Messages().size(), size_t{1});
        QVERIFY(!QFile::exists(folder_->filePath("maillog.txt")));
        testLetterPort_ = 0;
    }

    // A server that takes the connection and never answers: while the send waits on it, the tray menu
    // and the boxes answer, and "Выход" from the menu asks, then stops the send at once.
    void aSilentServerLeavesTheWindowTheTrayAndTheBoxesAnswering() {
        testsupport::ScriptedPeer silent("!stall 2000\n!until QUIT\n!eof\n");
        program_.reset();
        jobPort_ = silent.Port();
        Start();
        jobPort_ = 0;
        WriteReceiveFolder();
        TForm1& form = program_->Form();
        form.Edit3.SetText("kplus@example.com");
        form.Edit4.SetText("engineer@example.com");
        form.Edit5.SetText("127.0.0.1");
        form.Dispatch(&TForm1::Timer2Timer);
        QTRY_COMPARE(silent.Connections(), 1);
        QVERIFY(form.JobPending());

        QList<QAction*> menu = program_->Tray().Menu()->actions();
        menu[2]->trigger();  // "Журнал"
        QTRY_VERIFY(program_->MailLogWindow().isVisible());
        QTest::mouseClick(program_->MailLogWindow().CloseButton(), Qt::LeftButton);
        {
            qttest::BoxAnswerer answerer(QStringLiteral("send-under-way-box.png"));
            QTest::mouseClick(program_->MainWindow().findChild<QPushButton*>("Button1"), Qt::LeftButton);
            QCOMPARE(answerer.Seen().size(), size_t{1});
            QVERIFY(answerer.Seen()[0].text.startsWith(U("Отправка уже ожидается.\nИдёт отправка USR")));
        }
        QVERIFY(form.JobPending());
        {
            // The message loop runs as the program's own; the yes ends it.
            qttest::BoxAnswerer answerer(QStringLiteral("exit-during-send.png"), QMessageBox::Yes);
            menu[3]->trigger();  // "Выход"
            QTimer guard;
            guard.setSingleShot(true);
            QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
            guard.start(10000);
            QCOMPARE(QApplication::exec(), 0);
            QCOMPARE(answerer.Seen().size(), size_t{1});
            QCOMPARE(answerer.Seen()[0].icon, QMessageBox::Question);
        }
        QVERIFY(form.Closed());
        QElapsedTimer ending;
        ending.start();
        program_.reset();
        QVERIFY2(ending.elapsed() < 1000, qPrintable(QString::number(ending.elapsed())));
        QCOMPARE(QString::fromStdString(silent.Finish()), QString());
        QVERIFY(!QFile::exists(folder_->filePath("maillog.txt")));
    }

    void errorsShowWithIconAndFullStop() {
        qttest::BoxAnswerer answerer(QStringLiteral("error-box.png"));
        // Dispatch turns an exception from a handler into a box. The first message lacks a full
        // stop and gets one; the second has its own and must not get another.
        program_->Form().Dispatch([] { throw base::Exception("<user@example.com>: Recipient address rejected"); });
        program_->Form().Dispatch([] { throw base::Exception("Connect timed out."); });
        QCOMPARE(answerer.Seen().size(), size_t{2});
        QCOMPARE(answerer.Seen()[0].title, QStringLiteral("Delvorin"));
        QCOMPARE(answerer.Seen()[0].icon, QMessageBox::Critical);
        // Shown as text: the address in angle brackets is not markup.
        QCOMPARE(answerer.Seen()[0].text, QStringLiteral("<user@example.com>: Recipient address rejected."));
        QCOMPARE(answerer.Seen()[1].text, QStringLiteral("Connect timed out."));
        // An error in a handler does not end the program.
        QVERIFY(program_->MainWindow().isVisible());
    }

    // A K+ folder with Cyrillic letters whose report is missing, under a Russian locale: its path and
    // the system's reason read in the box as the user's desktop writes them.
    void aSystemReasonInTheLocalesLanguageReadsInTheBox() {
        const QString kplus = folder_->filePath(U("Консультант Плюс"));
        QVERIFY(QDir().mkpath(kplus + U("/receive")));
        program_.reset();
        exeName_ = QFile::encodeName(kplus + U("/Delvorin")).toStdString();
        Start();
        exeName_.clear();
        const std::string messages = std::setlocale(LC_MESSAGES, nullptr);
        if (std::setlocale(LC_MESSAGES, "ru_RU.UTF-8") == nullptr) QSKIP("the locale ru_RU.UTF-8 is not generated");
        qttest::BoxAnswerer answerer;
        program_->Form().Dispatch(&TForm1::Timer2Timer);
        std::setlocale(LC_MESSAGES, messages.c_str());
        QCOMPARE(answerer.Seen().size(), size_t{1});
        QCOMPARE(answerer.Seen()[0].text, U("USR не отправлен.\nПричина: не удалось открыть файл «") + kplus +
                                              U("/receive/LAST_REC.TXT»: Нет такого файла или каталога"));
    }

    // No update running: "Отправить" asks whether to send now; yes sends at once, and a server that
    // does not answer after the cut-off defers the job, which the log and the tray's hint say.
    void withoutAnUpdateTheFileGoesAtOnceAndADeferralIsSaid() {
        program_.reset();
        clock_.now = base::EncodeDate(2010, 6, 21) + base::EncodeTime(16, 5, 0, 0);
        Start();
        WriteReceiveFolder();
        TForm1& form = program_->Form();
        form.Edit2.SetText("Ivanov");
        form.Edit3.SetText("kplus@example.com");
        form.Edit4.SetText("engineer@example.com");
        form.Edit5.SetText("127.0.0.1");
        QWidget& window = program_->MainWindow();
        auto* send = window.findChild<QPushButton*>("Button1");
        {
            qttest::BoxAnswerer answerer(QStringLiteral("send-now-question.png"), QMessageBox::No);
            QTest::mouseClick(send, Qt::LeftButton);
            QCOMPARE(answerer.Seen().size(), size_t{1});
            QCOMPARE(answerer.Seen()[0].text, U("Обновление Консультант + не запущено. Отправить USR сейчас?"));
            QCOMPARE(answerer.Seen()[0].icon, QMessageBox::Question);
            QVERIFY(window.isVisible());
            QVERIFY(!form.JobPending());
        }
        {
            // The deferral ends the program's message loop.
            qttest::BoxAnswerer answerer(QString(), QMessageBox::Yes);
            QTimer::singleShot(0, send, [send] { QTest::mouseClick(send, Qt::LeftButton); });
            QTimer guard;
            guard.setSingleShot(true);
            QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
            guard.start(10000);
            QCOMPARE(QApplication::exec(), 0);
            QCOMPARE(answerer.Seen().size(), size_t{1});
        }
        QVERIFY(form.Closed());
        QVERIFY2(program_->Tray().Hint().startsWith(U("Отправка отложена до следующего входа в систему")),
                 qPrintable(program_->Tray().Hint()));
        form.Dispatch(&TForm1::Button4Click);
        qtview::MailLogView& log = program_->MailLogWindow();
        QTRY_VERIFY(log.isVisible());
        QVERIFY(log.Text()->toPlainText().endsWith(
            U("Отправка USR отложена до следующего входа в систему, последняя попытка: 21.06.2010 16:05:00")));
        QTest::qWait(50);
        log.grab().save(qttest::ScreenshotPath("log-deferral.png"));
    }

    // The words typed in the letter field go at the top of the mail, the report below them, to a real
    // server (Debian's aiosmtpd) read back with Python's email package.
    void theTypedLetterGoesAtTheTopOfTheMail() {
        support::SmtpTestServer server(QFile::encodeName(folder_->filePath("in")).toStdString());
        program_.reset();
        jobPort_ = server.Port();
        Start();
        jobPort_ = 0;
        WriteReceiveFolder();
        QWidget& window = program_->MainWindow();
        const struct {
            const char* name;
            QString text;
        } fields[] = {{"Edit2", "Ivanov"},
                      {"Edit4", "engineer@example.com"},
                      {"Edit3", "kplus@example.com"},
                      {"Edit5", "127.0.0.1"}};
        for (const auto& field : fields) qttest::TypeText(window.findChild<QLineEdit*>(field.name), field.text);
        auto* memo = window.findChild<QPlainTextEdit*>("Memo1");
        memo->setFocus();
        qttest::TypeText(memo, U("Пополнение прошло. Всё хорошо."));
        {
            // Sent, the job ends the program's message loop.
            qttest::BoxAnswerer answerer(QString(), QMessageBox::Yes);
            auto* send = window.findChild<QPushButton*>("Button1");
            QTimer::singleShot(0, send, [send] { QTest::mouseClick(send, Qt::LeftButton); });
            QTimer guard;
            guard.setSingleShot(true);
            QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
            guard.start(15000);
            QCOMPARE(QApplication::exec(), 0);
        }
        QVERIFY(program_->Form().Closed());
        const std::vector<std::string> received = server.Messages();
        QCOMPARE(received.size(), size_t{1});
        QFile expected(folder_->filePath("letter.txt"));
        QVERIFY(expected.open(QIODevice::WriteOnly));
        expected.write(U("Пополнение прошло. Всё хорошо.\n\nПополнение прошло успешно \n").toUtf8());
        expected.close();
        const support::MailCheckResult check =
            support::CheckMail(received[0], {"--text", QFile::encodeName(expected.fileName()).toStdString()});
        QVERIFY2(check.Ok, check.Output.c_str());
        QCOMPARE(memo->toPlainText(), U("Пополнение прошло. Всё хорошо.\n\nПополнение прошло успешно "));
    }

    // A server that refuses the job for good: one box, in Russian, with the reason the log gets.
    void aRefusedJobSaysUsrNotSentWithTheReason() {
        testsupport::ScriptedPeer refusing("S: 554 5.7.1 Sender address rejected: access denied\n!close\n");
        program_.reset();
        jobPort_ = refusing.Port();
        Start();
        jobPort_ = 0;
        WriteReceiveFolder();
        TForm1& form = program_->Form();
        form.Edit3.SetText("kplus@example.com");
        form.Edit4.SetText("engineer@example.com");
        form.Edit5.SetText("127.0.0.1");
        qttest::BoxAnswerer answerer(QStringLiteral("job-failure-box.png"));
        form.Dispatch(&TForm1::Timer2Timer);
        QTRY_COMPARE_WITH_TIMEOUT(answerer.Seen().size(), size_t{1}, 10000);
        const QString reason = U("сервер отказал, ответ 554 5.7.1 Sender address rejected: access denied");
        QCOMPARE(answerer.Seen()[0].text, U("USR не отправлен.\nПричина: ") + reason);
        QCOMPARE(answerer.Seen()[0].icon, QMessageBox::Critical);
        QFile log(folder_->filePath("maillog.txt"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(qtview::ToQt(log.readAll().toStdString()).endsWith(U("Причина: ") + reason + U("\r\n")));
    }

private:
    // What an update leaves in receive/: a good report and the usage file.
    void WriteReceiveFolder() {
        QVERIFY(QDir(folder_->path()).mkpath("receive"));
        for (const char* name : {"receive/LAST_REC.TXT", "receive/CONS0001.USR"}) {
            QFile file(folder_->filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("Bank A, 2010 =0001\r\n");
        }
    }

    // The program in the test's folder, as a start of the real one would be.
    void Start() {
        qtview::DesktopOptions options;
        // Program text, as the program's own host gives it.
        options.ExeName = platform::FromSystemText(
            exeName_.empty() ? QFile::encodeName(folder_->filePath("Delvorin")).toStdString() : exeName_);
        // Nothing of the machine: no autostart store, no mail, no echo.
        options.Services = TForm1Services{};
        options.Services.Clock = &clock_;
        options.Services.Locale = platform::LocaleFromName("ru_RU.UTF-8");
        options.Services.IsProcessRunning = [this](const std::string&, bool) { return updateRunning_; };
        if (testLetterPort_ != 0) {
            options.Services.SendTestLetter = [port = testLetterPort_](const delivery::UsrMail& mail) {
                delivery::MailJobSeams seams;
                seams.Port = static_cast<std::uint16_t>(port);
                seams.Locale = platform::LocaleFromName("ru_RU.UTF-8");  // the window's, which dated the job
                return delivery::SendTestLetter(mail, seams);
            };
        }
        if (jobPort_ != 0) {
            // The mail job, as the program runs it, to a server on loopback that the echo finds.
            options.Services.PingHost = [](const std::string&, std::uint16_t) { return 3; };
            options.Services.SendUsrMail = [port = jobPort_](const delivery::UsrMail& mail) {
                delivery::MailJobSeams seams;
                seams.Port = static_cast<std::uint16_t>(port);
                seams.Locale = platform::LocaleFromName("ru_RU.UTF-8");
                return delivery::SendUsrMail(mail, seams);
            };
            options.Services.IsTransientMailError = [](const std::exception& error) {
                return delivery::IsTransientMailFailure(error);
            };
        }
        if (resume_) {
            options.Services.AutostartHas = [](const std::string& name) { return name == "Delvorin"; };
            options.Services.AutostartRemove = [](const std::string&) {};
        }
        program_ = std::make_unique<qtview::DesktopProgram>(std::move(options));
        program_->Show();
        // A resumed job hides the window after 100 ms, which a loaded machine may not have shown by then.
        if (!resume_) QVERIFY(QTest::qWaitForWindowExposed(&program_->MainWindow()));
    }

    std::unique_ptr<QTemporaryDir> folder_;
    std::string exeName_;  // empty: Delvorin in the test's folder
    bool resume_ = false;  // an earlier run left the autostart value
    bool updateRunning_ = false;  // what the process list says of cons.exe
    int testLetterPort_ = 0;      // non-zero: "Проверить" sends to this port on loopback
    int jobPort_ = 0;             // non-zero: the job's mail goes to this port on loopback
    FixedClock clock_;
    // Declared last and so destroyed first, while the folder and the clock it uses are still
    // there.
    std::unique_ptr<qtview::DesktopProgram> program_;
};

QTEST_MAIN(MainWindowViewTest)
#include "MainWindowViewTest.moc"
