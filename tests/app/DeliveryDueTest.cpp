/*
 * The delivery event is run on a bench whose mail job only records, and the recorded mail is
 * compared with the fields it was built from. The first test calls the handler directly; the
 * second lets the timer fire on virtual time, because it also checks the timer's state during a
 * message. The bench folder starts with a good report and one USR file, and a case replaces or
 * removes what it needs.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "JobBench.h"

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

TEST(DeliveryDue, NoUsrFileIsToldAndTheMailStillGoesWithAnEmptyPath) {
    JobBench job;
    std::filesystem::remove(job.folder.File("receive/CONS0001.USR"));
    TForm1& form = job.Create();
    form.Edit8.SetText("");
    std::vector<bool> timer2WhileShown;
    // Samples the timer while the message is up: it must already be off, or a box left open could
    // meet a second delivery.
    job.dialogs.WhileMessageShown = [&](const std::string&) { timer2WhileShown.push_back(form.Timer2.Enabled()); };
    form.Timer2.SetInterval(300000);
    form.Timer2.SetEnabled(true);
    // Exactly one interval of five minutes, so the event fires once.
    job.time.Advance(300000);
    EXPECT_THAT(job.dialogs.Messages, ElementsAre(W("CONS*.USR не найден ")));
    EXPECT_THAT(timer2WhileShown, ElementsAre(false));
    ASSERT_EQ(job.sent.size(), 1u);
    EXPECT_EQ(job.sent[0].AttachPath, "");
    EXPECT_FALSE(job.sent[0].UseLogin);
}

}  // namespace
