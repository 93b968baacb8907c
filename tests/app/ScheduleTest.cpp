#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "JobBench.h"
#include "delivery/FailureReason.h"

namespace {

using apptest::At;
using apptest::JobBench;
using apptest::kMinute;
using apptest::kSecond;
using base::W;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The reason line after each failure line when the server does not answer.
std::string Away(const TForm1& form) {
    // Takes the host from the field at the time of the call, so the field must still hold what the
    // attempt used.
    return delivery::FailureReasonLine(delivery::FailureReason(delivery::ServerUnreachable{form.Edit5.Text()})) +
           "\r\n";
}

TEST(Schedule, IdleWindowNeverTicks) {
    JobBench job;
    TForm1& form = job.Create();
    EXPECT_TRUE(form.Timer1.Enabled());
    // The timer is enabled but has no interval, so it does not fire until a request gives it one.
    EXPECT_EQ(form.Timer1.Interval(), 0);
    EXPECT_FALSE(form.Timer2.Enabled());
    EXPECT_FALSE(form.Timer3.Enabled());
    job.time.Advance(24 * 60 * kMinute);
    EXPECT_THAT(job.processChecks, IsEmpty());
    EXPECT_THAT(job.pings, IsEmpty());
    EXPECT_TRUE(form.Visible());
}

TEST(Schedule, PollsUntilTheUpdateEndsThenDeliversFiveMinutesLater) {
    JobBench job;
    TForm1& form = job.Create();
    job.Request();
    ASSERT_FALSE(form.Visible());
    const std::int64_t requested = job.time.ElapsedMs();
    job.processChecks.clear();  // the request's own check
    job.time.Advance(12 * kMinute);
    // By now the polls at 0:30, 5:30 and 10:30 have found the update running. The one at 15:30
    // finds it ended, which puts the delivery at 20:30.
    job.consRunning = false;
    // Far longer than needed, to show that neither polls nor pings go on after the mail is sent.
    job.time.Advance(60 * kMinute);

    std::vector<std::int64_t> polls;
    for (std::int64_t t : job.processChecks) polls.push_back(t - requested);
    EXPECT_THAT(polls, ElementsAre(30 * kSecond, 5 * kMinute + 30 * kSecond, 10 * kMinute + 30 * kSecond,
                                   15 * kMinute + 30 * kSecond));
    EXPECT_EQ(job.lastProcessQuery, "cons.exe");
    ASSERT_EQ(job.pings.size(), 1u);
    EXPECT_EQ(job.pings[0] - requested, 20 * kMinute + 30 * kSecond);
    EXPECT_TRUE(form.Closed());
    EXPECT_EQ(job.sent.size(), 1u);
}

TEST(Schedule, UpdateEndedBeforeTheFirstPoll) {
    JobBench job;
    TForm1& form = job.Create();
    job.Request();
    job.consRunning = false;
    job.time.Advance(30 * kSecond);
    EXPECT_FALSE(form.Timer1.Enabled());
    EXPECT_TRUE(form.Timer2.Enabled());
    EXPECT_EQ(form.Timer2.Interval(), 300000);
    // One millisecond short of the five minutes, to pin the exact moment of the attempt.
    job.time.Advance(5 * kMinute - 1);
    EXPECT_THAT(job.pings, IsEmpty());
    job.time.Advance(1);
    EXPECT_THAT(job.pings, ElementsAre(30 * kSecond + 5 * kMinute));
    EXPECT_EQ(job.processChecks.size(), 2u);  // the request's and one poll
}

TEST(Schedule, AutomaticStartHidesTheWindowAndDeliversTenMinutesLater) {
    JobBench job(At(17, 0));
    job.autostart["Delvorin"] = job.app.Exe;
    job.pingResult = -1;
    TForm1& form = job.Create();

    EXPECT_THAT(job.autostart, IsEmpty());
    EXPECT_FALSE(form.Timer1.Enabled());
    EXPECT_TRUE(form.Timer3.Enabled());
    EXPECT_FALSE(form.Timer2.Enabled());
    EXPECT_EQ(form.Timer2.Interval(), 600000);
    EXPECT_TRUE(form.Visible());

    job.time.Advance(99);
    EXPECT_TRUE(form.Visible());
    job.time.Advance(1);
    EXPECT_FALSE(form.Visible());
    EXPECT_FALSE(form.Timer3.Enabled());
    EXPECT_TRUE(form.Timer2.Enabled());

    job.time.Advance(10 * kMinute);
    EXPECT_THAT(job.pings, ElementsAre(100 + 10 * kMinute));
    EXPECT_THAT(job.processChecks, IsEmpty());
    // Still unreachable after the cut-off: logged, handed over to the next logon again, and said.
    EXPECT_EQ(job.Log(), W("Отправка USR потерпела неудачу: 21.06.2010 17:10:00") + "\r\n" + Away(form) +
                             W("Отправка USR отложена до следующего входа в систему, последняя попытка: 21.06.2010 "
                               "17:10:00\r\n"));
    EXPECT_EQ(job.autostart["Delvorin"], job.app.Exe);
    EXPECT_TRUE(form.Closed());
    EXPECT_EQ(job.app.Terminated, 1);
}

TEST(Schedule, RetriesEveryFifteenMinutesUntilTheServerAnswers) {
    // Starting at 9:54:30 puts the first attempt on the full hour: 30 seconds to the poll and five
    // minutes to the delivery.
    JobBench job(At(9, 54, 30));
    TForm1& form = job.Create();
    job.Request();  // cons.exe still runs at 9:54:30
    job.consRunning = false;
    job.pingResult = -1;
    job.time.Advance(5 * kMinute + 30 * kSecond);  // the first attempt at 10:00:00
    EXPECT_EQ(job.pings.size(), 1u);
    job.time.Advance(30 * kMinute);  // 10:15 and 10:30
    job.pingResult = 3;
    job.time.Advance(15 * kMinute);  // 10:45
    const std::string fail = W("Отправка USR потерпела неудачу: 21.06.2010 ");
    const std::string away = Away(form);
    // Each failure leaves two lines, the moment and the reason, while the success leaves one.
    EXPECT_EQ(job.Log(), fail + "10:00:00\r\n" + away + fail + "10:15:00\r\n" + away + fail + "10:30:00\r\n" + away +
                             W("Файлы USR успешно отправлены: 21.06.2010 10:45:00") + "\r\n");
    EXPECT_TRUE(form.Closed());
    EXPECT_EQ(job.sent.size(), 1u);
}

TEST(Schedule, CutOffIsStrictlyLaterThanFourPm) {
    struct Case {
        int hour, minute, second;
        bool deferred;
    };
    // The start is moved back by the wait, as a fraction of a day, so that the attempt falls on
    // the listed time. For 16:00:00 the start is 15:49:59.9 and the job still retries; one second
    // later it is deferred.
    const Case cases[] = {{16, 0, 0, false}, {16, 0, 1, true}, {15, 59, 59, false}, {23, 59, 59, true},
                          {0, 20, 0, false}};
    for (const Case& c : cases) {
        // The attempt comes 10 min 0.1 s after an automatic start.
        JobBench job(At(c.hour, c.minute, c.second) - (10 * kMinute + 100) / base::MSecsPerDay);
        job.autostart["Delvorin"] = job.app.Exe;
        job.pingResult = -1;
        TForm1& form = job.Create();
        job.time.Advance(10 * kMinute + 100);
        SCOPED_TRACE(testing::Message() << c.hour << ":" << c.minute << ":" << c.second);
        // One attempt exactly, or the checks below would describe a later one.
        ASSERT_EQ(job.pings.size(), 1u);
        EXPECT_EQ(form.Closed(), c.deferred);
        EXPECT_EQ(job.autostart.count("Delvorin"), c.deferred ? 1u : 0u);
        EXPECT_EQ(form.Timer2.Enabled(), !c.deferred);
        if (!c.deferred) {
            // The next try is 15 minutes away, in place of the ten minutes of the start.
            EXPECT_EQ(form.Timer2.Interval(), 900000);
        }
    }
}

TEST(Schedule, UnreachableAtTenToFourRetriesAtFivePastThenDefers) {
    JobBench job(At(15, 40) - 100 / base::MSecsPerDay);
    job.autostart["Delvorin"] = job.app.Exe;
    job.pingResult = -1;
    TForm1& form = job.Create();
    job.time.Advance(10 * kMinute + 100);  // 15:50
    EXPECT_FALSE(form.Closed());
    job.time.Advance(15 * kMinute);  // 16:05
    EXPECT_TRUE(form.Closed());
    const std::string fail = W("Отправка USR потерпела неудачу: 21.06.2010 ");
    EXPECT_EQ(job.Log(), fail + "15:50:00\r\n" + Away(form) + fail + "16:05:00\r\n" + Away(form) +
                             W("Отправка USR отложена до следующего входа в систему, последняя попытка: 21.06.2010 "
                               "16:05:00\r\n"));
    EXPECT_EQ(form.TrayHint().rfind(W("Отправка отложена до следующего входа в систему. Последняя попытка в 16:05:00"), 0),
              0u);
    EXPECT_EQ(job.autostart["Delvorin"], job.app.Exe);
}

// The cut-off looks at the time of day, so a job running after midnight counts as early again and
// keeps retrying.
TEST(Schedule, AfterMidnightRetriesThroughTheMorning) {
    JobBench job(At(0, 10) - 100 / base::MSecsPerDay);
    job.autostart["Delvorin"] = job.app.Exe;
    job.pingResult = -1;
    TForm1& form = job.Create();
    job.time.Advance(10 * kMinute + 100 + 4 * 15 * kMinute);  // 00:20 .. 01:20
    // The first attempt at 0:20 and four retries, 15 minutes apart.
    EXPECT_EQ(job.pings.size(), 5u);
    EXPECT_FALSE(form.Closed());
    EXPECT_TRUE(form.Timer2.Enabled());
    EXPECT_THAT(job.autostart, IsEmpty());
}

TEST(Schedule, AnErrorInsideTheAttemptStallsTheJob) {
    JobBench job;
    std::filesystem::remove(job.folder.File("receive/LAST_REC.TXT"));
    TForm1& form = job.Create();
    job.Request();
    job.consRunning = false;
    job.time.Advance(6 * kMinute);
    ASSERT_EQ(job.dialogs.Errors.size(), 1u);
    EXPECT_THAT(job.dialogs.Errors[0], ::testing::StartsWith(W("USR не отправлен.\nПричина: не удалось открыть файл «")));
    EXPECT_FALSE(form.Timer1.Enabled());
    EXPECT_FALSE(form.Timer2.Enabled());
    EXPECT_FALSE(form.Timer3.Enabled());
    EXPECT_FALSE(form.Visible());
    EXPECT_FALSE(form.Closed());
    job.time.Advance(24 * 60 * kMinute);
    EXPECT_EQ(job.dialogs.Errors.size(), 1u);
    EXPECT_EQ(job.Log(), "");
}

}  // namespace
