#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "JobBench.h"

namespace {

using apptest::JobBench;
using apptest::kSecond;
using base::W;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The domain needs at least five characters, with two or more after its first dot. So "b.cc" fails
// with 4, while "b.c.zz" passes with 6 and four characters after the dot at 2. Nothing is asked of
// the part before the dot, which is why ".bbbb" passes.
TEST(MailAddress, Checks) {
    struct Case {
        std::string text;
        bool valid;
    };
    const Case cases[] = {
        {"aa@bbb.zz", true},
        {"aa@bbb.z", false},           // one character after the first dot
        {"a@bb.cc", true},             // a domain of 5 with its dot at 3
        {"@bbb.zz", false},            // empty local part
        {"a@b.cc", false},             // a domain of 4
        {"a@b.c.zz", true},            // only the first dot counts
        {"a user@bbb.zz", false},
        {"aa@bbb.zz ", false},
        {"aa@@bbb.zz", false},
        {"a@bbb.zz,b@ccc.zz", false},
        {W("иван@bbb.zz"), false},
        {"first.last-1_x@mail.example.org", true},
        {"aabbb.zz", false},
        {"aa@bbbzz", false},
        {"aa@.bbbb", true},
    };
    for (const Case& c : cases) EXPECT_EQ(IsValidMailAddress(c.text), c.valid) << c.text;
    // The character check lets empty text through, so it can't serve as a test for a field left
    // blank.
    EXPECT_TRUE(IsValidMailChars(""));
    EXPECT_FALSE(IsValidMailChars("a+b"));
}

TEST(SendRequest, RefusalsShowTheirTextAndChangeNothing) {
    const std::string valid = "aa@bbb.zz";
    struct Case {
        const char* name;
        std::string client, recipient;
        bool consRunning;
        std::string message;
        std::string server = "mail.example.com", sender = "kplus@example.com";
    };
    const Case cases[] = {
        {"no client name", "", "", true, W("Незаполнено поле \" Название организации клиента\""), "", ""},
        {"no recipient", "x", "", true, W("Незаполнено поле \" Email адрес"), "", ""},
        {"bad recipient", "x", "a@b.c", true, W("Адрес электронной почты введен некорректно!"), "", ""},
        {"two recipients", "x", "a@bbb.zz,b@bbb.zz", true, W("Адрес электронной почты введен некорректно!")},
        {"bad only past 50", "x", std::string(40, 'a') + "@bbb.zz" + std::string(10, ' '), true,
         W("Адрес электронной почты введен некорректно!")},
        // The server and the sender are checked before the update, so a wrong one is told at once.
        {"no server", "x", valid, false, W("Не указан SMTP сервер"), ""},
        {"blank server", "x", valid, false, W("Не указан SMTP сервер"), "  "},
        {"design text as server", "x", valid, false, W("Имя SMTP сервера введено некорректно!"), W("smtp сервер")},
        {"port out of range", "x", valid, false, W("Порт SMTP сервера введен некорректно!"), "mail.example.com:65536"},
        {"port not a number", "x", valid, false, W("Порт SMTP сервера введен некорректно!"), "mail.example.com:smtp"},
        // What the lookup would cut short or the wire would carry as a line end.
        {"NUL in server", "x", valid, false, W("Имя SMTP сервера введено некорректно!"),
         std::string("smtp\0x.example.com", 18)},
        {"line end in server", "x", valid, false, W("Имя SMTP сервера введено некорректно!"), "smtp\r\nx.example.com"},
        {"tab before port", "x", valid, false, W("Имя SMTP сервера введено некорректно!"), "mail.example.com\t:25"},
        {"DEL in server", "x", valid, false, W("Имя SMTP сервера введено некорректно!"), "mail\x7f.example.com"},
        {"unclosed bracket", "x", valid, false, W("Имя SMTP сервера введено некорректно!"), "[::1:25"},
        {"colons but no address", "x", valid, false, W("Имя SMTP сервера введено некорректно!"), "mail:example:25"},
        {"bracketed port out of range", "x", valid, false, W("Порт SMTP сервера введен некорректно!"), "[::1]:0"},
        // Accepted: the next step asks about the update.
        {"IPv6 with port", "x", valid, false, W("Обновление Консультант + не запущено. Отправить USR сейчас?"),
         "[2001:db8::25]:587"},
        {"bare IPv6", "x", valid, false, W("Обновление Консультант + не запущено. Отправить USR сейчас?"),
         "2001:db8::25"},
        {"no sender", "x", valid, false, W("Не указан адрес отправителя"), "mail.example.com", ""},
        {"design text as sender", "x", valid, false, W("Адрес отправителя введен некорректно!"), "mail.example.com",
         W("адрес отправителя")},
        {"two senders", "x", valid, false, W("Адрес отправителя введен некорректно!"), "mail.example.com",
         "a@bbb.zz, b@bbb.zz"},
    };
    for (const Case& c : cases) {
        JobBench job;
        job.consRunning = c.consRunning;
        TForm1& form = job.Create();
        form.Edit2.SetText(c.client);
        form.Edit4.SetText(c.recipient);
        form.Edit5.SetText(c.server);
        form.Edit3.SetText(c.sender);
        job.dialogs.Answer = false;
        form.Dispatch(&TForm1::Button1Click);
        std::vector<std::string> shown = job.dialogs.Messages;
        shown.insert(shown.end(), job.dialogs.Questions.begin(), job.dialogs.Questions.end());
        EXPECT_THAT(shown, ElementsAre(c.message)) << c.name;
        EXPECT_TRUE(form.Visible()) << c.name;
        EXPECT_EQ(form.Timer1.Interval(), 0) << c.name;
        EXPECT_EQ(job.app.Minimized, 0) << c.name;
    }
}

// The recipient is built as 2 + 45 + 3 = 50 characters, so the cut falls right after ".zz" and the
// comma and blanks that would be refused start at 51.
TEST(SendRequest, AcceptedRequestHidesTheWindowAndStartsTheWatch) {
    JobBench job;
    TForm1& form = job.Create();
    form.Edit2.SetText("_21.06.2010");  // only the suffix: still a name
    // 60 characters, judged on the first 50 only.
    form.Edit4.SetText("a@" + std::string(45, 'b') + ".zz" + ", bad text");
    form.Edit3.SetText("kplus@example.com");
    form.Edit5.SetText("192.0.2.25");
    std::vector<bool> visibleWhileShown;
    job.dialogs.WhileMessageShown = [&](const std::string&) { visibleWhileShown.push_back(form.Visible()); };
    form.Dispatch(&TForm1::Button1Click);

    EXPECT_THAT(job.dialogs.Messages, ElementsAre(W("OK, после обновления я отправлю Вам USR")));
    EXPECT_THAT(visibleWhileShown, ElementsAre(true));  // hidden only once the user pressed OK
    EXPECT_EQ(job.lastProcessQuery, "cons.exe");
    EXPECT_FALSE(form.Visible());
    EXPECT_EQ(job.app.Minimized, 1);
    EXPECT_GE(job.app.TrayRefreshes, 1);
    EXPECT_TRUE(form.Timer1.Enabled());
    EXPECT_EQ(form.Timer1.Interval(), 30000);
    // The click itself has already asked for the process list, so that entry is dropped before the
    // timer's own checks are counted.
    job.processChecks.clear();
    job.time.Advance(30 * kSecond - 1);
    EXPECT_THAT(job.processChecks, IsEmpty());
    job.time.Advance(1);
    EXPECT_EQ(job.processChecks.size(), 1u);
}

// No update running: the question; "Нет" leaves all as it was, "Да" sends at once by the same
// road as after an update (report, attempt, retry, log).
TEST(SendRequest, WithoutARunningUpdateItOffersToSendAtOnce) {
    JobBench job;
    job.consRunning = false;
    TForm1& form = job.Create();
    form.Memo1.TypeText(W("Пополнение прошло. Всё хорошо."));
    job.dialogs.Answer = false;
    job.Request();
    EXPECT_THAT(job.dialogs.Questions, ElementsAre(W("Обновление Консультант + не запущено. Отправить USR сейчас?")));
    EXPECT_THAT(job.dialogs.Messages, IsEmpty());
    EXPECT_TRUE(form.Visible());
    EXPECT_FALSE(form.JobPending());
    EXPECT_TRUE(job.sent.empty());

    job.dialogs.Answer = true;
    job.pingResult = -1;
    form.Dispatch(&TForm1::Button1Click);
    EXPECT_EQ(job.dialogs.Questions.size(), 2u);
    EXPECT_FALSE(form.Visible());
    EXPECT_EQ(job.app.Minimized, 1);
    EXPECT_THAT(job.pings, ElementsAre(0));  // at once
    EXPECT_TRUE(job.processChecks.size() == 2u);  // only the two requests looked for cons.exe
    EXPECT_THAT(job.Log(), ::testing::StartsWith(W("Отправка USR потерпела неудачу: 21.06.2010 10:00:00")));
    EXPECT_EQ(form.JobStatus().Phase, TJobPhase::Retrying);

    job.pingResult = 3;
    job.time.Advance(15 * apptest::kMinute);
    ASSERT_EQ(job.sent.size(), 1u);
    EXPECT_EQ(job.sent[0].Lines[0], W("Пополнение прошло. Всё хорошо."));
    EXPECT_TRUE(form.Closed());
}

TEST(SendRequest, ProcessListThatCannotBeObtainedCountsAsNotRunning) {
    JobBench job;
    TForm1Services services = job.Services();
    services.IsProcessRunning = [](const std::string&, bool) -> bool { throw std::runtime_error("no /proc"); };
    TForm1 form(job.app, job.dialogs, job.time, services);
    form.Edit2.SetText("x");
    form.Edit4.SetText("aa@bbb.zz");
    form.Edit3.SetText("kplus@example.com");
    form.Edit5.SetText("mail.example.com");
    job.dialogs.Answer = false;
    form.Dispatch(&TForm1::Button1Click);
    EXPECT_THAT(job.dialogs.Questions, ElementsAre(W("Обновление Консультант + не запущено. Отправить USR сейчас?")));
    EXPECT_THAT(job.dialogs.Errors, IsEmpty());
}

}  // namespace
