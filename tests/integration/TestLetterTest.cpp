// The test letter against a real SMTP server (Debian's aiosmtpd on loopback), read back by Python's
// email package, and the words it comes back with when the server will not take it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "base/CodePage1251.h"
#include "delivery/FailureReason.h"
#include "delivery/TestLetter.h"
#include "platform/Locale.h"
#include "support/MailCheck.h"
#include "support/ScratchDir.h"
#include "support/SmtpTestServer.h"

namespace {

using base::W;

// Each letter is built from Settings by TestLetterMail and sent by SendTestLetter with the seams
// from On, which direct it to a server started by the test. The result is then checked from two
// sides: the reason or reply given to the user, and the messages the server has stored. Success
// and failure share this path and differ only in login, password and port. The last test sends
// nothing and compares the time limits alone. Text handed to the program goes through W, while the
// letter's expected text and headers stay in UTF-8.
delivery::UsrMail Settings(const std::string& login = {}, const std::string& password = {}) {
    delivery::UsrMail settings;
    settings.DateText = "21.06.2010";
    settings.ClientName = W("Иванов_21.06.2010");
    settings.Sender = "sender@example.org";
    settings.Recipient = "engineer@example.org";
    settings.Server = "127.0.0.1";
    settings.Login = login;
    settings.Password = password;
    return settings;
}

// The host in Settings carries no port, so the test server's port is passed here; the read timeout
// keeps its default.
delivery::MailJobSeams On(int port) {
    delivery::MailJobSeams seams;
    seams.Port = static_cast<std::uint16_t>(port);
    seams.Locale = platform::LocaleFromName("ru_RU.UTF-8");
    return seams;
}

TEST(TestLetter, ArrivesAsAPlainLetterNamingTheClient) {
    support::ScratchDir dir;
    support::SmtpTestServer server(dir.File("in"), {"engineer", "s3cret", true});
    const delivery::TestLetterResult result =
        delivery::SendTestLetter(delivery::TestLetterMail(Settings("engineer", "s3cret")), On(server.Port()));
    ASSERT_TRUE(result.Sent) << result.Reason;
    EXPECT_EQ(result.Reply, "250 OK message accepted");
    EXPECT_EQ(delivery::TestLetterOutcomeText(result),
              W("Тестовое письмо отправлено.\nОтвет сервера: 250 OK message accepted"));

    const auto received = server.Messages();
    // Stops the test when no letter came, since the checks below index received[0].
    ASSERT_EQ(received.size(), 1u);
    const std::string text =
        "Это тестовое письмо программы Delvorin у клиента Иванов_21.06.2010.\n"
        "Оно пришло, значит настройки почты в программе верны.\n"
        "\n"
        "Письмо отправлено кнопкой \"Проверить\"; файлов USR в нём нет.\n";
    // The expected body and headers are written to files and their paths handed to the checker,
    // which spares quoting line breaks and Cyrillic as arguments.
    const auto check = support::CheckMail(
        received[0], {"--text", dir.Write("text.txt", text), "--header",
                      "Subject=" + dir.Write("subject.txt", "Проверка почты Delvorin: Иванов_21.06.2010"),
                      "--header", "From=" + dir.Write("from.txt", "\"Иванов_21.06.2010\" <sender@example.org>")});
    EXPECT_TRUE(check.Ok) << check.Output;
    // Searches the raw bytes of the stored message, so the word must be absent from headers and
    // body alike.
    EXPECT_THAT(support::ReadFileBytes(received[0]), ::testing::Not(::testing::HasSubstr("attachment")));
    EXPECT_EQ(support::SmtpTestServer::EnvelopeOf(received[0]),
              "mail-from sender@example.org\nrcpt-to engineer@example.org\nlogin engineer\n");
}

TEST(TestLetter, AFailureComesBackAsItsReasonNotAsAnError) {
    support::ScratchDir dir;
    support::SmtpTestServer server(dir.File("in"), {"engineer", "s3cret", true});
    // A port that nothing listens on: the one the server had before it was given up.
    int closedPort = 0;
    {
        // The inner scope destroys this server before the cases run, which frees its port. The
        // main server is already listening by then and keeps its own port, so the third case
        // cannot reach it by mistake.
        support::SmtpTestServer gone(dir.File("gone"));
        closedPort = gone.Port();
    }
    // Each case breaks one thing: a wrong password must give 535, a missing login 530, and a
    // closed port the words for a refused connection.
    const struct {
        const char* name;
        delivery::UsrMail settings;
        int port;
        const char* reasonHas;
    } cases[] = {
        {"wrong password", Settings("engineer", "wrong"), server.Port(), "535"},
        {"no login where one is required", Settings(), server.Port(), "530"},
        {"nothing listens", Settings(), closedPort, "отказал в соединении"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const delivery::TestLetterResult result =
            delivery::SendTestLetter(delivery::TestLetterMail(c.settings), On(c.port));
        EXPECT_FALSE(result.Sent);
        // W leaves the digits of 535 and 530 as they are and matters only for the Russian text,
        // which must be in the same encoding as the reason.
        EXPECT_THAT(result.Reason, ::testing::HasSubstr(W(c.reasonHas)));
        EXPECT_EQ(delivery::TestLetterOutcomeText(result),
                  W("Тестовое письмо не отправлено.\n") + delivery::FailureReasonLine(result.Reason));
    }
    // Checked once after the loop: none of the attempts may have left a letter, even where the
    // server was reached.
    EXPECT_TRUE(server.Messages().empty());
}

// The user waits at the desk for the box: no wait of the test letter outlasts half a minute, while
// the job, which no one watches, keeps the limit SMTP allows.
TEST(TestLetter, EveryWaitIsBoundedForTheUserAndTheJobKeepsItsLimits) {
    const delivery::MailJobSeams letter = delivery::TestLetterSeams();
    EXPECT_EQ(letter.ReadTimeoutMs, 30000);
    EXPECT_LE(delivery::MailConnectTimeoutMs, 30000);
    // A default-constructed MailJobSeams stands for the job: 600000 ms is ten minutes, twenty
    // times the 30000 ms of the test letter.
    EXPECT_EQ(delivery::MailJobSeams{}.ReadTimeoutMs, delivery::MailReadTimeoutMs);
    EXPECT_EQ(delivery::MailReadTimeoutMs, 600000);
}

}  // namespace
