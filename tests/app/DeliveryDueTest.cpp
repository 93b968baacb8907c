#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "JobBench.h"
#include "transport/IdException.h"

namespace {

using apptest::JobBench;
using base::W;
using ::testing::ElementsAre;

// The delivery-due event reads the job from the window's fields and writes the letter, the subject
// and the attachment text back into them.
TEST(DeliveryDue, TheMailIsMadeOfTheFieldsAndTheReportReplacesTheTypedLetter) {
    struct Case {
        const char* name;
        std::string report;
        std::vector<std::string> letter;
    };
    // A good report gives the success line alone. In the second case the report's own line follows
    // the notice, so the letter has two lines.
    const Case cases[] = {
        {"correct update", "Bank A, 2010 =0001\r\n", {W("Пополнение прошло успешно ")}},
        {"a heading line", "ROS, base #0003\r\n",
         {W("Пополнение прошло неровно вот текст LAST_RAC.TXT"), "ROS, base #0003"}},
    };
    for (const Case& c : cases) {
        JobBench job;
        job.folder.Write("receive/LAST_REC.TXT", c.report);
        TForm1& form = job.Create();
        // Set after the creation event, which puts its own date suffix on this field.
        form.Edit2.SetText(W("Иванов_21.06.2010"));
        form.Edit3.SetText("sender@example.org");
        form.Edit4.SetText("engineer@example.org");
        form.Edit5.SetText("mail.example.org");
        form.Edit8.SetText("user");
        form.Edit9.SetText("pw");
        // Must be gone from both the mail and the memo afterwards.
        form.Memo1.TypeText("typed by the user");
        form.Dispatch(&TForm1::Timer2Timer);

        SCOPED_TRACE(c.name);
        ASSERT_EQ(job.sent.size(), 1u);
        const delivery::UsrMail& mail = job.sent[0];
        EXPECT_EQ(mail.Lines.Items(), c.letter);
        EXPECT_EQ(form.Memo1.Lines().Items(), c.letter);
        EXPECT_EQ(mail.DateText, "21.06.2010");
        EXPECT_EQ(mail.ClientName, W("Иванов_21.06.2010"));
        EXPECT_EQ(mail.Sender, "sender@example.org");
        EXPECT_EQ(mail.Recipient, "engineer@example.org");
        EXPECT_EQ(mail.Server, "mail.example.org");
        EXPECT_EQ(job.pingedHost, "mail.example.org");
        EXPECT_EQ(mail.Subject, W("USR Иванов_21.06.2010"));
        EXPECT_EQ(form.Edit6.Text(), W("USR Иванов_21.06.2010"));
        // The field shows a .zip named after the client beside the program, while the mail's path
        // names the USR file in the receive folder.
        EXPECT_EQ(form.Edit7.Text(), job.folder.File(W("Иванов_21.06.2010") + ".zip"));
        EXPECT_EQ(mail.AttachPath, job.folder.File("receive/CONS0001.USR"));
        EXPECT_EQ(mail.Login, "user");
        EXPECT_EQ(mail.Password, "pw");
        EXPECT_TRUE(mail.UseLogin);
        EXPECT_TRUE(mail.Attach);
        EXPECT_TRUE(form.Closed());
    }
}

// One box while the attempt waits, one failure in the log, no mail; the retry looks again.
TEST(DeliveryDue, NoUsrFileIsToldOnceAndRetried) {
    JobBench job;
    std::filesystem::remove(job.folder.File("receive/CONS0001.USR"));
    TForm1& form = job.Create();
    std::vector<bool> timer2WhileShown;
    job.dialogs.WhileMessageShown = [&](const std::string&) { timer2WhileShown.push_back(form.Timer2.Enabled()); };
    form.Timer2.SetInterval(300000);
    form.Timer2.SetEnabled(true);
    job.time.Advance(300000);
    EXPECT_THAT(job.dialogs.Messages, ElementsAre(W("CONS*.USR не найден ")));
    EXPECT_THAT(timer2WhileShown, ElementsAre(false));
    EXPECT_TRUE(job.dialogs.Errors.empty());
    EXPECT_TRUE(job.sent.empty());
    EXPECT_TRUE(job.pings.empty());
    EXPECT_EQ(job.Log(), W("Отправка USR потерпела неудачу: 21.06.2010 10:05:00\r\n"
                           "Причина: файл CONS*.USR не найден в папке receive\r\n"));
    EXPECT_EQ(form.StatusText(), W("Почтовый сервер не ответил, следующая попытка в 10:20:00\n"
                                   "Последняя попытка в 10:05:00: неудача — файл CONS*.USR не найден в папке receive"));

    job.folder.Write("receive/CONS0001.USR", "usage");
    job.time.Advance(15 * apptest::kMinute);
    ASSERT_EQ(job.sent.size(), 1u);
    EXPECT_EQ(job.sent[0].AttachPath, job.folder.File("receive/CONS0001.USR"));
    EXPECT_EQ(job.dialogs.Messages.size(), 1u);
}

// A failure that ends the job: one box, "USR не отправлен." with the reason the log got.
TEST(DeliveryDue, AFinalFailureSaysUsrNotSentWithTheLogsReason) {
    JobBench job;
    job.onSend = [](const delivery::UsrMail&) {
        throw EIdProtocolReplyError(554, "5.7.1 Sender address rejected: access denied");
    };
    TForm1& form = job.Create();
    job.Request();
    job.consRunning = false;
    job.time.Advance(30 * apptest::kSecond + 5 * apptest::kMinute);
    const std::string reason = W("сервер отказал, ответ 554 5.7.1 Sender address rejected: access denied");
    EXPECT_THAT(job.dialogs.Errors, ElementsAre(W("USR не отправлен.\nПричина: ") + reason));
    EXPECT_THAT(job.Log(), ::testing::EndsWith(W("Причина: ") + reason + "\r\n"));
    EXPECT_EQ(form.JobStatus().Phase, TJobPhase::Stalled);
    EXPECT_FALSE(form.Closed());
}

}  // namespace

namespace {

// The letter of a job asked for with these words in the field: the words on top, then an empty
// line and the report as its rules make it.
TEST(DeliveryDue, TheEngineersWordsStayAtTheTopOfTheLetter) {
    struct Case {
        const char* name;
        std::string typed;
        std::vector<std::string> letter;
    };
    const std::string report = W("Пополнение прошло успешно ");
    const Case cases[] = {
        {"one line", W("Пополнение прошло. Всё хорошо."), {W("Пополнение прошло. Всё хорошо."), "", report}},
        {"blank lines around are dropped", W("\r\n  \r\nДобрый день!\r\n\r\nИванов\r\n \r\n"),
         {W("Добрый день!"), "", W("Иванов"), "", report}},
        {"blanks and empty lines only", " \r\n\t\r\n", {report}},
        {"the field as designed", "", {report}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobBench job;
        TForm1& form = job.Create();
        form.Edit2.SetText(W("Иванов_21.06.2010"));
        if (!c.typed.empty()) form.Memo1.TypeText(c.typed);
        job.Request();
        job.consRunning = false;
        job.time.Advance(30 * apptest::kSecond + 5 * apptest::kMinute);
        ASSERT_EQ(job.sent.size(), 1u);
        EXPECT_EQ(job.sent[0].Lines.Items(), c.letter);
        EXPECT_EQ(form.Memo1.Lines().Items(), c.letter);
    }
}

// Deferred after the cut-off, the job keeps the words for the start at the next logon.
TEST(DeliveryDue, AResumedJobKeepsTheEngineersWords) {
    JobBench job(apptest::At(16, 0));
    TForm1& first = job.Create();
    first.Edit2.SetText(W("Иванов_21.06.2010"));
    first.Memo1.TypeText(W("Пополнение прошло. Всё хорошо."));
    job.Request();
    job.consRunning = false;
    job.pingResult = -1;
    job.time.Advance(30 * apptest::kSecond + 5 * apptest::kMinute);
    ASSERT_TRUE(first.Closed());
    ASSERT_EQ(job.autostart.count("Delvorin"), 1u);
    first.Dispatch(&TForm1::FormDestroy);

    job.pingResult = 3;
    TForm1& resumed = job.Create();
    EXPECT_EQ(resumed.Memo1.Lines().Items(), std::vector<std::string>{W("Пополнение прошло. Всё хорошо.")});
    job.time.Advance(11 * apptest::kMinute);
    ASSERT_EQ(job.sent.size(), 1u);
    EXPECT_EQ(job.sent[0].Lines.Items(),
              (std::vector<std::string>{W("Пополнение прошло. Всё хорошо."), "", W("Пополнение прошло успешно ")}));
    // Taken out of the file: a later job starts from its own words.
    resumed.Dispatch(&TForm1::FormDestroy);
    TForm1& later = job.Create();
    EXPECT_TRUE(later.JobLetter.Empty());
}

}  // namespace
