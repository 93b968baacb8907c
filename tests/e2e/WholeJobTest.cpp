// The whole road of a job without a screen: a K+ folder, a real cons.exe that ends, the schedule on
// virtual time, a real echo to 127.0.0.1 and a real SMTP server on loopback.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include "app/Unit1.h"
#include "base/CodePage1251.h"
#include "base/DateFormat.h"
#include "delivery/MailJob.h"
#include "delivery/ProcessWatch.h"
#include "platform/Autostart.h"
#include "platform/Locale.h"
#include "platform/Processes.h"
#include "platform/SecretProtection.h"
#include "support/ChildProcess.h"
#include "support/MailCheck.h"
#include "support/ScratchDir.h"
#include "support/SmtpTestServer.h"
#include "support/VirtualTime.h"
#include "support/WindowFakes.h"

namespace {

using base::W;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr std::int64_t kMinute = 60000;

base::TDateTime At(int day, int hour, int minute) {
    return base::EncodeDate(2010, 6, day) + base::EncodeTime(hour, minute, 0, 0);
}

class FixedMachine final : public platform::MachineIdentity {
public:
    std::optional<std::string> MachineId() const override { return std::string("5e2d4a8b9c0f41d2a3b4c5d6e7f80912"); }
};

// A copy of sleep named cons.exe, run from the K+ folder as the update would be.
class ConsUpdate {
public:
    explicit ConsUpdate(const std::string& folder) : path_(folder + "/cons.exe") {
        std::filesystem::copy_file("/bin/sleep", path_);
        process_ = std::make_unique<support::ChildProcess>(std::vector<std::string>{path_, "600"});
        // The child shows under its own name once its exec is through.
        const std::string exe = "/proc/" + std::to_string(process_->Pid()) + "/exe";
        for (int i = 0; i < 400; ++i) {
            std::error_code error;
            if (std::filesystem::read_symlink(exe, error).filename() == "cons.exe") return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        throw std::runtime_error("cons.exe did not start");
    }
    void End() { process_.reset(); }

private:
    std::string path_;
    std::unique_ptr<support::ChildProcess> process_;
};

// The machine's processes as /proc lists them, less those run from outside this K+ folder: a
// cons.exe that another test or program runs meanwhile is none of this job's business.
class ProcessesFrom final : public platform::ProcessTable {
public:
    explicit ProcessesFrom(const std::string& folder)
        : prefix_(std::filesystem::weakly_canonical(folder).string() + "/") {}
    std::vector<int> ProcessIds() const override {
        std::vector<int> ours;
        for (int pid : platform::SystemProcesses().ProcessIds()) {
            const auto path = ExecutablePath(pid, 4096);
            if (path && path->rfind(prefix_, 0) == 0) ours.push_back(pid);
        }
        return ours;
    }
    std::optional<std::string> ExecutablePath(int pid, std::size_t maxLength) const override {
        return platform::SystemProcesses().ExecutablePath(pid, maxLength);
    }

private:
    std::string prefix_;
};

// One K+ folder across program runs: the settings file, the log and the autostart entry stay.
class KPlusMachine {
public:
    KPlusMachine() : app(folder.File("Delvorin")) {
        std::filesystem::create_directory(folder.File("receive"));
        folder.Write("receive/LAST_REC.TXT", W("Банк ROS, Москва #0001\r\nROS 2010 =0001\r\n"));
        folder.Write("Delvorin.INI", "[Name]\r\nName_klient=" + W("ООО Ромашка") + "\r\n");
        const char usage[] = "USR\0\x01\x02 usage \xff";
        folder.Write("receive/CONS0001.USR", std::string(usage, sizeof usage - 1));
        // The machine-wide folder cannot be made (its parent is a file): the user's folder takes the entry.
        folder.Write("etc", "");
        autostart.MachineWide = folder.File("etc/xdg/autostart");
        autostart.User = folder.File("home/.config/autostart");
    }

    // A program run starting at the given moment; the mail goes to port (0: nothing listens).
    void Start(base::TDateTime moment, int smtpPort) {
        time = std::make_unique<support::VirtualTime>(moment);
        TForm1Services services = TForm1Services::System();
        services.Clock = time.get();
        services.Locale = locale;
        services.UseAutostart(std::make_shared<platform::XdgAutostart>(autostart));
        services.IsProcessRunning = [this](const std::string& name, bool byFullPath) {
            return delivery::IsProcessRunning(name, byFullPath, processes);
        };
        services.ProtectSecret = [this](const std::string& pw) { return platform::ProtectSecret(pw, machine); };
        services.RevealSecret = [this](const std::string& s) { return platform::RevealSecret(s, machine); };
        services.SendUsrMail = [this, smtpPort](const delivery::UsrMail& mail) {
            sentAt.push_back(base::DateTimeToStr(time->Now(), {}));
            delivery::MailJobSeams seams;
            seams.Port = static_cast<std::uint16_t>(smtpPort);
            seams.Locale = locale;
            delivery::SendUsrMail(mail, seams);
        };
        dialogs = support::FakeDialogs();
        app.Terminated = 0;
        form = std::make_unique<TForm1>(app, dialogs, *time, services);
        form->Dispatch(&TForm1::FormCreate);
    }

    // The program body after the message loop: the destruction event, then the window goes.
    void End() {
        form->Dispatch(&TForm1::FormDestroy);
        form.reset();
    }

    void RunUntilClosed(std::int64_t step, int maxSteps) {
        for (int i = 0; i < maxSteps && !form->Closed(); ++i) time->Advance(step);
    }

    std::string Log() const {
        return std::filesystem::exists(folder.File("maillog.txt")) ? support::ReadFileBytes(folder.File("maillog.txt")) : "";
    }
    std::string AutostartEntry() const { return autostart.User + "/Delvorin.desktop"; }

    support::ScratchDir folder;
    ProcessesFrom processes{folder.Path()};
    support::FakeApplication app;
    support::FakeDialogs dialogs;
    platform::AutostartFolders autostart;
    FixedMachine machine;
    // The machines the tool serves: Russian, the Cyrillic code page, dotted dates.
    platform::LocaleInfo locale = platform::LocaleFromName("ru_RU.UTF-8");
    std::unique_ptr<support::VirtualTime> time;
    std::unique_ptr<TForm1> form;
    std::vector<std::string> sentAt;
};

void FillJob(TForm1& form) {
    form.Edit3.SetText("engineer.k@example.org");
    form.Edit4.SetText("support@example.org");
    form.Edit5.SetText("127.0.0.1");
    form.Edit8.SetText("kplus");
    form.Edit9.SetText("pass word");
}

// Walks one job from the click to the saved settings, all within 21 June 2010. ConsUpdate is
// started before the form, so cons.exe is already in the process list when the program first polls
// for it.
TEST(WholeJob, UpdateEndsMailGoesOutWindowClosesSettingsSaved) {
    KPlusMachine machine;
    support::ScratchDir received;
    support::SmtpTestServer server(received.Path(), {"kplus", "pass word", true});
    ConsUpdate update(machine.folder.Path());

    machine.Start(At(21, 10, 0), server.Port());
    // Refers to the window that machine.End() destroys, so everything read from the form has to be
    // taken before that call.
    TForm1& form = *machine.form;
    FillJob(form);
    form.Dispatch(&TForm1::Button1Click);
    ASSERT_THAT(machine.dialogs.Messages, ::testing::ElementsAre(W("OK, после обновления я отправлю Вам USR")));
    ASSERT_FALSE(form.Visible());

    machine.time->Advance(30000);  // the first poll still sees the update
    EXPECT_FALSE(form.Timer2.Enabled());
    update.End();
    // Up to 200 steps of 5 minutes give the job 1000 virtual minutes, and the loop stops at the
    // first step that finds the window closed.
    machine.RunUntilClosed(5 * kMinute, 200);
    ASSERT_TRUE(form.Closed()) << testing::PrintToString(machine.dialogs.Errors);
    EXPECT_THAT(machine.dialogs.Errors, IsEmpty());
    // Copied while the form still exists; the text is compared with the arrived mail further down.
    const std::string letter = form.Memo1.Text();
    machine.End();

    // Exactly one attempt is expected, and the assertion also guards the sentAt[0] used for the
    // log line.
    ASSERT_EQ(machine.sentAt.size(), 1u);
    EXPECT_EQ(machine.Log(), W("Файлы USR успешно отправлены: ") + machine.sentAt[0] + "\r\n");
    const std::vector<std::string> messages = server.Messages();
    ASSERT_EQ(messages.size(), 1u);
    const std::string envelope = support::SmtpTestServer::EnvelopeOf(messages[0]);
    EXPECT_THAT(envelope, HasSubstr("login kplus"));
    EXPECT_THAT(envelope, HasSubstr("rcpt-to support@example.org"));

    // Holds the expected values as files, because the mail check is handed paths; the folder has
    // to outlive the CheckMail call.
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
    const std::string eml = support::ReadFileBytes(messages[0]);
    EXPECT_THAT(eml, HasSubstr("Subject: USR =?windows-1251?Q?"));
    EXPECT_THAT(eml, HasSubstr("From: =?windows-1251?Q?"));
    EXPECT_THAT(eml, HasSubstr("charset=windows-1251"));

    // The settings began with the bare client name, so the suffix _21.06.2010 shows that the dated
    // name was written back. The password typed into Edit9 must not appear there as typed.
    const std::string ini = support::ReadFileBytes(machine.folder.File("Delvorin.INI"));
    EXPECT_THAT(ini, HasSubstr("Name_klient=" + W("ООО Ромашка_21.06.2010") + "\r\n"));
    EXPECT_THAT(ini, HasSubstr("SMTPserver=127.0.0.1\r\n"));
    EXPECT_THAT(ini, ::testing::Not(HasSubstr("pass word")));
}

}  // namespace

namespace {

// A port where nothing listens any more.
int ClosedPort() {
    // The server is created just to obtain a port number. The number is read before the
    // destructors run, and the server goes before its folder.
    support::ScratchDir folder;
    support::SmtpTestServer gone(folder.Path());
    return gone.Port();
}

// Two program runs share one folder: the first fails twice and leaves an autostart entry, the
// second completes the job from what was saved on disk.
TEST(WholeJob, ServerAwayRetriesDefersAndTheNextStartFinishesTheJob) {
    KPlusMachine machine;
    ConsUpdate update(machine.folder.Path());

    // A TDateTime counts days, so the extra 30000 ms are added as a fraction of a day. The job
    // starts at 15:44:30 and the 30-second advance below reaches 15:45:00.
    machine.Start(At(21, 15, 44) + 30000 / base::MSecsPerDay, ClosedPort());
    TForm1& form = *machine.form;
    FillJob(form);
    form.Dispatch(&TForm1::Button1Click);
    ASSERT_FALSE(form.Visible());
    machine.time->Advance(30000);
    update.End();
    machine.RunUntilClosed(5 * kMinute, 200);
    ASSERT_TRUE(form.Closed()) << testing::PrintToString(machine.dialogs.Errors);
    // Failed sends go to the log alone; no error dialog may appear, since the window is hidden.
    EXPECT_THAT(machine.dialogs.Errors, IsEmpty());
    machine.End();

    // A refused connection counts like a server that does not answer: logged, retried, deferred.
    ASSERT_EQ(machine.sentAt.size(), 2u);
    const std::string fail = W("Отправка USR потерпела неудачу: ");
    // The expected reason names port 25, although the test's seam sends the connection to whatever
    // port ClosedPort returned.
    const std::string refused = W("Причина: сервер отказал в соединении: порт 25 закрыт\r\n");
    EXPECT_EQ(machine.Log(), fail + machine.sentAt[0] + "\r\n" + refused + fail + machine.sentAt[1] + "\r\n" + refused);
    ASSERT_TRUE(std::filesystem::exists(machine.AutostartEntry()));
    EXPECT_THAT(support::ReadFileBytes(machine.AutostartEntry()), HasSubstr(machine.app.Exe));

    // The next logon, with the server back.
    support::ScratchDir received;
    support::SmtpTestServer server(received.Path(), {"kplus", "pass word", true});
    // Start replaces the virtual clock that a form refers to, so the first form had to be ended
    // before this call. FillJob is not called again: the fields must come from the saved settings.
    machine.Start(At(22, 9, 0), server.Port());
    TForm1& resumed = *machine.form;
    EXPECT_FALSE(std::filesystem::exists(machine.AutostartEntry()));
    // The new date takes the place of any earlier one; the name must not become ООО
    // Ромашка_21.06.2010_22.06.2010.
    EXPECT_EQ(resumed.Edit2.Text(), W("ООО Ромашка_22.06.2010"));
    EXPECT_EQ(resumed.Edit9.Text(), "pass word");
    machine.time->Advance(100);
    EXPECT_FALSE(resumed.Visible());
    // Together with the 100 ms above this reaches just past 9:10:00, which lets a send due ten
    // minutes after the 9:00 start happen.
    machine.time->Advance(10 * kMinute);
    ASSERT_TRUE(resumed.Closed()) << testing::PrintToString(machine.dialogs.Errors);
    machine.End();

    // sentAt is kept across runs: two failed attempts from the first day plus this one.
    ASSERT_EQ(machine.sentAt.size(), 3u);
    EXPECT_EQ(machine.sentAt[2], "22.06.2010 9:10:00");
    EXPECT_EQ(machine.Log(), fail + machine.sentAt[0] + "\r\n" + refused + fail + machine.sentAt[1] + "\r\n" +
                                 refused + W("Файлы USR успешно отправлены: 22.06.2010 9:10:00") + "\r\n");
    EXPECT_EQ(server.Messages().size(), 1u);
}

}  // namespace
