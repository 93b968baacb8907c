// The whole road of a job without a screen: a K+ folder, a real cons.exe that ends, the schedule on
// virtual time, a real echo to 127.0.0.1 and a real SMTP server on loopback.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "KPlusMachine.h"
#include "support/MailCheck.h"
#include "support/SmtpTestServer.h"

namespace {

using namespace e2e;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Covers the straight path: one click arms the job, the end of cons.exe releases it, and a single
// attempt succeeds. The machine is declared before the update because cons.exe is copied into its
// folder; destruction in reverse order ends the process before the folder goes.
TEST(WholeJob, UpdateEndsMailGoesOutWindowClosesSettingsSaved) {
    KPlusMachine machine;
    support::ScratchDir received;
    support::SmtpTestServer server(received.Path(), {"kplus", "pass word", true});
    ConsUpdate update(machine.folder.Path());

    machine.Start(At(21, 10, 0), server.Port());
    TForm1& form = *machine.form;
    FillJob(form);
    form.Dispatch(&TForm1::Button1Click);
    ASSERT_THAT(machine.dialogs.Messages, ::testing::ElementsAre(W("OK, после обновления я отправлю Вам USR")));
    ASSERT_FALSE(form.Visible());

    machine.time->Advance(30000);  // the first poll still sees the update
    // Timer2 drives the sending, so it has to stay off for as long as cons.exe runs from this
    // folder.
    EXPECT_FALSE(form.Timer2.Enabled());
    update.End();
    // The 200 steps bound the wait at 1000 virtual minutes, so a job that never closes fails the
    // next assertion instead of hanging.
    machine.RunUntilClosed(5 * kMinute, 200);
    ASSERT_TRUE(form.Closed()) << testing::PrintToString(machine.dialogs.Errors);
    EXPECT_THAT(machine.dialogs.Errors, IsEmpty());
    // Read before End, which destroys the window and leaves the form reference dangling.
    const std::string letter = form.Memo1.Text();
    machine.End();

    ASSERT_EQ(machine.sentAt.size(), 1u);
    // The log survives the window. Its time can be compared exactly because the attempt and the
    // log share the virtual clock.
    EXPECT_EQ(machine.Log(), W("Файлы USR успешно отправлены: ") + machine.sentAt[0] + "\r\n");
    const std::vector<std::string> messages = server.Messages();
    ASSERT_EQ(messages.size(), 1u);
    const std::string envelope = support::SmtpTestServer::EnvelopeOf(messages[0]);
    EXPECT_THAT(envelope, HasSubstr("login kplus"));
    EXPECT_THAT(envelope, HasSubstr("rcpt-to support@example.org"));

    support::ScratchDir expected;
    // A mail reader shows the Cyrillic text itself, read under the windows-1251 label.
    const std::string text = expected.Write("text", base::Cp1251ToUtf8(letter));
    const std::string subject = expected.Write("subject", base::Cp1251ToUtf8(W("USR ООО Ромашка_21.06.2010")));
    const std::string from = expected.Write(
        "from", base::Cp1251ToUtf8("\"" + W("ООО Ромашка_21.06.2010") + "\" <engineer.k@example.org>"));
    const support::MailCheckResult check = support::CheckMail(
        messages[0], {"--text", text, "--header", "Subject=" + subject, "--header", "From=" + from,
                      "--attachment", "CONS0001.USR=" + machine.folder.File("receive/CONS0001.USR")});
    EXPECT_TRUE(check.Ok) << check.Output;
    // The check above compares decoded text, so the raw bytes are needed to prove the encoding
    // itself: the ASCII prefix USR stays outside the encoded word.
    const std::string eml = support::ReadFileBytes(messages[0]);
    EXPECT_THAT(eml, HasSubstr("Subject: USR =?windows-1251?Q?"));
    EXPECT_THAT(eml, HasSubstr("From: =?windows-1251?Q?"));
    EXPECT_THAT(eml, HasSubstr("charset=windows-1251"));

    const std::string ini = support::ReadFileBytes(machine.folder.File("Delvorin.INI"));
    // The name began as ООО Ромашка in the settings; the run saves it with the date added, in code
    // page bytes, hence W.
    EXPECT_THAT(ini, HasSubstr("Name_klient=" + W("ООО Ромашка_21.06.2010") + "\r\n"));
    EXPECT_THAT(ini, HasSubstr("SMTPserver=127.0.0.1\r\n"));
    EXPECT_THAT(ini, ::testing::Not(HasSubstr("pass word")));
}

}  // namespace

namespace {

// A port where nothing listens any more.
int ClosedPort() {
    support::ScratchDir folder;
    support::SmtpTestServer gone(folder.Path());
    // The number is copied out before the server is destroyed, so the caller gets a port that was
    // just released.
    return gone.Port();
}

TEST(WholeJob, ServerAwayRetriesDefersAndTheNextStartFinishesTheJob) {
    KPlusMachine machine;
    ConsUpdate update(machine.folder.Path());

    // The moment is counted in days, so the extra half minute is given as a fraction of a day.
    machine.Start(At(21, 15, 44) + 30000 / base::MSecsPerDay, ClosedPort());
    TForm1& form = *machine.form;
    FillJob(form);
    form.Dispatch(&TForm1::Button1Click);
    ASSERT_FALSE(form.Visible());
    machine.time->Advance(30000);
    update.End();
    machine.RunUntilClosed(5 * kMinute, 200);
    ASSERT_TRUE(form.Closed()) << testing::PrintToString(machine.dialogs.Errors);
    EXPECT_THAT(machine.dialogs.Errors, IsEmpty());
    machine.End();

    // A refused connection counts like a server that does not answer: logged, retried, deferred.
    ASSERT_EQ(machine.sentAt.size(), 2u);
    const std::string fail = W("Отправка USR потерпела неудачу: ");
    // The expected reason names port 25 although the attempt went to the port from ClosedPort.
    const std::string refused = W("Причина: сервер отказал в соединении: порт 25 закрыт\r\n");
    const std::string deferred =
        W("Отправка USR отложена до следующего входа в систему, последняя попытка: ") + machine.sentAt[1] + "\r\n";
    EXPECT_EQ(machine.Log(),
              fail + machine.sentAt[0] + "\r\n" + refused + fail + machine.sentAt[1] + "\r\n" + refused + deferred);
    ASSERT_TRUE(std::filesystem::exists(machine.AutostartEntry()));
    EXPECT_THAT(support::ReadFileBytes(machine.AutostartEntry()), HasSubstr(machine.app.Exe));

    // The next logon, with the server back.
    support::ScratchDir received;
    support::SmtpTestServer server(received.Path(), {"kplus", "pass word", true});
    // Start builds a new window and clock over the same folder, so whatever the job still knows
    // comes from disk.
    machine.Start(At(22, 9, 0), server.Port());
    TForm1& resumed = *machine.form;
    EXPECT_FALSE(std::filesystem::exists(machine.AutostartEntry()));
    // The new date replaces the one saved the day before; it is not appended after it.
    EXPECT_EQ(resumed.Edit2.Text(), W("ООО Ромашка_22.06.2010"));
    // The password returns through RevealSecret, which needs the same machine identity that
    // protected it.
    EXPECT_EQ(resumed.Edit9.Text(), "pass word");
    // No button is clicked in this run: the window hides by itself, which shows the job was
    // resumed.
    machine.time->Advance(100);
    EXPECT_FALSE(resumed.Visible());
    machine.time->Advance(10 * kMinute);
    ASSERT_TRUE(resumed.Closed()) << testing::PrintToString(machine.dialogs.Errors);
    machine.End();

    ASSERT_EQ(machine.sentAt.size(), 3u);
    // Ten minutes after the 9:00 start; the clock has by then reached 9:10:00.1, so the attempt
    // falls inside the last advance.
    EXPECT_EQ(machine.sentAt[2], "22.06.2010 9:10:00");
    EXPECT_EQ(machine.Log(), fail + machine.sentAt[0] + "\r\n" + refused + fail + machine.sentAt[1] + "\r\n" +
                                 refused + deferred + W("Файлы USR успешно отправлены: 22.06.2010 9:10:00") + "\r\n");
    EXPECT_EQ(server.Messages().size(), 1u);
}

}  // namespace
