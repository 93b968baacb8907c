// The mail job over TLS against Debian's aiosmtpd (STARTTLS and implicit TLS) with certificates of
// the test run's own authority, which is the only one the client trusts here.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "base/CodePage1251.h"
#include "base/DateTime.h"
#include "platform/Clock.h"
#include "coding/IdCoderMIME.h"
#include "delivery/AttemptRecordFake.h"
#include "delivery/DeliveryAttempt.h"
#include "delivery/FailureReason.h"
#include "delivery/MailFailure.h"
#include "delivery/MailJob.h"
#include "delivery/TestLetter.h"
#include "mail/IdMessage.h"
#include "platform/Locale.h"
#include "smtp/IdSMTP.h"
#include "support/MailCheck.h"
#include "support/MessageIdMask.h"
#include "support/ScratchDir.h"
#include "support/SmtpTestServer.h"
#include "support/TcpRelay.h"
#include "support/TestCertificates.h"
#include "support/TlsTestPeer.h"
#include "transport/IdException.h"
#include "transport/IdTLSException.h"

namespace {

using delivery::UsrMail;

// Server() and Job() both take these two, so the login the server expects is the one the client
// sends. NoPasswordGoesOverASessionKeptWithoutProof sets them on TIdSMTP itself. The user name
// also stands as a literal in the wire and envelope checks of the first test, so a change here
// must be made there too.
const char* const Login = "engineer";
const char* const Password = "pa55 w0rd only for TLS";

// The message is dated when it is written; the same moment every time makes the same bytes.
class FixedClock final : public platform::Clock {
public:
    // The log tests compare whole files that contain this moment as "21.06.2010 10:45:12", so
    // changing it breaks their expected texts.
    base::TDateTime Now() const override { return base::EncodeDate(2010, 6, 21) + base::EncodeTime(10, 45, 12, 0); }
    platform::TimeZoneInfo TimeZone() const override { return {}; }
};
// Seams() and AttemptIn() hand out the address of this object, so it has to outlive the jobs that
// use it; at namespace scope it does.
const FixedClock Clock;

// The seed is fixed, so a given size yields the same bytes on every run and a failure can be
// repeated. Each draw gives one byte from its low eight bits, so zeros, line ends and bytes above
// 127 turn up in the attachment and put its encoding to work.
std::string RandomBytes(std::size_t size) {
    std::mt19937 random(20260105);
    std::string bytes(size, '\0');
    for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
    return bytes;
}

// Certificates are shared by the whole suite, while the scratch folder, the attachment and the
// server count are new for each test. A test usually starts Server() or Relay(), puts its port, or
// that of a TcpRelay in front of it, into Job(), and sends with Seams(). Seams() trusts the
// authority that signed the server's good certificate, so client and server fit together without
// further set-up.
class TlsDelivery : public testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so what the suite shares must be
    // static. CertificateCheck is a suite of its own and runs this again, after the other suite's
    // tear-down, with a new authority; a fingerprint must therefore be asked of certs_ and not be
    // kept from one suite to the next.
    static void SetUpTestSuite() {
        certsDir_ = new support::ScratchDir();
        certs_ = new support::TestCertificates(certsDir_->Path());
    }
    static void TearDownTestSuite() {
        // The certificates go before the folder whose path they were given, the reverse of the
        // order in which they were made.
        delete certs_;
        delete certsDir_;
    }

    // A server that takes a login (and, over TLS, only after TLS), with the named certificate.
    std::unique_ptr<support::SmtpTestServer> Server(const std::string& mode, const std::string& cert = "good",
                                                    const std::string& version = "", bool askCertificate = false) {
        support::SmtpTestServerOptions options;
        options.User = Login;
        options.Password = Password;
        options.AuthRequired = true;
        support::SmtpTestServerTls tls;
        // With an empty mode the TLS options stay at their defaults and the cert, version and
        // askCertificate arguments have no effect; the login is still required.
        if (!mode.empty()) tls = {mode, certs_->Pem(cert), certs_->Key(cert), version, askCertificate};
        // The counter gives each server of a test its own folder, in1, in2 and so on. Tests that
        // start several servers in a loop can then expect exactly one message in each.
        return std::make_unique<support::SmtpTestServer>(dir_.File("in" + std::to_string(++servers_)), options, tls);
    }

    // A client site's relay: no login, mail taken from anyone.
    std::unique_ptr<support::SmtpTestServer> Relay(const std::string& mode, const std::string& cert) {
        const support::SmtpTestServerTls tls{mode, certs_->Pem(cert), certs_->Key(cert), "", false};
        return std::make_unique<support::SmtpTestServer>(dir_.File("in" + std::to_string(++servers_)),
                                                         support::SmtpTestServerOptions{}, tls);
    }

    // The port may be the server's own or that of a relay in front of it. The attachment path is
    // read from usr_ at the time of the call, so a test that wants a larger file must replace usr_
    // first. The job carries a login by default; tests of a relay without one have to take it out.
    UsrMail Job(int port, const std::string& security) const {
        UsrMail mail;
        mail.Lines.Add(base::W("Пополнение прошло успешно"));
        // In SMTP a line with a single dot ends the message, so a leading dot must be doubled by
        // the sender and taken off again by the receiver. This line shows whether both happen.
        mail.Lines.Add(".a line that starts with a dot");
        mail.DateText = "21.06.2010";
        mail.ClientName = base::W("ООО Ромашка_21.06.2010");
        mail.Sender = "kplus@example.org";
        mail.Recipient = "engineer@example.org";
        mail.Server = "127.0.0.1:" + std::to_string(port);
        mail.Subject = base::W("USR ООО Ромашка_21.06.2010");
        mail.AttachPath = usr_;
        mail.Attach = true;
        mail.Login = Login;
        mail.Password = Password;
        mail.UseLogin = true;
        mail.Security = security;
        return mail;
    }

    // The seams are returned by value, so a test can change the time-out or the anchors of its own
    // copy without touching another test.
    static delivery::MailJobSeams Seams() {
        delivery::MailJobSeams seams;
        seams.Locale = platform::LocaleFromName("ru_RU.UTF-8");
        seams.TlsAnchors.Pem = certs_->AuthorityPem();
        seams.ReadTimeoutMs = 10000;
        seams.Clock = &Clock;
        return seams;
    }

    // A K+ folder after an update, and the services of a real attempt from it.
    static delivery::AttemptServices AttemptIn(const support::ScratchDir& kplus) {
        // The folder has to exist before the two files are written into it. It belongs to the
        // caller, who reads maillog.txt from it after the attempt and so must keep it until then.
        std::filesystem::create_directory(kplus.File("receive"));
        kplus.Write("receive/LAST_REC.TXT", "Bank A =0001\r\n");
        kplus.Write("receive/CONS0001.USR", "usage");
        delivery::AttemptServices services;
        services.ProgramFolder = kplus.Path();
        services.Clock = &Clock;
        // A message box during an attempt fails the test, with its text as the explanation. The
        // ping is answered here without touching the network, while the mail goes through the real
        // job with the test's seams.
        services.ShowMessage = [](const std::string& text) { ADD_FAILURE() << text; };
        services.PingHost = [](const std::string&, std::uint16_t) { return 0; };
        services.SendUsrMail = [](const UsrMail& mail) { return delivery::SendUsrMail(mail, Seams()); };
        services.IsTransientMailError = delivery::IsTransientMailFailure;
        return services;
    }

    static inline support::ScratchDir* certsDir_ = nullptr;
    static inline support::TestCertificates* certs_ = nullptr;
    support::ScratchDir dir_;
    int servers_ = 0;
    // Members are initialised in the order they are declared, so dir_ must stay above this one,
    // whose initialiser already writes a file into it.
    std::string usr_ = dir_.Write("CONS0001.USR", RandomBytes(300 * 1024));
};

// The same job goes plain, after STARTTLS and in implicit TLS; the server gets the same bytes each
// time, and a listener on the wire sees the login only on the plain way.
TEST_F(TlsDelivery, SendsTheSameMessageInEveryModeAndTheLoginOnlyInsideTls) {
    struct Way {
        std::string serverMode;
        std::string security;
        bool loginVisible;
    };
    // AUTH PLAIN sends a zero byte, the user, a zero byte and the password, all in one Base64
    // text. The length 10 counts both zeros and the eight letters between them; without it the
    // string would end at the first zero and be empty.
    const std::string passwordOnWire = EncodeTextOnce<TIdEncoderMIME>(std::string("\0engineer\0", 10) + Password);
    std::vector<std::string> messages;
    for (const Way& way : {Way{"", "auto", true}, Way{"starttls", "auto", false}, Way{"starttls", "starttls", false},
                           Way{"implicit", "tls", false}}) {
        SCOPED_TRACE(way.serverMode + " / " + way.security);
        const auto server = Server(way.serverMode);
        // The job connects to the relay, which passes the bytes on and keeps what the client sent.
        // That record shows what a listener would see: commands in the plain way, ciphertext once
        // TLS has begun.
        support::TcpRelay wire(server->Port());
        delivery::SendUsrMail(Job(wire.Port(), way.security), Seams());

        const auto received = server->Messages();
        ASSERT_EQ(received.size(), 1u);
        EXPECT_NE(support::SmtpTestServer::EnvelopeOf(received[0]).find("login engineer\n"), std::string::npos);
        // The messages are compared byte for byte below, so the Message-ID is masked first. The
        // date and the attachment are already the same each time, thanks to the fixed clock and
        // the fixed seed.
        messages.push_back(support::MaskMessageId(support::ReadFileBytes(received[0])));
        const std::string seen = wire.ClientBytes();
        // Comparing with loginVisible tests both directions: the text must be there on the plain
        // way, which proves that the search can find it, and must be missing on the TLS ways.
        EXPECT_EQ(seen.find(passwordOnWire) != std::string::npos, way.loginVisible);
        EXPECT_EQ(seen.find("AUTH PLAIN") != std::string::npos, way.loginVisible);
        EXPECT_EQ(seen.find("MAIL FROM:") != std::string::npos, way.loginVisible) << "the envelope is covered too";
        // The password in clear must be missing even on the plain way, because AUTH PLAIN carries
        // it in Base64.
        EXPECT_EQ(seen.find(Password), std::string::npos);
    }
    for (std::size_t i = 1; i < messages.size(); ++i) EXPECT_TRUE(messages[i] == messages[0]) << "way " << i;
    // Checking the last message is enough, since the loop above has compared the others with the
    // first.
    const auto check = support::CheckMail(dir_.Write("tls.eml", messages.back()),
                                          {"--attachment", "CONS0001.USR=" + usr_});
    EXPECT_TRUE(check.Ok) << check.Output;
}

struct CertificateCase {
    const char* Name;
    const char* ServerMode;
    const char* Cert;
    // The setting as the engineer writes it: "" none, "colons" the cert's own fingerprint as shown,
    // "plain" the same in lower case without colons, "other" another certificate's.
    const char* Fingerprint;
    bool SystemStore;  // trust the machine's store instead of the test authority
    // Empty: delivered. Else the words that say which fault, and the subject shown.
    const char* Fault;
    const char* Subject;
};
void PrintTo(const CertificateCase& c, std::ostream* os) { *os << c.Name; }

// TlsDelivery is already a testing::Test, so only the parameter interface is added; deriving from
// TestWithParam would bring in a second testing::Test base.
class CertificateCheck : public TlsDelivery, public testing::WithParamInterface<CertificateCase> {};

TEST_P(CertificateCheck, AcceptsOrNamesTheFault) {
    const CertificateCase& c = GetParam();
    const auto server = Server(c.ServerMode, c.Cert);
    // TLS is asked for by name and a login is set, so a certificate that does not pass must stop
    // the job. The exception for relays without a login does not come into play here.
    UsrMail mail = Job(server->Port(), std::string(c.ServerMode) == "implicit" ? "tls" : "starttls");
    const std::string shown = certs_->Fingerprint(c.Cert);
    const std::string fingerprint = c.Fingerprint;
    if (fingerprint == "colons") mail.CertificateSHA256 = shown;
    if (fingerprint == "other") mail.CertificateSHA256 = certs_->Fingerprint("good");
    // The fingerprint is turned into the other accepted spelling: "AB:CD" becomes "abcd".
    if (fingerprint == "plain") {
        for (const char ch : shown)
            if (ch != ':') mail.CertificateSHA256 += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    delivery::MailJobSeams seams = Seams();
    // Without anchors of its own the job falls back on the machine's store. The test authority is
    // not in it, so even the good certificate counts as untrusted.
    if (c.SystemStore) seams.TlsAnchors.Pem.clear();

    if (std::string(c.Fault).empty()) {
        delivery::SendUsrMail(mail, seams);
        EXPECT_EQ(server->Messages().size(), 1u);
        return;
    }
    try {
        delivery::SendUsrMail(mail, seams);
        ADD_FAILURE() << "delivered";
    } catch (const EIdTLSCertificateError& error) {
        const std::string text = error.what();
        for (const std::string& part : {std::string("The TLS certificate of the server 127.0.0.1 ") + c.Fault,
                                       std::string("Subject: ") + c.Subject, "SHA-256 fingerprint: " + shown,
                                       std::string("CertificateSHA256 in the [SMTP] section")})
            EXPECT_NE(text.find(part), std::string::npos) << "no \"" << part << "\" in:\n" << text;
        // A second try would meet the same certificate, so the failure must not count as one that
        // passes by itself.
        EXPECT_FALSE(delivery::IsTransientMailFailure(error));
    }
    EXPECT_TRUE(server->Messages().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, CertificateCheck,
    testing::Values(
        CertificateCase{"Expired", "implicit", "expired", "", false, "has expired", "CN=localhost"},
        CertificateCase{"NotYetValid", "starttls", "notyet", "", false, "is not valid yet", "CN=localhost"},
        CertificateCase{"AnotherName", "starttls", "wrongname", "", false, "does not name 127.0.0.1",
                        "CN=other.example"},
        CertificateCase{"SelfSigned", "implicit", "selfsigned", "", false, "is not trusted", "CN=localhost"},
        CertificateCase{"SelfSignedWithAnotherFingerprint", "starttls", "selfsigned", "other", false,
                        "is not trusted", "CN=localhost"},
        CertificateCase{"SelfSignedWithItsFingerprint", "starttls", "selfsigned", "colons", false, "", ""},
        CertificateCase{"SelfSignedWithItsFingerprintInLowerCase", "implicit", "selfsigned", "plain", false, "", ""},
        CertificateCase{"OurAuthorityIsNotInTheSystemStore", "implicit", "good", "", true, "is not trusted",
                        "CN=localhost"},
        CertificateCase{"AuthoritySigned", "starttls", "good", "", false, "", ""},
        // The server sends the intermediate authority along; the client knows only the root.
        CertificateCase{"SignedByAnIntermediate", "implicit", "chained", "", false, "", ""}),
    [](const testing::TestParamInfo<CertificateCase>& info) { return std::string(info.param.Name); });

// What is agreed on is TLS 1.2 or newer; a server that speaks nothing newer than 1.1 gets nothing.
TEST_F(TlsDelivery, SpeaksTls12OrNewerOnly) {
    {
        // TIdSMTP is used directly here, because the agreed version is read from the open
        // connection.
        const auto server = Server("implicit");
        TIdSMTP smtp;
        smtp.SetHost("127.0.0.1");
        smtp.SetPort(server->Port());
        smtp.Security = TIdSMTPSecurity::ImplicitTLS;
        smtp.TLSAnchors.Pem = certs_->AuthorityPem();
        smtp.ReadTimeout = 10000;
        smtp.ConnectToHost(4500);
        EXPECT_TRUE(smtp.TLSVersion() == "TLSv1.2" || smtp.TLSVersion() == "TLSv1.3") << smtp.TLSVersion();
    }
    const auto outdated = Server("implicit", "good", "1.1");
    try {
        delivery::SendUsrMail(Job(outdated->Port(), "tls"), Seams());
        ADD_FAILURE() << "delivered";
    } catch (const EIdTLSError& error) {
        EXPECT_NE(std::string(error.what()).find("TLS handshake with 127.0.0.1 failed"), std::string::npos)
            << error.what();
    }
    EXPECT_TRUE(outdated->Messages().empty());
}

// The client has no certificate of its own; a server that asks for one, and takes none, gets the mail.
TEST_F(TlsDelivery, AServerAskingForAClientCertificateGetsTheMailAllTheSame) {
    for (const char* mode : {"starttls", "implicit"}) {
        SCOPED_TRACE(mode);
        const auto server = Server(mode, "good", "", true);
        delivery::SendUsrMail(Job(server->Port(), std::string(mode) == "implicit" ? "tls" : "starttls"), Seams());
        EXPECT_EQ(server->Messages().size(), 1u);
    }
}

// A relay that is sent no password gets the mail encrypted although its certificate does not pass;
// with a login, or with TLS asked for by name, the certificate must pass.
TEST_F(TlsDelivery, ARelayWithoutLoginGetsTheMailEncryptedWhateverItsCertificate) {
    using platform::CertificateFault;
    const struct {
        const char* name;
        const char* serverMode;
        const char* cert;
        const char* security;
        bool login;
        bool delivered;
        // Empty in two situations: the certificate passed, or nothing was delivered and there is
        // no receipt to look at.
        std::optional<CertificateFault> unverified;
    } cases[] = {
        {"its own certificate", "starttls", "selfsigned", "auto", false, true, CertificateFault::Untrusted},
        {"a certificate for another name", "starttls", "wrongname", "auto", false, true, CertificateFault::WrongName},
        {"an expired certificate", "starttls", "expired", "auto", false, true, CertificateFault::Expired},
        {"a certificate that passes", "starttls", "good", "auto", false, true, std::nullopt},
        {"a login set", "starttls", "selfsigned", "auto", true, false, std::nullopt},
        {"STARTTLS asked for", "starttls", "selfsigned", "starttls", false, false, std::nullopt},
        {"implicit TLS asked for", "implicit", "selfsigned", "tls", false, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Server() insists on a login and Relay() asks for none, so the kind of server has to
        // match what the job is about to send.
        const auto server = c.login ? Server(c.serverMode, c.cert) : Relay(c.serverMode, c.cert);
        support::TcpRelay wire(server->Port());
        UsrMail mail = Job(wire.Port(), c.security);
        if (!c.login) {
            mail.Login.clear();
            mail.UseLogin = false;
        }
        if (!c.delivered) {
            EXPECT_THROW(delivery::SendUsrMail(mail, Seams()), EIdTLSCertificateError);
            EXPECT_TRUE(server->Messages().empty());
            // The job must stop before the envelope, and must not fall back to sending it in plain
            // text after the certificate was turned down.
            EXPECT_EQ(wire.ClientBytes().find("MAIL FROM:"), std::string::npos);
            continue;
        }
        const delivery::MailReceipt receipt = delivery::SendUsrMail(mail, Seams());
        ASSERT_EQ(server->Messages().size(), 1u);
        EXPECT_EQ(wire.ClientBytes().find("MAIL FROM:"), std::string::npos) << "the envelope went encrypted";
        // An assertion, since the lines below dereference the receipt's value whenever the table
        // expects one.
        ASSERT_EQ(receipt.UnverifiedCertificate.has_value(), c.unverified.has_value());
        if (!c.unverified) continue;
        EXPECT_EQ(receipt.UnverifiedCertificate->Fault, *c.unverified);
        EXPECT_EQ(platform::FingerprintText(receipt.UnverifiedCertificate->Sha256), certs_->Fingerprint(c.cert));
    }
}

// The log keeps the outcome line as tools read it, and the note on a line of its own after it.
TEST_F(TlsDelivery, TheLogNotesARelayWhoseCertificateDidNotPass) {
    const support::ScratchDir kplus;
    const delivery::AttemptServices services = AttemptIn(kplus);
    const auto server = Relay("starttls", "selfsigned");
    deliverytest::Record record;  // an old settings file: no login, Security read as auto
    record.server = "127.0.0.1:" + std::to_string(server->Port());

    EXPECT_EQ(delivery::RunDeliveryAttempt(record, services), delivery::AttemptOutcome::Sent);
    EXPECT_EQ(server->Messages().size(), 1u);
    const std::string note =
        "Сертификат сервера «127.0.0.1» не проверен: его не заверил доверенный центр сертификации; письмо ушло по "
        "шифрованному соединению без проверки подлинности сервера, отпечаток SHA-256 " +
        certs_->Fingerprint("selfsigned");
    EXPECT_EQ(base::Cp1251ToUtf8(support::ReadFileBytes(kplus.File("maillog.txt"))),
              "Файлы USR успешно отправлены: 21.06.2010 10:45:12\r\n" + note + "\r\n");

    // The test letter at the desk says the same under its outcome.
    UsrMail settings = Job(server->Port(), "auto");
    // Only the name is cleared and UseLogin stays true from Job(); the letter must still be
    // treated as one without a login and be delivered with the note.
    settings.Login.clear();
    const UsrMail letter = delivery::TestLetterMail(settings);
    const delivery::TestLetterResult result = delivery::SendTestLetter(letter, Seams());
    ASSERT_TRUE(result.Sent) << base::Cp1251ToUtf8(result.Reason);
    EXPECT_EQ(base::Cp1251ToUtf8(result.Note), note);
    const std::string box = base::Cp1251ToUtf8(delivery::TestLetterOutcomeText(result));
    EXPECT_EQ(box.substr(box.size() - note.size() - 1), "\n" + note);
}

// A login asked for once the session was kept without proof gets no password out of it.
TEST_F(TlsDelivery, NoPasswordGoesOverASessionKeptWithoutProof) {
    const auto server = Server("starttls", "selfsigned");
    support::TcpRelay wire(server->Port());
    TIdSMTP smtp;
    smtp.SetHost("127.0.0.1");
    smtp.SetPort(wire.Port());
    smtp.Security = TIdSMTPSecurity::Auto;
    smtp.TLSAnchors.Pem = certs_->AuthorityPem();
    smtp.ReadTimeout = 10000;
    smtp.ConnectToHost(4500);
    ASSERT_TRUE(smtp.UnverifiedCertificate().has_value());
    // The order is the point: at connection time no login was set, so auto kept the unproved
    // session. The login comes only now, and SendMail has to look at the certificate again before
    // using it.
    smtp.SetAuthenticationType(TAuthenticationType::atLogin);
    smtp.Username = Login;
    smtp.Password = Password;
    TIdMessage message;
    message.From.Address = "kplus@example.org";
    message.Recipients.SetAddressesText("engineer@example.org");
    EXPECT_THROW(smtp.SendMail(message), EIdTLSCertificateError);
    smtp.CloseConnection();
    EXPECT_TRUE(server->Messages().empty());
}

// What the engineer reads in maillog.txt after a TLS failure of the real mail job.
TEST_F(TlsDelivery, TheLogSaysWhyTlsFailedInTheUsersWords) {
    const struct {
        const char* name;
        const char* serverMode;
        const char* cert;
        const char* security;
        std::string reason;  // UTF-8
    } cases[] = {
        {"a certificate for another name", "starttls", "wrongname", "starttls",
         "сертификат сервера «127.0.0.1» не принят: он выдан не на этот сервер; субъект «CN=other.example», "
         "отпечаток SHA-256 " + certs_->Fingerprint("wrongname") +
             "; если это собственный сертификат сервера, впишите этот отпечаток в CertificateSHA256 в разделе "
             "[SMTP] файла Delvorin.INI"},
        {"STARTTLS required, not offered", "", "good", "starttls",
         "сервер «127.0.0.1» не предлагает STARTTLS, а при Security=starttls письмо без TLS не отправляется"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case starts a new maillog.txt, so the whole file can be compared
        // and an extra line would be noticed.
        const support::ScratchDir kplus;
        const delivery::AttemptServices services = AttemptIn(kplus);
        const auto server = Server(c.serverMode, c.cert);
        deliverytest::Record record;
        record.login = Login;
        record.password = Password;
        record.server = "127.0.0.1:" + std::to_string(server->Port());
        record.security = c.security;

        EXPECT_THROW(delivery::RunDeliveryAttempt(record, services), EIdTLSError) << "final: the error box shows it";
        EXPECT_EQ(base::Cp1251ToUtf8(support::ReadFileBytes(kplus.File("maillog.txt"))),
                  "Отправка USR потерпела неудачу: 21.06.2010 10:45:12\r\nПричина: " + c.reason + "\r\n");
        EXPECT_TRUE(server->Messages().empty());
    }
}

// Servers that fail in the TLS layer end the job at once, whatever the read limit, with the reason
// the engineer reads in the log.
TEST_F(TlsDelivery, AServerThatFailsInTlsEndsTheJobAtOnce) {
    const struct {
        const char* scenario;
        std::string reason;  // UTF-8
    } cases[] = {
        {"closenotify", "сервер разорвал соединение"},
        {"plain", "сервер «127.0.0.1» ответил открытым текстом «220 plain.example ESMTP ready», а не TLS: на этом "
                  "порту работает сервер без TLS; проверьте порт почтового сервера и Security в разделе [SMTP] "
                  "файла Delvorin.INI"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        const support::TlsTestPeer peer(c.scenario, certs_->Pem("good"), certs_->Key("good"));
        delivery::MailJobSeams seams = Seams();
        // The read limit is far above the five seconds allowed below, so a job that merely waited
        // for its time-out would fail the test.
        seams.ReadTimeoutMs = 60000;
        const auto start = std::chrono::steady_clock::now();
        try {
            delivery::SendUsrMail(Job(peer.Port(), "tls"), seams);
            ADD_FAILURE() << "delivered";
        } catch (const std::exception& error) {
            EXPECT_EQ(base::Cp1251ToUtf8(delivery::FailureReason(error)), c.reason) << error.what();
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
}

// A connection cut in the middle of the message is a failure, never a delivery.
TEST_F(TlsDelivery, ACutInTheMiddleOfTheMessageFailsTheJob) {
    // Four megabytes against a cut after 512 KB: the handshake and the commands are tiny beside
    // that, so the cut falls inside the message. The file must be replaced before Job() is called.
    usr_ = dir_.Write("CONS0001.USR", RandomBytes(4 * 1024 * 1024));
    const auto server = Server("implicit");
    support::TcpRelay wire(server->Port(), 512 * 1024);
    try {
        delivery::SendUsrMail(Job(wire.Port(), "tls"), Seams());
        ADD_FAILURE() << "delivered";
    } catch (const EIdException& error) {
        // The cut can surface as an error of the socket or as a TLS stream that ends without its
        // closing alert; which one depends on timing, so both are accepted.
        EXPECT_TRUE(dynamic_cast<const EIdSocketError*>(&error) != nullptr ||
                    dynamic_cast<const EIdTLSStreamCut*>(&error) != nullptr)
            << error.what();
    }
    EXPECT_TRUE(wire.WasCut());
    EXPECT_TRUE(server->Messages().empty());
}

// A server that stops taking the message holds the job no longer than the time-out, TLS or not.
TEST_F(TlsDelivery, AServerThatStopsTakingDataTimesOut) {
    // The file must be much larger than the socket buffers along the way. A small one could be
    // taken in by them whole, and the client's writes would never block.
    usr_ = dir_.Write("CONS0001.USR", RandomBytes(24 * 1024 * 1024));
    const auto server = Server("implicit");
    support::TcpRelay wire(server->Port(), 256 * 1024, support::TcpRelay::Fault::Stall);
    delivery::MailJobSeams seams = Seams();
    seams.ReadTimeoutMs = 1000;
    const auto start = std::chrono::steady_clock::now();
    // ReadTimeoutMs is the only limit set here, so it must bound writing as well: one second,
    // against the eight allowed for the whole job.
    EXPECT_THROW(delivery::SendUsrMail(Job(wire.Port(), "tls"), seams), EIdWriteTimeout);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
    EXPECT_TRUE(wire.WasCut());
}

}  // namespace
