#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "JobBench.h"
#include "base/Exception.h"

namespace {

using apptest::JobBench;
using base::W;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(FormCreate, DatesTheJobAndTheClientName) {
    struct Case {
        const char* stored;
        const char* shown;
    };
    // Only a suffix of an earlier start ("_" and a date) is replaced; a name typed without one is kept.
    const Case cases[] = {
        {"Иванов_19.06.2010", "Иванов_21.06.2010"},
        // No name at all: the hint of an older version, only a suffix, or nothing.
        {"Название клиента", ""},
        {"Название клиента_19.06.2010", ""},
        {"ООО Ромашка", "ООО Ромашка_21.06.2010"},
        {"Петров", "Петров_21.06.2010"},
        {"_21.06.2010", ""},
        {"", ""},
        {"Склад_2010", "Склад_2010_21.06.2010"},
        {"Склад_32.13.2010", "Склад_32.13.2010_21.06.2010"},
        {"a_b_01.01.2009", "a_b_21.06.2010"},
    };
    for (const Case& c : cases) {
        JobBench job;
        TForm1& form = job.Make();
        form.Edit2.SetText(W(c.stored));
        form.Dispatch(&TForm1::FormCreate);
        EXPECT_EQ(form.Edit2.Text(), W(c.shown)) << c.stored;
        EXPECT_EQ(form.Edit1.Text(), "21.06.2010");
    }
}

TEST(FormCreate, DesignTextsOfAFirstStart) {
    JobBench job;
    TForm1& form = job.Create();
    // The fields' design texts are hints shown in them while they are empty, not their values.
    const struct {
        const TEdit& field;
        const char* hint;
    } fields[] = {{form.Edit2, "Название клиента"}, {form.Edit3, "адрес отправителя"},
                  {form.Edit4, "адрес получателя"}, {form.Edit5, "smtp сервер"},
                  {form.Edit8, "логин "},           {form.Edit9, "пароль"}};
    for (const auto& f : fields) {
        EXPECT_EQ(f.field.Text(), "") << f.hint;
        EXPECT_EQ(f.field.Placeholder, W(f.hint));
    }
    EXPECT_EQ(form.Memo1.Lines().Count(), 1);
    EXPECT_TRUE(form.CheckBox1.Checked());
    EXPECT_TRUE(form.Visible());
    EXPECT_EQ(form.Caption, W("K+ сопровождение "));
    EXPECT_EQ(form.Label1.Caption, W("Утилита для автоматической\n отправки \"USR\" "));
}

// The last byte decides. A full stop is 0x2E, so "/" (0x2F), digits and letters get one added,
// while "!", ")" and a blank lie below it and get none. Cyrillic letters are single bytes above
// 0x7F and must compare as unsigned to count as higher. An empty message stays empty.
TEST(ErrorDisplay, FullStopOnlyAfterABytePastTheFullStop) {
    struct Case {
        std::string message, shown;
    };
    const Case cases[] = {
        {"Connect timed out.", "Connect timed out."},
        {"Connection refused", "Connection refused."},
        {"Error 7", "Error 7."},
        {"a/", "a/."},
        {"Done!", "Done!"},
        {"(x)", "(x)"},
        {"ends in a blank ", "ends in a blank "},
        {W("Ошибка"), W("Ошибка.")},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ErrorDisplayText(c.message), c.shown) << c.message;
}

TEST(Dispatch, AnErrorLeavingAHandlerIsShownAndTheProgramGoesOn) {
    JobBench job;
    TForm1& form = job.Create();
    // The first message gains a full stop on its way to the dialog; the second already has one and
    // stays as it is.
    form.Dispatch([] { throw base::EConvertError("'x' is not a valid date"); });
    form.Dispatch([] { throw base::EInOutError("Connect timed out."); });
    EXPECT_THAT(job.dialogs.Errors, ElementsAre("'x' is not a valid date.", "Connect timed out."));
    EXPECT_FALSE(form.Closed());
}

TEST(Window, MinimizeButtonHidesIntoTheTrayWithoutAWatch) {
    JobBench job;
    TForm1& form = job.Create();
    std::vector<std::string> changes;
    form.OnChanged = [&](const std::string& name) { changes.push_back(name); };
    form.Dispatch(&TForm1::RzTrayIcon1MinimizeApp);
    EXPECT_FALSE(form.Visible());
    EXPECT_THAT(changes, ElementsAre("Visible"));
    EXPECT_GE(job.app.TrayRefreshes, 1);
    // An interval of zero keeps the timer from firing, so hiding the window by itself starts no
    // check of the process list, even after an hour.
    EXPECT_EQ(form.Timer1.Interval(), 0);
    job.time.Advance(apptest::kMinute * 60);
    EXPECT_THAT(job.processChecks, IsEmpty());
    form.Dispatch(&TForm1::RzTrayIcon1Click);
    EXPECT_TRUE(form.Visible());
    EXPECT_EQ(job.app.Restored, 1);
}

TEST(Window, ExitAndAbout) {
    JobBench job;
    TForm1& form = job.Create();
    form.Dispatch(&TForm1::Image2Click);
    EXPECT_EQ(job.app.AboutShown, 1);
    EXPECT_FALSE(form.Closed());
    // No job is pending here, so the exit needs no answer from the user.
    form.Dispatch(&TForm1::Button2Click);
    EXPECT_TRUE(form.Closed());
    EXPECT_EQ(job.app.Terminated, 1);
}

TEST(Window, FieldChangesReachTheView) {
    JobBench job;
    TForm1& form = job.Create();
    std::vector<std::string> changes;
    form.OnChanged = [&](const std::string& name) { changes.push_back(name); };
    form.Edit5.SetText("mail.example.com");
    form.Edit5.SetText("mail.example.com");  // no change, no event
    form.Memo1.TypeText("hello");
    form.CheckBox1.SetChecked(false);
    EXPECT_THAT(changes, ElementsAre("Edit5", "Memo1", "CheckBox1"));
    // Typed text marks the memo as modified, besides raising the change event.
    EXPECT_TRUE(form.Memo1.Modified());
}

TEST(Autostart, FailuresOfTheStoreAreSwallowed) {
    JobBench job;
    // The services are changed before the window is built, since it receives them in its
    // constructor.
    TForm1Services services = job.Services();
    services.AutostartHas = [](const std::string&) -> bool { throw base::EInOutError("no store"); };
    services.AutostartWrite = [](const std::string&, const std::string&, const std::vector<std::string>&) {
        throw base::EInOutError("read-only");
    };
    TForm1 form(job.app, job.dialogs, job.time, services);
    form.Dispatch(&TForm1::FormCreate);
    // Called outside Dispatch, so an exception leaving this method would fail the test instead of
    // turning into an error message.
    form.SetAutostartEntry("Delvorin", false);
    EXPECT_THAT(job.dialogs.Errors, IsEmpty());
    // A store that cannot be asked counts as having no entry, so the start is treated as an
    // ordinary one.
    EXPECT_FALSE(form.Timer3.Enabled());
}

}  // namespace
