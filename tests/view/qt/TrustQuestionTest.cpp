// "Проверить" meets a server that the program does not trust, and the window asks the engineer:
// the question's box with its lines, and what the answer yes leaves in the settings file.
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

#include "QtTestSupport.h"
#include "delivery/TestLetter.h"
#include "platform/Clock.h"
#include "platform/Locale.h"
#include "platform/SystemText.h"
#include "smtp/IdSMTPException.h"
#include "support/SmtpTestServer.h"
#include "support/TestCertificates.h"
#include "view/qt/DesktopProgram.h"

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

// Each test runs a real SMTP server on loopback, opens the program with its send replaced by a
// lambda bound to that server's port, fills the fields and clicks Button3. Two boxes must follow:
// the question, then the result of the send that the yes sets off.
class TrustQuestionTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        platform::SetWorkingCodePage(1251);
        QVERIFY(folder_.isValid());
        // Reached only with a valid folder, since a failed QVERIFY returns at once. The
        // certificates are made once, before the first test.
        certs_ = std::make_unique<support::TestCertificates>(QFile::encodeName(folder_.filePath("certs")).toStdString());
    }

    // A server whose certificate no authority of the machine signed: the box shows it and asks;
    // yes keeps its fingerprint in Delvorin.INI and the letter goes.
    void aCertificateIsAskedForAndTakenOnYes() {
        support::SmtpTestServerTls tls;
        tls.Mode = "starttls";
        tls.Cert = certs_->Pem("selfsigned");
        tls.Key = certs_->Key("selfsigned");
        support::SmtpTestServer server(QFile::encodeName(folder_.filePath("in")).toStdString(),
                                       {"engineer", "s3cret", true}, tls);
        // FillIn gives a host but no port, so the server's port reaches the send through the
        // seams.
        Start([port = server.Port()](const delivery::UsrMail& mail) {
            return delivery::SendTestLetter(mail, On(port));
        });
        FillIn();
        const QString fingerprint = QString::fromStdString(certs_->Fingerprint("selfsigned"));

        // Set up before the click, so that it is already there when the question opens.
        qttest::BoxAnswerer answerer(QStringLiteral("trust-certificate-question.png"), QMessageBox::Yes);
        QTest::mouseClick(program_->MainWindow().findChild<QPushButton*>("Button3"), Qt::LeftButton);
        // Polls with the event loop running, so the window can go on from the question to the
        // result without a second click.
        QTRY_COMPARE_WITH_TIMEOUT(answerer.Seen().size(), size_t{2}, 15000);
        const qttest::SeenBox& question = answerer.Seen()[0];
        QCOMPARE(question.icon, QMessageBox::Question);
        QVERIFY(question.modal);
        QVERIFY2(question.text.startsWith(U("Сертификат сервера «127.0.0.1» не принят: ")), qPrintable(question.text));
        // Subject and issuer are the same because the certificate is self-signed.
        QVERIFY(question.text.contains(U("\nСубъект: CN=localhost\nИздатель: CN=localhost\nДействителен: с ")));
        // The box breaks the fingerprint into two lines: 16 hex pairs with their separators take
        // 16 * 3 - 1 = 47 characters, the separator at index 47 is dropped, and the rest starts at
        // 48.
        QVERIFY(question.text.contains(fingerprint.left(47) + "\n" + fingerprint.mid(48)));
        QVERIFY(question.text.endsWith(U("\n\nДоверять этому сертификату?")));
        QVERIFY2(answerer.Seen()[1].text.startsWith(U("Тестовое письмо отправлено.")), qPrintable(answerer.Seen()[1].text));

        QFile settings(folder_.filePath("Delvorin.INI"));
        QVERIFY(settings.open(QIODevice::ReadOnly));
        // The file keeps the fingerprint on one line, separators included; the closing line break
        // makes sure nothing follows it.
        QVERIFY(settings.readAll().contains(("CertificateSHA256=" + fingerprint + "\r\n").toLatin1()));
        QCOMPARE(server.Messages().size(), size_t{1});
    }

    // A server without encryption while a login is set: the question, and Security=none on yes. The
    // refusal stands in for the first dialogue, since a server on loopback is exempt from it.
    void theClearPasswordIsAskedForAndAllowedOnYes() {
        support::SmtpTestServer server(QFile::encodeName(folder_.filePath("plain")).toStdString(),
                                       {"engineer", "s3cret", true});
        Start([port = server.Port()](const delivery::UsrMail& mail) {
            // The first call arrives with another Security and is refused. Only if the yes changes
            // the setting and sends again does the letter reach the server.
            if (mail.Security == "none") return delivery::SendTestLetter(mail, On(port));
            delivery::TestLetterResult refused;
            refused.Offer = delivery::TrustOfferFor(EIdSMTPLoginUnencrypted("127.0.0.1"));
            return refused;
        });
        FillIn();
        qttest::BoxAnswerer answerer(QStringLiteral("trust-login-question.png"), QMessageBox::Yes);
        QTest::mouseClick(program_->MainWindow().findChild<QPushButton*>("Button3"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(answerer.Seen().size(), size_t{2}, 15000);
        QCOMPARE(answerer.Seen()[0].icon, QMessageBox::Question);
        QVERIFY2(answerer.Seen()[0].text.endsWith(U("\n\nОтправить пароль без шифрования?")),
                 qPrintable(answerer.Seen()[0].text));
        QVERIFY(answerer.Seen()[1].text.startsWith(U("Тестовое письмо отправлено.")));
        QFile settings(folder_.filePath("Delvorin.INI"));
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QVERIFY(settings.readAll().contains("Security=none\r\n"));
        QCOMPARE(server.Messages().size(), size_t{1});
    }

    // Qt Test calls this after each test, a failed one too. The program goes before its file, and
    // no accepted certificate or Security=none is left to spare the next test its question.
    void cleanup() {
        program_.reset();
        QFile::remove(folder_.filePath("Delvorin.INI"));
    }

private:
    static delivery::MailJobSeams On(int port) {
        delivery::MailJobSeams seams;
        seams.Port = static_cast<std::uint16_t>(port);
        seams.Locale = platform::LocaleFromName("ru_RU.UTF-8");
        return seams;
    }

    // ExeName places the program in the temporary folder, where the tests then look for
    // Delvorin.INI. Services not set here keep their defaults.
    void Start(std::function<delivery::TestLetterResult(const delivery::UsrMail&)> sendTestLetter) {
        qtview::DesktopOptions options;
        options.ExeName = platform::FromSystemText(QFile::encodeName(folder_.filePath("Delvorin")).toStdString());
        options.Services = TForm1Services{};
        options.Services.Clock = &platform::SystemClock();
        options.Services.Locale = platform::LocaleFromName("ru_RU.UTF-8");
        options.Services.SendTestLetter = std::move(sendTestLetter);
        program_ = std::make_unique<qtview::DesktopProgram>(std::move(options));
        program_->Show();
        QVERIFY(QTest::qWaitForWindowExposed(&program_->MainWindow()));
    }

    // Edit8 and Edit9 match the login both servers are given.
    void FillIn() {
        const struct {
            const char* name;
            QString text;
        } fields[] = {{"Edit2", "Test"},
                      {"Edit3", "sender@example.org"},
                      {"Edit4", "engineer@example.org"},
                      {"Edit5", "127.0.0.1"},
                      {"Edit8", "engineer"},
                      {"Edit9", "s3cret"}};
        for (const auto& field : fields) {
            auto* edit = program_->MainWindow().findChild<QLineEdit*>(field.name);
            // Typing then replaces what the field holds instead of adding to it.
            edit->selectAll();
            qttest::TypeText(edit, field.text);
        }
    }

    // Declared first and so destroyed last: the directory is removed after the program and the
    // certificates are gone.
    QTemporaryDir folder_;
    std::unique_ptr<support::TestCertificates> certs_;
    std::unique_ptr<qtview::DesktopProgram> program_;
};

// The class with Q_OBJECT sits in a source file, so its moc output is included below.
QTEST_MAIN(TrustQuestionTest)
#include "TrustQuestionTest.moc"
