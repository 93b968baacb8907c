// Trust is decided at the desk: "Проверить" asks whether to take a certificate that did not verify,
// and a yes writes it and sends again; the unattended job never asks, it refuses and logs. Against
// Debian's aiosmtpd on loopback with a certificate of the test authority's that the system does
// not trust.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "JobBench.h"
#include "smtp/IdSMTPException.h"
#include "support/SmtpTestServer.h"
#include "support/TestCertificates.h"

namespace {

using apptest::JobBench;
using apptest::kMinute;
using apptest::kSecond;
using base::W;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr const char* Login = "engineer";
constexpr const char* Password = "s3cret";

// No trust anchors of the test's own: the machine's store decides, and it knows no test authority.
delivery::MailJobSeams On(int port) {
    delivery::MailJobSeams seams;
    seams.Port = static_cast<std::uint16_t>(port);
    seams.ReadTimeoutMs = 10000;
    seams.Locale = platform::LocaleFromName("ru_RU.UTF-8");
    return seams;
}

std::string Settings(const JobBench& job) {
    std::error_code error;
    if (!std::filesystem::exists(job.folder.File("Delvorin.INI"), error)) return {};
    return support::ReadFileBytes(job.folder.File("Delvorin.INI"));
}

class TrustAtTheDesk : public testing::Test {
protected:
    static void SetUpTestSuite() {
        certsDir_ = new support::ScratchDir();
        certs_ = new support::TestCertificates(certsDir_->Path());
    }
    static void TearDownTestSuite() {
        delete certs_;
        delete certsDir_;
    }

    // A server with a login after STARTTLS, whose certificate no authority of the machine signed.
    std::unique_ptr<support::SmtpTestServer> Server() {
        support::SmtpTestServerTls tls;
        tls.Mode = "starttls";
        tls.Cert = certs_->Pem("selfsigned");
        tls.Key = certs_->Key("selfsigned");
        return std::make_unique<support::SmtpTestServer>(job_.folder.File("in"),
                                                         support::SmtpTestServerOptions{Login, Password, true}, tls);
    }

    void FillIn(TForm1& form) {
        form.Edit2.SetText(W("Иванов_21.06.2010"));
        form.Edit3.SetText("sender@example.org");
        form.Edit4.SetText("engineer@example.org");
        form.Edit5.SetText("127.0.0.1");
        form.Edit8.SetText(Login);
        form.Edit9.SetText(Password);
    }

    // Lets the event loop run, on virtual time as fast as real time, until no test letter runs.
    void WaitForTheTestLetter() {
        for (int waited = 0; job_.form->TestLetterBusy() && waited < 20000; waited += 10) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            job_.time.Advance(10);
        }
        ASSERT_FALSE(job_.form->TestLetterBusy()) << "the test letter did not end";
    }

    static inline support::ScratchDir* certsDir_ = nullptr;
    static inline support::TestCertificates* certs_ = nullptr;
    JobBench job_;
};

TEST_F(TrustAtTheDesk, TheCertificateIsShownAndAYesTakesItAndSendsAgain) {
    const auto server = Server();
    job_.testLetter = [port = server->Port()](const delivery::UsrMail& mail) {
        return delivery::SendTestLetter(mail, On(port));
    };
    TForm1& form = job_.Create();
    FillIn(form);
    form.CheckBox1.SetChecked(false);  // a decision of trust is kept whatever "Запомнить" says
    const std::string fingerprint = certs_->Fingerprint("selfsigned");

    job_.dialogs.Answer = true;
    form.Dispatch(&TForm1::Button3Click);
    WaitForTheTestLetter();
    ASSERT_EQ(job_.dialogs.Questions.size(), 1u);
    const std::string& question = job_.dialogs.Questions[0];
    EXPECT_THAT(question, HasSubstr(W("Сертификат сервера «127.0.0.1» не принят: ")));
    EXPECT_THAT(question, HasSubstr(W("Субъект: CN=localhost\nИздатель: CN=localhost\n")));
    // Its dates in the locale's forms, from now for thirty days.
    const std::size_t dates = question.find(W("\nДействителен: с "));
    ASSERT_NE(dates, std::string::npos) << question;
    const std::string validity = question.substr(dates + 1, question.find('\n', dates + 1) - dates - 1);
    EXPECT_THAT(validity, HasSubstr(W(" по ")));
    EXPECT_THAT(validity, ::testing::EndsWith(" (UTC)"));
    EXPECT_GT(validity.size(), std::string(W("Действителен: с 01.01.2027 0:00:00 по 31.01.2027 0:00:00 (UTC)")).size() - 6);
    // The fingerprint in two lines of sixteen pairs, as the box can show it.
    EXPECT_THAT(question, HasSubstr("SHA-256:\n" + fingerprint.substr(0, 47) + "\n" + fingerprint.substr(48) + "\n"));
    EXPECT_THAT(question, ::testing::EndsWith(W("\n\nДоверять этому сертификату?")));

    EXPECT_EQ(form.CertificateSHA256, fingerprint);
    EXPECT_THAT(Settings(job_), HasSubstr("[SMTP]\r\nCertificateSHA256=" + fingerprint + "\r\n"));
    EXPECT_THAT(Settings(job_), Not(HasSubstr("Security")));
    EXPECT_THAT(job_.dialogs.Messages, ElementsAre(::testing::StartsWith(W("Тестовое письмо отправлено.\n"))));
    EXPECT_THAT(job_.dialogs.Errors, IsEmpty());
    EXPECT_EQ(server->Messages().size(), 1u);

    // The next start reads it, and the letter goes without a question.
    job_.Create();
    EXPECT_EQ(job_.form->CertificateSHA256, fingerprint);
    FillIn(*job_.form);
    job_.form->Dispatch(&TForm1::Button3Click);
    WaitForTheTestLetter();
    EXPECT_EQ(job_.dialogs.Questions.size(), 1u);
    EXPECT_EQ(server->Messages().size(), 2u);
    EXPECT_EQ(job_.Log(), "");
}

TEST_F(TrustAtTheDesk, ANoWritesNothingAndSendsNothing) {
    const auto server = Server();
    job_.testLetter = [port = server->Port()](const delivery::UsrMail& mail) {
        return delivery::SendTestLetter(mail, On(port));
    };
    TForm1& form = job_.Create();
    FillIn(form);
    job_.dialogs.Answer = false;
    form.Dispatch(&TForm1::Button3Click);
    WaitForTheTestLetter();
    EXPECT_EQ(job_.dialogs.Questions.size(), 1u);
    EXPECT_EQ(form.CertificateSHA256, "");
    EXPECT_EQ(Settings(job_), "");
    // The question said why; a box more would say it again.
    EXPECT_THAT(job_.dialogs.Messages, IsEmpty());
    EXPECT_THAT(job_.dialogs.Errors, IsEmpty());
    EXPECT_TRUE(server->Messages().empty());
}

// A server that offers no encryption while a login is set: the question, and on yes Security=none
// in Delvorin.INI and the letter again, in the clear. The refusal stands in for the first dialogue:
// a server on loopback is exempt from it.
TEST_F(TrustAtTheDesk, AServerWithoutEncryptionAsksWhetherToSendThePasswordInTheClear) {
    support::SmtpTestServer server(job_.folder.File("in"), {Login, Password, true});
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        std::vector<std::string> securities;
        job_.testLetter = [&securities, port = server.Port()](const delivery::UsrMail& mail) {
            securities.push_back(mail.Security);
            if (mail.Security == "none") return delivery::SendTestLetter(mail, On(port));
            delivery::TestLetterResult refused;
            refused.Offer = delivery::TrustOfferFor(EIdSMTPLoginUnencrypted("127.0.0.1"));
            return refused;
        };
        job_.dialogs = {};
        job_.dialogs.Answer = yes;
        TForm1& form = job_.Create();
        FillIn(form);
        form.Dispatch(&TForm1::Button3Click);
        WaitForTheTestLetter();

        ASSERT_EQ(job_.dialogs.Questions.size(), 1u);
        EXPECT_THAT(job_.dialogs.Questions[0],
                    ::testing::StartsWith(W("Тестовое письмо не отправлено: сервер «127.0.0.1» не предлагает шифрования")));
        EXPECT_THAT(job_.dialogs.Questions[0], HasSubstr("Security=none"));
        EXPECT_THAT(job_.dialogs.Questions[0], ::testing::EndsWith(W("\n\nОтправить пароль без шифрования?")));
        EXPECT_THAT(job_.dialogs.Errors, IsEmpty());
        if (!yes) {
            EXPECT_THAT(securities, ElementsAre("auto"));
            EXPECT_EQ(form.Security, "auto");
            EXPECT_EQ(Settings(job_), "");
            EXPECT_THAT(job_.dialogs.Messages, IsEmpty());
            continue;
        }
        EXPECT_THAT(securities, ElementsAre("auto", "none"));
        EXPECT_EQ(form.Security, "none");
        EXPECT_EQ(Settings(job_), "[SMTP]\r\nSecurity=none\r\n");
        EXPECT_THAT(job_.dialogs.Messages, ElementsAre(::testing::StartsWith(W("Тестовое письмо отправлено.\n"))));
    }
    EXPECT_EQ(server.Messages().size(), 1u);
}

// The job started by "Отправить" and the one resumed at the next logon meet the same server with
// nobody at the desk: no question, the refusal with its reason in the log and the error box.
TEST_F(TrustAtTheDesk, TheUnattendedJobNeverAsks) {
    const auto server = Server();
    const struct {
        const char* name;
        bool resumed;
    } starts[] = {{"sent", false}, {"resumed at logon", true}};
    for (const auto& start : starts) {
        SCOPED_TRACE(start.name);
        JobBench job;
        job.dialogs.Answer = true;
        job.tune = [port = server->Port()](TForm1Services& services) {
            services.SendUsrMail = [port](const delivery::UsrMail& mail) { return delivery::SendUsrMail(mail, On(port)); };
        };
        if (start.resumed) job.autostart["Delvorin"] = job.app.Exe;
        TForm1& form = job.Create();
        if (!start.resumed) {
            job.Request();
            job.consRunning = false;
        }
        FillIn(form);
        job.time.Advance(15 * kMinute + 30 * kSecond);

        EXPECT_THAT(job.dialogs.Questions, IsEmpty());
        ASSERT_EQ(job.dialogs.Errors.size(), 1u);
        EXPECT_THAT(job.Log(), HasSubstr(W("Причина: сертификат сервера «127.0.0.1» не принят: ")));
        EXPECT_THAT(job.Log(), HasSubstr(certs_->Fingerprint("selfsigned")));
        EXPECT_EQ(form.CertificateSHA256, "");
        EXPECT_THAT(Settings(job), Not(HasSubstr("CertificateSHA256")));
        EXPECT_FALSE(form.JobPending());
    }
    EXPECT_TRUE(server->Messages().empty());
}

}  // namespace
