// The whole job without a screen, from the send request to the mail on the server, on every system
// the program is built for: a real cons.exe, the real process list and echo, the real SMTP server.
// For the same locale, job date and clock the mail must be the same bytes everywhere, so it is
// compared with one file that both builds share, but for the random part of the Message-ID.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "app/Unit1.h"
#include "base/CodePage1251.h"
#include "base/TextUtil.h"
#include "delivery/MailJob.h"
#include "delivery/ProcessWatch.h"
#include "platform/FileSearch.h"
#include "platform/Locale.h"
#include "platform/Processes.h"
#include "support/ConsUpdate.h"
#include "support/MailCheck.h"
#include "support/MessageIdMask.h"
#include "support/ScratchDir.h"
#include "support/SmtpTestServer.h"
#include "support/SourceTree.h"
#include "support/VirtualTime.h"
#include "support/WindowFakes.h"

namespace {

using base::W;

constexpr std::int64_t kMinute = 60000;

// The machine's processes, less those run from outside this K+ folder: a cons.exe of another
// test or program is none of this job's business.
class ProcessesFrom final : public platform::ProcessTable {
public:
    explicit ProcessesFrom(std::string folder) : folder_(std::move(folder)) {}
    std::vector<int> ProcessIds() const override {
        std::vector<int> ours;
        for (int pid : platform::SystemProcesses().ProcessIds()) {
            const auto path = ExecutablePath(pid, 4096);
            if (path && base::SameText(platform::FolderOf(*path), folder_)) ours.push_back(pid);
        }
        return ours;
    }
    std::optional<std::string> ExecutablePath(int pid, std::size_t maxLength) const override {
        return platform::SystemProcesses().ExecutablePath(pid, maxLength);
    }

private:
    std::string folder_;
};

// No logon entry is wanted of a job that ends the same day.
class NoAutostart final : public platform::AutostartStore {
public:
    bool Has(const std::string&) const override { return false; }
    void Write(const std::string& name, const std::string&) override { written.push_back(name); }
    void Remove(const std::string&) override {}
    std::vector<std::string> written;
};

TEST(WholeJobMail, TheMailArrivesAsTheSameBytesOnEverySystem) {
    support::ScratchDir folder;
    std::filesystem::create_directory(folder.File("receive"));
    folder.Write("receive/LAST_REC.TXT", W("Банк ROS, Москва #0001\r\nROS 2010 =0001\r\n"));
    const char usage[] = "USR\0\x01\x02 usage \xff\r\n.\r\n";
    const std::string usr = folder.Write("receive/CONS0001.USR", std::string(usage, sizeof usage - 1));
    folder.Write("Delvorin.INI", "[Name]\r\nName_klient=" + W("ООО Ромашка") + "\r\n");

    support::ScratchDir received;
    support::SmtpTestServer server(received.Path(), {"kplus", "pass word", true});
    support::ConsUpdate update(folder.Path());

    // The machines the tool serves: Russian, the Cyrillic code page, dotted dates.
    const platform::LocaleInfo locale = platform::LocaleFromName("ru_RU.UTF-8");
    support::VirtualTime time(base::EncodeDate(2010, 6, 21) + base::EncodeTime(10, 0, 0, 0));
    const ProcessesFrom processes(folder.Path());
    const auto autostart = std::make_shared<NoAutostart>();
    TForm1Services services = TForm1Services::System();
    services.Clock = &time;
    services.Locale = locale;
    services.UseAutostart(autostart);
    // Virtual time runs the schedule: each attempt is one step of it.
    services.JobInPlace = true;
    services.IsProcessRunning = [&processes](const std::string& name, bool byFullPath) {
        return delivery::IsProcessRunning(name, byFullPath, processes);
    };
    services.SendUsrMail = [&](const delivery::UsrMail& mail) {
        delivery::MailJobSeams seams;
        seams.Port = static_cast<std::uint16_t>(server.Port());
        seams.Locale = locale;
        seams.Clock = &time;
        return delivery::SendUsrMail(mail, seams);
    };
    support::FakeApplication app(platform::JoinPath(folder.Path(), "Delvorin"));
    support::FakeDialogs dialogs;
    TForm1 form(app, dialogs, time, services);
    form.Dispatch(&TForm1::FormCreate);
    form.Edit3.SetText("engineer.k@example.org");
    form.Edit4.SetText("support@example.org");
    form.Edit5.SetText("127.0.0.1");
    form.Edit8.SetText("kplus");
    form.Edit9.SetText("pass word");

    form.Dispatch(&TForm1::Button1Click);
    ASSERT_THAT(dialogs.Messages, ::testing::ElementsAre(W("OK, после обновления я отправлю Вам USR")));
    time.Advance(30000);  // the first poll still sees the update
    update.End();
    for (int i = 0; i < 200 && !form.Closed(); ++i) time.Advance(5 * kMinute);
    ASSERT_TRUE(form.Closed()) << testing::PrintToString(dialogs.Errors);
    EXPECT_THAT(dialogs.Errors, ::testing::IsEmpty());
    EXPECT_THAT(autostart->written, ::testing::IsEmpty());
    form.Dispatch(&TForm1::FormDestroy);

    const std::vector<std::string> messages = server.Messages();
    ASSERT_EQ(messages.size(), 1u);
    const std::string expected = support::ReadFileBytes(support::SourceFile("tests/e2e/whole_job.eml"));
    // The Message-ID's random part is the one difference allowed.
    const std::string arrived = support::MaskMessageId(support::ReadFileBytes(messages[0]));
    if (arrived != expected) {
        const std::string kept = support::BuildFile("whole_job.arrived.eml");
        std::filesystem::copy_file(messages[0], kept, std::filesystem::copy_options::overwrite_existing);
        ADD_FAILURE() << "the mail differs from tests/e2e/whole_job.eml; it is kept in " << kept;
    }

    // And a mail reader makes of it what the engineer typed and the update left.
    support::ScratchDir check;
    const support::MailCheckResult read = support::CheckMail(
        messages[0], {"--header", "Subject=" + check.Write("subject", base::Cp1251ToUtf8(W("USR ООО Ромашка_21.06.2010"))),
                      "--attachment", "CONS0001.USR=" + usr});
    EXPECT_TRUE(read.Ok) << read.Output;
}

}  // namespace
