// The delivery attempt's network part runs off the window's thread: against a server that takes
// the connection and says nothing, the window's events go on, the end comes back through the event
// loop as before, and "Выход" stops the send.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "JobBench.h"
#include "delivery/FailureReason.h"
#include "delivery/MailFailure.h"
#include "delivery/MailJob.h"
#include "support/ScriptedPeer.h"
#include "transport/IdException.h"

namespace {

using apptest::JobBench;
using base::W;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The window's services with the real mail job to a peer on loopback; nothing they do touches the
// test's records, as they run on another thread.
void SendTo(JobBench& job, int port, int readTimeoutMs) {
    job.tune = [port, readTimeoutMs](TForm1Services& s) {
        s.JobInPlace = false;
        s.PingHost = [](const std::string&, std::uint16_t) { return 3; };
        s.SendUsrMail = [port, readTimeoutMs](const delivery::UsrMail& mail) {
            delivery::MailJobSeams seams;
            seams.Port = static_cast<std::uint16_t>(port);
            seams.ReadTimeoutMs = readTimeoutMs;
            seams.Locale = platform::LocaleFromName("ru_RU.UTF-8");
            return delivery::SendUsrMail(mail, seams);
        };
        s.IsTransientMailError = [](const std::exception& error) { return delivery::IsTransientMailFailure(error); };
    };
}

void FillIn(TForm1& form) {
    form.Edit3.SetText("kplus@example.com");
    form.Edit4.SetText("engineer@example.com");
    form.Edit5.SetText("127.0.0.1");
    form.Edit8.SetText("");
}

// The event loop on virtual time as fast as real time, until done() or limitMs.
bool RunLoopUntil(JobBench& job, const std::function<bool()>& done, int limitMs = 15000) {
    for (int waited = 0; !done() && waited < limitMs; waited += 10) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        job.time.Advance(10);
    }
    return done();
}

TEST(AttemptOffThread, TheWindowAnswersWhileASilentServerHoldsTheSendAndTheRetryFollows) {
    JobBench job;
    testsupport::ScriptedPeer silent("!stall 3000\n!close\n");
    SendTo(job, silent.Port(), 1000);  // the job's read limit, made short
    TForm1& form = job.Create();
    FillIn(form);
    form.Dispatch(&TForm1::Timer2Timer);

    // The event returned with the send under way.
    EXPECT_TRUE(form.JobPending());
    EXPECT_EQ(form.JobStatus().Phase, TJobPhase::Sending);
    EXPECT_EQ(job.Log(), "");
    form.Dispatch(&TForm1::RzTrayIcon1Click);
    EXPECT_EQ(job.app.Restored, 1);
    form.Dispatch(&TForm1::Button4Click);
    EXPECT_EQ(job.app.LogShown, 1);
    form.Dispatch(&TForm1::Button1Click);
    ASSERT_EQ(job.dialogs.Messages.size(), 1u);
    EXPECT_THAT(job.dialogs.Messages[0], StartsWith(W("Отправка уже ожидается.\nИдёт отправка USR")));

    ASSERT_TRUE(RunLoopUntil(job, [&] { return form.JobStatus().Phase != TJobPhase::Sending; }));
    EXPECT_EQ(form.JobStatus().Phase, TJobPhase::Retrying);
    EXPECT_TRUE(form.Timer2.Enabled());
    EXPECT_EQ(form.Timer2.Interval(), delivery::kRetryIntervalMs);
    EXPECT_THAT(job.Log(), StartsWith(W("Отправка USR потерпела неудачу: ")));
    EXPECT_THAT(job.Log(), HasSubstr(delivery::FailureReasonLine(delivery::FailureReason(EIdReadTimeout()))));
    EXPECT_TRUE(job.dialogs.Errors.empty());
    EXPECT_FALSE(form.Closed());
}

TEST(AttemptOffThread, ExitDuringASendAsksThenStopsItAndNothingStaysBehind) {
    // The server's silence met waiting for its greeting, and in the TLS handshake of implicit TLS.
    const struct {
        const char* security;
        const char* transcript;
    } cases[] = {{"auto", "!stall 1500\n!until QUIT\n!eof\n"}, {"tls", "!stall 1500\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.security);
        JobBench job;
        testsupport::ScriptedPeer silent(c.transcript);
        SendTo(job, silent.Port(), delivery::MailReadTimeoutMs);  // ten minutes, as the job waits
        TForm1& form = job.Create();
        FillIn(form);
        form.Security = c.security;
        form.Dispatch(&TForm1::Timer2Timer);
        ASSERT_TRUE(RunLoopUntil(job, [&] { return silent.Connections() == 1; }));

        job.dialogs.Answer = false;
        form.Dispatch(&TForm1::Button2Click);
        ASSERT_EQ(job.dialogs.Questions.size(), 1u);
        EXPECT_FALSE(form.Closed());
        EXPECT_TRUE(form.JobPending());

        job.dialogs.Answer = true;
        form.Dispatch(&TForm1::Button2Click);
        EXPECT_EQ(job.dialogs.Questions.size(), 2u);
        EXPECT_TRUE(form.Closed());
        // The program body ends: the window goes, and with it the send, long before the server's limit.
        const auto start = std::chrono::steady_clock::now();
        job.form->Dispatch(&TForm1::FormDestroy);
        job.form.reset();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        // Closed on its own thread (after a goodbye where the dialogue had begun); nothing was logged or
        // handed to the next logon, as for any job given up by "Выход".
        if (std::string(c.security) == "auto") {
            EXPECT_EQ(silent.Finish(), "");
        }
        EXPECT_EQ(silent.Connections(), 1);
        EXPECT_EQ(job.Log(), "");
        EXPECT_TRUE(job.autostart.empty());
        EXPECT_TRUE(job.dialogs.Errors.empty());
    }
}

}  // namespace
