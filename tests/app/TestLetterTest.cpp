// "Проверить": the test letter from the window's fields, off the window's thread, against a real
// SMTP server (Debian's aiosmtpd on loopback) and a stalled one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "JobBench.h"
#include "delivery/FailureReason.h"
#include "transport/IdException.h"
#include "support/MailCheck.h"
#include "support/ScriptedPeer.h"
#include "support/SmtpTestServer.h"

namespace {

using apptest::JobBench;
using apptest::kSecond;
using base::W;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

delivery::MailJobSeams On(int port, int readTimeoutMs = delivery::MailReadTimeoutMs) {
    delivery::MailJobSeams seams;
    seams.Port = static_cast<std::uint16_t>(port);
    seams.ReadTimeoutMs = readTimeoutMs;
    seams.Locale = platform::LocaleFromName("ru_RU.UTF-8");
    return seams;
}

// The fields of a window set up for a server on loopback.
void FillIn(TForm1& form, const std::string& login = {}, const std::string& password = {}) {
    form.Edit2.SetText(W("Иванов_21.06.2010"));
    form.Edit3.SetText("sender@example.org");
    form.Edit4.SetText("engineer@example.org");
    form.Edit5.SetText("127.0.0.1");
    form.Edit8.SetText(login);
    form.Edit9.SetText(password);
}

// Lets the event loop run, on virtual time as fast as real time, until the test letter has ended.
void WaitForTheTestLetter(JobBench& job, int limitMs = 20000) {
    for (int waited = 0; job.form->TestLetterBusy() && waited < limitMs; waited += 10) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        job.time.Advance(10);
    }
    ASSERT_FALSE(job.form->TestLetterBusy()) << "the test letter did not end";
}

// What the test letter must leave alone: the job's timers, its status, the fields the attempt
// writes and the log.
struct JobState {
    bool t1, t2, t3;
    int i1, i2, i3;
    std::string status, subject, attach, letter, log;
    bool operator==(const JobState&) const = default;
};

JobState StateOf(const JobBench& job) {
    const TForm1& f = *job.form;
    return {f.Timer1.Enabled(),  f.Timer2.Enabled(), f.Timer3.Enabled(), f.Timer1.Interval(), f.Timer2.Interval(),
            f.Timer3.Interval(), f.StatusText(),     f.Edit6.Text(),     f.Edit7.Text(),      f.Memo1.Lines().Text(),
            job.Log()};
}

TEST(TestLetter, GoesOutWithTheFieldsAsTheyAreAndLeavesThePendingJobAlone) {
    JobBench job;
    support::SmtpTestServer server(job.folder.File("in"));
    job.testLetter = [port = server.Port()](const delivery::UsrMail& mail) {
        return delivery::SendTestLetter(mail, On(port));
    };
    TForm1& form = job.Create();
    job.Request();  // a job waits for the update
    FillIn(form);   // and the engineer tries another server
    const JobState before = StateOf(job);
    std::vector<std::string> changes;
    form.OnChanged = [&](const std::string& name) { changes.push_back(name); };

    form.Dispatch(&TForm1::Button3Click);
    EXPECT_TRUE(form.TestLetterBusy());
    WaitForTheTestLetter(job);
    EXPECT_THAT(changes, ElementsAre("Button3", "Button3"));  // busy, then done
    EXPECT_EQ(job.dialogs.Messages.back(), W("Тестовое письмо отправлено.\nОтвет сервера: 250 OK message accepted"));
    EXPECT_THAT(job.dialogs.Errors, IsEmpty());
    EXPECT_EQ(StateOf(job), before);
    EXPECT_THAT(job.sent, IsEmpty());

    const auto received = server.Messages();
    ASSERT_EQ(received.size(), 1u);
    const std::string client = base::Cp1251ToUtf8(form.Edit2.Text());
    const auto check = support::CheckMail(
        received[0], {"--header", "Subject=" + job.folder.Write("subject.txt", "Проверка почты Delvorin: " + client)});
    EXPECT_TRUE(check.Ok) << check.Output;

    // The job's first poll is still due 30 s after its request: the test letter moved no count.
    job.processChecks.clear();
    job.time.Advance(30 * kSecond - job.time.ElapsedMs());
    EXPECT_EQ(job.processChecks.size(), 1u);
}

TEST(TestLetter, AFailureIsShownWithItsReason) {
    JobBench job;
    support::SmtpTestServer server(job.folder.File("in"), {"engineer", "s3cret", true});
    int closedPort = 0;
    {
        support::SmtpTestServer gone(job.folder.File("gone"));
        closedPort = gone.Port();
    }
    const struct {
        const char* name;
        int port;
        const char* password;
        const char* reasonHas;
    } cases[] = {
        {"wrong password", server.Port(), "wrong", "535"},
        {"refusing server", closedPort, "s3cret", "отказал в соединении"},
    };
    TForm1& form = job.Create();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        job.dialogs.Errors.clear();
        job.testLetter = [port = c.port](const delivery::UsrMail& mail) {
            return delivery::SendTestLetter(mail, On(port));
        };
        FillIn(form, "engineer", c.password);
        form.Dispatch(&TForm1::Button3Click);
        WaitForTheTestLetter(job);
        ASSERT_EQ(job.dialogs.Errors.size(), 1u);
        EXPECT_THAT(job.dialogs.Errors[0], ::testing::StartsWith(W("Тестовое письмо не отправлено.\nПричина: ")));
        EXPECT_THAT(job.dialogs.Errors[0], HasSubstr(W(c.reasonHas)));
    }
    EXPECT_TRUE(server.Messages().empty());
    EXPECT_EQ(job.Log(), "");
    EXPECT_EQ(form.StatusText(), "");
}

TEST(TestLetter, TheWindowGoesOnWhileTheServerStalls) {
    JobBench job;
    // A server that accepts the connection and says nothing.
    testsupport::ScriptedPeer peer("!stall 4000\n!close\n");
    job.testLetter = [port = peer.Port()](const delivery::UsrMail& mail) {
        return delivery::SendTestLetter(mail, On(port, 1500));
    };
    TForm1& form = job.Create();
    job.Request();
    FillIn(form);
    job.processChecks.clear();
    const auto started = std::chrono::steady_clock::now();
    form.Dispatch(&TForm1::Button3Click);
    ASSERT_TRUE(form.TestLetterBusy());

    // The job's poll and the user's clicks run while the dialogue waits.
    job.time.Advance(30 * kSecond);
    EXPECT_EQ(job.processChecks.size(), 1u);
    form.Dispatch(&TForm1::Button4Click);
    EXPECT_EQ(job.app.LogShown, 1);
    form.Dispatch(&TForm1::Button3Click);  // a second press waits for the first
    EXPECT_TRUE(form.TestLetterBusy());

    WaitForTheTestLetter(job);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
    ASSERT_EQ(job.dialogs.Errors.size(), 1u);
    // The same words as the log's reason line of a job that met the same server.
    EXPECT_EQ(job.dialogs.Errors[0], W("Тестовое письмо не отправлено.\n") +
                                         delivery::FailureReasonLine(delivery::FailureReason(EIdReadTimeout())));
    EXPECT_EQ(peer.Connections(), 1);
}

TEST(TestLetter, TheFieldsAreCheckedAsForTheJob) {
    JobBench job;
    int sent = 0;
    job.testLetter = [&](const delivery::UsrMail&) {
        ++sent;
        return delivery::TestLetterResult{};
    };
    TForm1& form = job.Create();
    FillIn(form);
    form.Edit4.SetText("engineer@@example.org");
    form.Dispatch(&TForm1::Button3Click);
    EXPECT_FALSE(form.TestLetterBusy());
    EXPECT_THAT(job.dialogs.Messages, ElementsAre(W("Адрес электронной почты введен некорректно!")));
    EXPECT_EQ(sent, 0);
}

}  // namespace
