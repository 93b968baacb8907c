// The whole job from a K+ folder whose path holds Cyrillic letters, under the locale ctest gives
// (LC_ALL): the locale decides the working code page, the date forms and the language of the
// system's reasons, as it does for the program.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <map>

#include "../posix/KPlusMachine.h"
#include "support/MailCheck.h"
#include "support/SmtpTestServer.h"

namespace {

using namespace e2e;
using ::testing::HasSubstr;

constexpr const char* kFolder = "Консультант Плюс";

struct LocaleFacts {
    const char* client;  // the client name with 21 June 2010 in the locale's short date form
    const char* from;    // the From header as the mail reader gives it (quoted for the full stops)
    const char* noSuchFile;
};

const std::map<std::string, LocaleFacts> kLocales = {
    {"ru_RU.UTF-8",
     {"ООО Ромашка_21.06.2010", "\"ООО Ромашка_21.06.2010\" <engineer.k@example.org>", "Нет такого файла или каталога"}},
    {"en_US.UTF-8",
     {"ООО Ромашка_6/21/2010", "ООО Ромашка_6/21/2010 <engineer.k@example.org>", "No such file or directory"}},
    {"C.UTF-8", {"ООО Ромашка_6/21/2010", "ООО Ромашка_6/21/2010 <engineer.k@example.org>", "No such file or directory"}},
};

class CyrillicFolder : public testing::Test {
protected:
    void SetUp() override {
        const char* name = std::getenv("LC_ALL");
        ASSERT_TRUE(name != nullptr && kLocales.count(name) == 1) << "run under one of the locales of the table";
        facts_ = kLocales.at(name);
        // As the desktop program does at its start (its toolkit sets the locale up).
        ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr) << name << " is not generated on this machine";
        machine_.locale = platform::SystemLocale();
    }
    // Text the program holds, as the user reads it.
    static std::string Shown(const std::string& text) { return base::Cp1251ToUtf8(text); }

    KPlusMachine machine_{kFolder};
    LocaleFacts facts_{};
};

TEST_F(CyrillicFolder, TheMailLogAndSettingsReadBackExactly) {
    EXPECT_EQ(platform::WorkingCodePage(), 1251);
    support::ScratchDir received;
    support::SmtpTestServer server(received.Path(), {"kplus", "pass word", true});
    ConsUpdate update(machine_.folder.Path());

    machine_.Start(At(21, 10, 0), server.Port());
    TForm1& form = *machine_.form;
    FillJob(form);
    form.Dispatch(&TForm1::Button1Click);
    ASSERT_THAT(machine_.dialogs.Messages, ::testing::ElementsAre(W("OK, после обновления я отправлю Вам USR")));
    update.End();
    machine_.RunUntilClosed(5 * kMinute, 200);
    ASSERT_TRUE(form.Closed()) << testing::PrintToString(machine_.dialogs.Errors);
    machine_.End();

    const std::string client = facts_.client;
    const std::vector<std::string> messages = server.Messages();
    ASSERT_EQ(messages.size(), 1u);
    support::ScratchDir expected;
    const support::MailCheckResult check = support::CheckMail(
        messages[0], {"--header", "Subject=" + expected.Write("subject", "USR " + client), "--header",
                      "From=" + expected.Write("from", facts_.from), "--attachment",
                      "CONS0001.USR=" + machine_.folder.File("receive/CONS0001.USR")});
    EXPECT_TRUE(check.Ok) << check.Output;

    // In the folder itself, in the code page.
    EXPECT_THAT(machine_.Log(), ::testing::StartsWith(W("Файлы USR успешно отправлены: ")));
    const std::string ini = support::ReadFileBytes(machine_.folder.File("Delvorin.INI"));
    EXPECT_THAT(ini, HasSubstr("Name_klient=" + W(client) + "\r\n"));
}

TEST_F(CyrillicFolder, AMissingReportIsShownWithItsPathAndTheSystemsReason) {
    std::filesystem::remove(machine_.folder.File("receive/LAST_REC.TXT"));
    machine_.Start(At(21, 10, 0), 0);
    machine_.form->Dispatch(&TForm1::Timer2Timer);
    ASSERT_EQ(machine_.dialogs.Errors.size(), 1u);
    EXPECT_EQ(Shown(machine_.dialogs.Errors[0]), "USR не отправлен.\nПричина: не удалось открыть файл «" +
                                                      machine_.folder.File("receive/LAST_REC.TXT") + "»: " +
                                                      facts_.noSuchFile);
    machine_.End();
}

}  // namespace
