/*
 * Checks how the window's settings reach Delvorin.INI and come back, comparing file bytes, field
 * texts and the mails handed to the bench. Each test builds its own JobBench, which supplies a
 * scratch folder, virtual time and recorded dialogs. Tests that get their window from Make call
 * LoadSettings themselves, while Create gives one that has already read the file. Handlers are run
 * through Dispatch, so a send or a close happens at a chosen moment.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "JobBench.h"

namespace {

using apptest::FillFields;
using apptest::JobBench;
using base::W;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

TEST(Settings, SavedFileHasTheKeyOrderAndNoClearPassword) {
    JobBench job;
    TForm1& form = job.Make();
    FillFields(form);
    form.SaveSettings();
    // The whole file is compared, so section order, key order, CRLF line ends and the "protected:"
    // prefix on the password are all part of the format. W gives the client name in the
    // single-byte encoding the fields hold, not in the UTF-8 of this source.
    EXPECT_EQ(support::ReadFileBytes(job.folder.File("Delvorin.INI")),
              "[SMTP]\r\nEmailSMTP=sender@example.org\r\nPassSMTP=protected:s3cret\r\nLoginSMTP=user\r\n"
              "SMTPserver=127.0.0.1\r\n[Name]\r\nName_klient=" + W("Иванов_21.06.2010") +
                  "\r\n[Options]\r\nEmail=engineer@example.org\r\n");
}

// A file of an older version has no TLS settings: they read as their defaults, the mail job gets
// them, and a save writes none of them.
TEST(Settings, TlsSettingsReadWithDefaultsAndAreWrittenOnlyWhenChanged) {
    const std::string old = "[SMTP]\r\nEmailSMTP=sender@example.org\r\nPassSMTP=pw\r\nLoginSMTP=user\r\n"
                            "SMTPserver=mail.example.org\r\n[Name]\r\nName_klient=x\r\n[Options]\r\nEmail=e@example.org\r\n";
    JobBench job;
    job.folder.Write("Delvorin.INI", old);
    job.folder.Write("receive/LAST_REC.TXT", "Bank A =0001\r\n");
    TForm1& form = job.Create();
    EXPECT_EQ(form.Security, "auto");
    EXPECT_EQ(form.CertificateSHA256, "");
    // Running the timer's handler directly makes the send attempt at once, without waiting for an
    // interval to pass.
    form.Dispatch(&TForm1::Timer2Timer);
    ASSERT_EQ(job.sent.size(), 1u);
    EXPECT_EQ(job.sent[0].Security, "auto");
    EXPECT_EQ(job.sent[0].CertificateSHA256, "");
    form.SaveSettings();
    const std::string saved = support::ReadFileBytes(job.folder.File("Delvorin.INI"));
    EXPECT_THAT(saved, Not(HasSubstr("Security")));
    EXPECT_THAT(saved, Not(HasSubstr("CertificateSHA256")));

    // 64 characters is the length of a SHA-256 in hex: 32 bytes at two digits each.
    const std::string fingerprint(64, 'c');
    // The lower-case section and the changed case of both keys show that lookup ignores case.
    job.folder.Write("Delvorin.INI", "[smtp]\r\nsecurity=starttls\r\nCERTIFICATESHA256=" + fingerprint + "\r\n");
    TForm1& again = job.Create();
    EXPECT_EQ(again.Security, "starttls");
    EXPECT_EQ(again.CertificateSHA256, fingerprint);
    again.Dispatch(&TForm1::Timer2Timer);
    // The bench collects mails across both windows, so the second window's mail is at index 1.
    ASSERT_EQ(job.sent.size(), 2u);
    EXPECT_EQ(job.sent[1].Security, "starttls");
    EXPECT_EQ(job.sent[1].CertificateSHA256, fingerprint);
    again.SaveSettings();
    // The save leaves the keys in the case the file already had and does not add a second pair in
    // the program's own spelling.
    EXPECT_THAT(support::ReadFileBytes(job.folder.File("Delvorin.INI")),
                HasSubstr("security=starttls\r\nCERTIFICATESHA256=" + fingerprint + "\r\n"));
}

TEST(Settings, RoundTripGivesBackTheSixFields) {
    JobBench job;
    FillFields(job.Make());
    job.form->SaveSettings();
    // This window is not given to FillFields, so the values checked below have to come through
    // LoadSettings.
    TForm1& again = job.Make();
    again.LoadSettings();
    EXPECT_EQ(again.Edit2.Text(), W("Иванов_21.06.2010"));
    EXPECT_EQ(again.Edit3.Text(), "sender@example.org");
    EXPECT_EQ(again.Edit4.Text(), "engineer@example.org");
    EXPECT_EQ(again.Edit5.Text(), "127.0.0.1");
    EXPECT_EQ(again.Edit8.Text(), "user");
    EXPECT_EQ(again.Edit9.Text(), "s3cret");
}

TEST(Settings, PlainPasswordIsReadAndProtectedAtTheNextSave) {
    JobBench job;
    job.folder.Write("Delvorin.INI", "[smtp]\r\npassSMTP=plain pw\r\n[options]\r\nEMAIL=x@example.org\r\n");
    TForm1& form = job.Make();
    form.LoadSettings();
    // A value without the "protected:" prefix is taken as the password itself.
    EXPECT_EQ(form.Edit9.Text(), "plain pw");
    EXPECT_EQ(form.Edit4.Text(), "x@example.org");
    form.SaveSettings();
    const std::string file = support::ReadFileBytes(job.folder.File("Delvorin.INI"));
    EXPECT_THAT(file, HasSubstr("passSMTP=protected:plain pw\r\n"));
    // The equals sign matters: the bench's protected form still contains "plain pw", so a search
    // for the bare password would match even a correct save.
    EXPECT_THAT(file, Not(HasSubstr("=plain pw")));
}

// A file left by another editor whose last line ends in CR alone: the save must not glue its
// first new section to that line, or the sender address is lost at the next start.
TEST(Settings, ASaveAfterALastLineEndingInABareCrKeepsTheSender) {
    JobBench job;
    // [Options] is already there, so the save has to add [SMTP] and [Name] to a file whose last
    // byte is CR.
    job.folder.Write("Delvorin.INI", "[Options]\r\nEmail=engineer@example.org\r");
    FillFields(job.Make());
    job.form->SaveSettings();
    TForm1& again = job.Make();
    again.LoadSettings();
    EXPECT_EQ(again.Edit3.Text(), "sender@example.org");
    EXPECT_EQ(again.Edit4.Text(), "engineer@example.org");
    EXPECT_EQ(again.Edit5.Text(), "127.0.0.1");
    EXPECT_EQ(again.Edit2.Text(), W("Иванов_21.06.2010"));
}

TEST(Settings, MissingKeysKeepTheFieldsAndEmptyValuesEmptyThem) {
    JobBench job;
    // SMTPserver is present but empty, and the other keys are absent, which gives both cases in
    // one file.
    job.folder.Write("Delvorin.INI", "[SMTP]\r\nSMTPserver=\r\n");
    TForm1& form = job.Make();
    form.LoadSettings();
    EXPECT_EQ(form.Edit5.Text(), "");
    EXPECT_EQ(form.Edit8.Text(), "");
    // EmailSMTP has no line in the file, so the second load must leave this text alone.
    form.Edit3.SetText("kept@example.org");
    form.LoadSettings();
    EXPECT_EQ(form.Edit3.Text(), "kept@example.org");
}

// An older version saved the fields' hints as their values; they read as empty, so no made-up login
// goes to the server and an untouched client name is asked for.
TEST(Settings, HintsThatAnOlderVersionSavedReadAsEmpty) {
    JobBench job;
    job.folder.Write("Delvorin.INI", W("[SMTP]\r\nEmailSMTP=адрес отправителя\r\nPassSMTP=пароль\r\n"
                                       "LoginSMTP=логин\r\nSMTPserver=smtp сервер\r\n[Name]\r\n"
                                       "Name_klient=Название клиента_19.06.2010\r\n[Options]\r\n"
                                       "Email=адрес получателя\r\n"));
    TForm1& form = job.Create();
    // The client name's hint carries a date suffix in the file and must still be recognised. The
    // placeholder is printed to tell which field failed.
    for (const TEdit* field : {&form.Edit2, &form.Edit3, &form.Edit4, &form.Edit5, &form.Edit8, &form.Edit9})
        EXPECT_EQ(field->Text(), "") << field->Placeholder;
    form.Edit3.SetText("kplus@example.com");
    form.Edit4.SetText("engineer@example.com");
    form.Edit5.SetText("mail.example.com");
    // The three addresses are now filled in, so the client name is the only thing left to complain
    // about and exactly one message is expected.
    form.Dispatch(&TForm1::Button1Click);
    EXPECT_THAT(job.dialogs.Messages, ElementsAre(W("Незаполнено поле \" Название организации клиента\"")));

    // Named, the job goes without a login.
    form.Edit2.SetText(W("Иванов"));
    form.Dispatch(&TForm1::Timer2Timer);
    ASSERT_EQ(job.sent.size(), 1u);
    // Login and password were saved as hints and read as empty, so the mail is built without
    // authentication.
    EXPECT_FALSE(job.sent[0].UseLogin);
    EXPECT_EQ(job.sent[0].Login, "");
    EXPECT_EQ(job.sent[0].Password, "");
    EXPECT_EQ(job.sent[0].Subject, W("USR Иванов"));
}

TEST(Settings, FileBesideTheExecutableWithTheIniExtension) {
    struct Case {
        const char* exe;
        const char* ini;
    };
    // An extension is replaced and a missing one is added. In the third case the only dot belongs
    // to the folder: cutting at the last dot of the whole path would give "/opt/k.INI".
    const Case cases[] = {{"/opt/cons/Delvorin", "/opt/cons/Delvorin.INI"},
                          {"/opt/cons/Delvorin.exe", "/opt/cons/Delvorin.INI"},
                          {"/opt/k.plus/Delvorin", "/opt/k.plus/Delvorin.INI"}};
    for (const Case& c : cases) {
        JobBench job;
        job.app.Exe = c.exe;
        EXPECT_EQ(job.Make().SettingsPath(), c.ini);
    }
}

TEST(Settings, InstalledProgramKeepsSettingsLogAndDeferredJobInItsKPlusFolder) {
    // The packaged program in /usr/bin, started on a K+ folder of the user's.
    JobBench job(apptest::At(16, 30));
    job.app.Exe = "/usr/bin/Delvorin";
    job.app.Folder = job.folder.Path();
    job.app.Arguments = {job.folder.Path()};
    job.pingResult = -1;
    TForm1& form = job.Create();
    // The executable is in /usr/bin, yet the path follows the folder given to the program.
    EXPECT_EQ(form.SettingsPath(), job.folder.File("Delvorin.INI"));
    job.Request();
    job.consRunning = false;
    job.time.Advance(6 * apptest::kMinute);  // the attempt after the update: the server away, past the cut-off
    ASSERT_TRUE(form.Closed());
    // The autostart command carries the folder as its argument, because the executable's own
    // location would not lead the next logon back to these settings.
    EXPECT_EQ(job.autostart["Delvorin"], "/usr/bin/Delvorin " + job.folder.Path());
    EXPECT_NE(job.Log().find(W("Отправка USR потерпела неудачу: ")), std::string::npos);
    form.Dispatch(&TForm1::FormDestroy);
    EXPECT_TRUE(std::filesystem::exists(job.folder.File("Delvorin.INI")));
    EXPECT_THAT(job.dialogs.Errors, ::testing::IsEmpty());
}

TEST(Settings, ClosingWithRememberClearedWritesNothing) {
    JobBench job;
    TForm1& form = job.Create();
    form.CheckBox1.SetChecked(false);
    // Closing is what normally saves, so the handler has to run for the missing file to mean
    // anything.
    form.Dispatch(&TForm1::FormDestroy);
    EXPECT_FALSE(std::filesystem::exists(job.folder.File("Delvorin.INI")));
    // The cleared box is not remembered either: the next window starts with it ticked.
    EXPECT_TRUE(job.Create().CheckBox1.Checked());
}

TEST(Settings, AWriteThatFailsReachesTheErrorDisplayAtTheEnd) {
    JobBench job;
    // Root may write anywhere, so the folder of the settings file is a plain file instead.
    job.folder.Write("notafolder", "");
    // The settings path is derived from the executable, so it now runs through a plain file, and
    // opening it fails for any user.
    job.app.Exe = job.folder.File("notafolder/Delvorin");
    TForm1& form = job.Create();
    form.Dispatch(&TForm1::FormDestroy);
    // The failure does not escape from Dispatch; it arrives once as an error box that names the
    // full path.
    ASSERT_EQ(job.dialogs.Errors.size(), 1u);
    EXPECT_EQ(job.dialogs.Errors[0], "Unable to write to " + job.folder.File("notafolder/Delvorin.INI") + ".");
}

}  // namespace
