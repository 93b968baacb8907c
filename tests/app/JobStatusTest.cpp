#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "JobBench.h"
#include "app/JobStatus.h"
#include "delivery/FailureReason.h"

namespace {

using apptest::At;
using apptest::JobBench;
using apptest::kMinute;
using apptest::kSecond;
using base::W;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The tray hint of a window without a job, when the status text is empty.
const std::string kIdleHint = W("Программа ожидает завершения пополнения");

// The window's status line and the tray icon's hint at one moment of a job.
struct Seen {
    std::string status;
    std::string hint;
};

Seen Look(const TForm1& form) { return {form.StatusText(), form.TrayHint()}; }

// Gives the one-line form the tray should show: "A\nB" becomes "A. B". Replacing one line break is
// enough, because a status has at most two lines: the phase and the last attempt.
std::string Hint(const std::string& statusText) {
    std::string hint = statusText;
    const std::size_t newline = hint.find('\n');
    if (newline != std::string::npos) hint.replace(newline, 1, ". ");
    return hint;
}

// The moments follow from the request at 10:00:00: first poll after 30 seconds, next poll five
// minutes later, delivery five minutes after the poll that finds the update ended, and a retry 15
// minutes after a failure. That gives 10:00:30, 10:05:30, 10:10:30 and 10:25:30.
TEST(JobStatus, FollowsAWholeJobFromTheRequestToTheSentMail) {
    JobBench job;
    TForm1& form = job.Create();
    std::vector<std::string> changes;
    form.OnChanged = [&](const std::string& name) {
        // The text is read inside the event, so the test also proves that the status is already up
        // to date when the view is told.
        if (name == "Status") changes.push_back(form.StatusText());
    };
    EXPECT_EQ(form.StatusText(), "");
    EXPECT_EQ(form.TrayHint(), kIdleHint);

    job.Request();  // 10:00:00, cons.exe runs
    const std::string waiting = W("Ожидание окончания пополнения К+, следующая проверка в ");
    EXPECT_EQ(Look(form).status, waiting + "10:00:30");
    EXPECT_EQ(Look(form).hint, waiting + "10:00:30");

    job.time.Advance(30 * kSecond);
    EXPECT_EQ(form.StatusText(), waiting + "10:05:30");
    job.consRunning = false;
    job.time.Advance(5 * kMinute);  // the poll at 10:05:30 finds the update ended
    EXPECT_EQ(form.StatusText(), W("Пополнение завершено, отправка USR в 10:10:30"));

    // A negative result means that the server did not answer; the 4 set further down counts as an
    // answer.
    job.pingResult = -1;
    job.time.Advance(5 * kMinute);  // the attempt at 10:10:30
    const std::string unreachable = delivery::FailureReason(delivery::ServerUnreachable{form.Edit5.Text()});
    const std::string retrying = W("Почтовый сервер не ответил, следующая попытка в 10:25:30\n") +
                                 W("Последняя попытка в 10:10:30: неудача — ") + unreachable;
    EXPECT_EQ(form.StatusText(), retrying);
    // A hint that is too long loses its tail and ends in byte 0x85, the ellipsis of code page
    // 1251. One byte is kept free for it, so the result is exactly the maximum length.
    EXPECT_EQ(form.TrayHint(), Hint(retrying).substr(0, kTrayHintMaxLength - 1) + "\x85");

    job.pingResult = 4;
    job.time.Advance(15 * kMinute);
    const std::string sent = W("Файлы USR отправлены\nПоследняя попытка в 10:25:30: отправлено");
    EXPECT_EQ(form.StatusText(), sent);
    EXPECT_EQ(form.TrayHint(), Hint(sent));
    EXPECT_TRUE(form.Closed());
    // Each step told the view; the attempts tell "sending" first.
    EXPECT_THAT(changes, ElementsAre(waiting + "10:00:30", waiting + "10:05:30", W("Пополнение завершено, отправка USR в 10:10:30"),
                                     W("Идёт отправка USR"), retrying,
                                     W("Идёт отправка USR\nПоследняя попытка в 10:10:30: неудача — ") + unreachable,
                                     sent));
}

TEST(JobStatus, AnAutomaticStartAfterTheCutOffIsDeferredAgain) {
    JobBench job(At(17, 0));
    // An autostart entry that names this program makes the creation event take the start for an
    // automatic one and resume the deferred job.
    job.autostart["Delvorin"] = job.app.Exe;
    job.pingResult = -1;
    TForm1& form = job.Create();
    EXPECT_EQ(form.StatusText(), W("Продолжение отложенной отправки, отправка USR в 17:10:00"));
    // After 100 ms the short timer hides the window and starts the ten-minute wait. The announced
    // moment must not change with that step.
    job.time.Advance(100);
    EXPECT_EQ(form.StatusText(), W("Продолжение отложенной отправки, отправка USR в 17:10:00"));
    EXPECT_TRUE(form.JobPending());
    // The attempt falls at 17:10:00, past the cut-off, so the job waits for the next logon instead
    // of retrying.
    job.time.Advance(10 * kMinute);
    EXPECT_EQ(form.StatusText(), W("Отправка отложена до следующего входа в систему\nПоследняя попытка в 17:10:00: неудача — ") +
                                     delivery::FailureReason(delivery::ServerUnreachable{form.Edit5.Text()}));
    EXPECT_TRUE(form.Closed());
    EXPECT_FALSE(form.JobPending());
}

// Ten minutes after 23:50 is midnight of the next day, so the date is put before the time. The
// hour has no leading zero.
TEST(JobStatus, AMomentOfAnotherDayCarriesItsDate) {
    JobBench job(At(23, 50));
    job.pingResult = -1;
    job.autostart["Delvorin"] = job.app.Exe;
    TForm1& form = job.Create();
    EXPECT_EQ(form.StatusText(), W("Продолжение отложенной отправки, отправка USR в 22.06.2010 0:00:00"));
}

TEST(JobStatus, AnErrorStopsTheJobWithItsMessageAndANewRequestStartsAgain) {
    JobBench job;
    std::filesystem::remove(job.folder.File("receive/LAST_REC.TXT"));
    TForm1& form = job.Create();
    job.Request();
    job.consRunning = false;
    job.time.Advance(30 * kSecond + 5 * kMinute);  // the attempt at 10:05:30
    ASSERT_EQ(job.dialogs.Errors.size(), 1u);
    // The reason in the log's words, in the error box too.
    EXPECT_THAT(job.dialogs.Errors[0], ::testing::StartsWith(W("USR не отправлен.\nПричина: не удалось открыть файл «")));
    EXPECT_EQ(form.StatusText(), W("Отправка остановлена ошибкой; нажмите \"Отправить\", чтобы начать заново\n") +
                                     W("Последняя попытка в 10:05:30: неудача — не удалось открыть файл «") +
                                     job.folder.File("receive/LAST_REC.TXT") + W("»: No such file or directory"));
    EXPECT_FALSE(form.JobPending());

    // The report is back: a new request watches and sends as the first one would have.
    job.folder.Write("receive/LAST_REC.TXT", "Bank A, 2010 =0001\r\n");
    form.Dispatch(&TForm1::RzTrayIcon1Click);
    job.consRunning = true;
    job.processChecks.clear();
    job.Request();
    EXPECT_TRUE(form.JobPending());
    job.consRunning = false;
    job.time.Advance(30 * kSecond + 5 * kMinute);
    EXPECT_EQ(job.processChecks.size(), 2u);  // the request's and the first poll
    EXPECT_EQ(job.sent.size(), 1u);
    EXPECT_TRUE(form.Closed());
}

// The text functions are called on a status built by hand, without a window. The server's two-line
// reply must become one line, with a single blank in place of its line end.
TEST(JobStatus, LongReasonsAreCutForTheTrayAndRepliesBecomeOneLine) {
    TJobStatus status;
    status.Phase = TJobPhase::Retrying;
    status.NextCheck = At(10, 15);
    status.LastOutcome = TJobOutcome{At(10, 0), false, "550-first line\r\n550 " + std::string(200, 'x')};
    const base::TFormatSettings format;
    const std::string text = JobStatusText(status, At(10, 1), format);
    EXPECT_THAT(text, ::testing::HasSubstr(W("неудача — 550-first line 550 xxx")));
    // The one line break left is that between the phase and the last attempt.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
    // The 200 letters push the hint past its limit, so it is cut to exactly the maximum and ends
    // in the ellipsis byte.
    const std::string hint = JobTrayHint(status, At(10, 1), format, kIdleHint);
    EXPECT_EQ(hint.size(), kTrayHintMaxLength);
    EXPECT_EQ(hint.back(), '\x85');
    EXPECT_EQ(hint.find('\n'), std::string::npos);
}

TEST(SendRequest, ASecondRequestWhileAJobIsPendingIsRefusedAndChangesNothing) {
    JobBench job;
    TForm1& form = job.Create();
    job.Request();
    // Ten seconds in, the first poll is still 20 seconds away, so a restarted watch would show as
    // a later poll.
    job.time.Advance(10 * kSecond);
    form.Dispatch(&TForm1::RzTrayIcon1Click);  // back from the tray
    job.dialogs.Messages.clear();
    job.Request();
    ASSERT_EQ(job.dialogs.Messages.size(), 1u);
    // The refusal ends with the current status, which tells the user when the next check is due.
    EXPECT_EQ(job.dialogs.Messages[0],
              W("Отправка уже ожидается.\nОжидание окончания пополнения К+, следующая проверка в 10:00:30"));
    EXPECT_TRUE(form.Visible());
    // The first watch keeps its count: the poll is still due at 30 s after the first request.
    job.processChecks.clear();
    job.time.Advance(20 * kSecond);
    EXPECT_THAT(job.processChecks, ElementsAre(30 * kSecond));
}

TEST(Exit, APendingJobAsksFirst) {
    JobBench job;
    TForm1& form = job.Create();
    form.Dispatch(&TForm1::Button2Click);  // nothing pending: no question
    EXPECT_THAT(job.dialogs.Questions, IsEmpty());
    EXPECT_TRUE(form.Closed());

    // A second bench, since the first window is closed by now.
    JobBench pending;
    TForm1& second = pending.Create();
    pending.Request();
    // Answering no must leave both the window and the job as they were; the same click with yes
    // then closes the window and ends the program.
    pending.dialogs.Answer = false;
    second.Dispatch(&TForm1::Button2Click);
    ASSERT_EQ(pending.dialogs.Questions.size(), 1u);
    EXPECT_THAT(pending.dialogs.Questions[0], ::testing::EndsWith(W("Выйти?")));
    EXPECT_FALSE(second.Closed());
    EXPECT_TRUE(second.JobPending());
    pending.dialogs.Answer = true;
    second.Dispatch(&TForm1::Button2Click);
    EXPECT_TRUE(second.Closed());
    EXPECT_EQ(pending.app.Terminated, 1);
}

TEST(MailLog, TheWindowReadsTheLogAsItStandsAndLeavesItAlone) {
    JobBench job;
    TForm1& form = job.Create();
    // No log exists yet. The window opens all the same and gives a note in place of lines.
    form.Dispatch(&TForm1::Button4Click);
    EXPECT_EQ(job.app.LogShown, 1);
    EXPECT_TRUE(form.MailLog.Lines().Empty());
    EXPECT_EQ(form.MailLog.Note(), W("Журнал пуст: ни одной попытки отправки ещё не было."));

    const std::string bytes = W("Отправка USR потерпела неудачу: 21.06.2010 10:00:00\r\n") +
                              W("Файлы USR успешно отправлены: 21.06.2010 10:15:00\r\n");
    const std::string path = job.folder.Write("maillog.txt", bytes);
    // Taken after the file is written, so that a rewrite by the log window would show even if the
    // bytes stayed the same.
    const auto written = std::filesystem::last_write_time(path);
    form.Dispatch(&TForm1::Button4Click);
    EXPECT_THAT(form.MailLog.Lines().Items(), ElementsAre(W("Отправка USR потерпела неудачу: 21.06.2010 10:00:00"),
                                                          W("Файлы USR успешно отправлены: 21.06.2010 10:15:00")));
    EXPECT_EQ(form.MailLog.Note(), "");
    EXPECT_EQ(support::ReadFileBytes(path), bytes);
    EXPECT_EQ(std::filesystem::last_write_time(path), written);
}

TEST(MailLog, TheWindowShowsOnlyTheLastMebibyteOfALargeLog) {
    JobBench job;
    const std::string line = W("Отправка USR потерпела неудачу: 21.06.2010 10:00:00\r\n");
    std::string bytes = "first\r\n";
    while (bytes.size() < 3u << 20) bytes += line;
    bytes += "last\r\n";
    const std::string path = job.folder.Write("maillog.txt", bytes);
    TForm1& form = job.Create();
    form.Dispatch(&TForm1::Button4Click);
    const auto& lines = form.MailLog.Lines().Items();
    ASSERT_GT(lines.size(), 2u);
    EXPECT_EQ(lines.front(), W("Показаны последние записи; более ранние — в файле maillog.txt."));
    EXPECT_EQ(lines[1], W("Отправка USR потерпела неудачу: 21.06.2010 10:00:00"));
    EXPECT_EQ(lines.back(), "last");
    std::size_t shown = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) shown += lines[i].size() + 2;
    EXPECT_LE(shown, 1u << 20);
    EXPECT_GT(shown, (1u << 20) - line.size());
    EXPECT_EQ(support::ReadFileBytes(path), bytes);
}

TEST(MailLog, ALogThatCannotBeReadIsToldInTheWindow) {
    JobBench job;
    // A folder in place of the log exists but cannot be read as a file. The failure goes into the
    // window's note, not into an error box.
    std::filesystem::create_directory(job.folder.File("maillog.txt"));
    TForm1& form = job.Create();
    form.Dispatch(&TForm1::Button4Click);
    EXPECT_THAT(job.dialogs.Errors, IsEmpty());
    EXPECT_THAT(form.MailLog.Note(), ::testing::StartsWith(W("Журнал не прочитан: ")));
}

}  // namespace
