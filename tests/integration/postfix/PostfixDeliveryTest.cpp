// The mail job against the server small offices run: Debian's Postfix with Dovecot's SASL behind
// it, over STARTTLS and over TLS from the first byte. What arrives in the Maildir is read back by
// Python's email package, and Postfix's log of the delivery is read for complaints.
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "base/CodePage1251.h"
#include "delivery/MailJob.h"
#include "platform/Locale.h"
#include "smtp/IdSMTPException.h"
#include "support/MailCheck.h"
#include "support/PostfixServers.h"
#include "support/SeenAsRemote.h"
#include "support/ScratchDir.h"

namespace {

std::string RandomBytes(std::size_t size) {
    std::mt19937 random(20270101);
    std::string bytes(size, '\0');
    for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
    return bytes;
}

// The value of a header field of a message file, or empty.
std::string HeaderOf(const std::string& message, const std::string& name) {
    const std::string head = message.substr(0, message.find("\n\n"));
    const std::size_t at = head.find("\n" + name + ": ");
    if (at == std::string::npos) return "";
    const std::size_t from = at + name.size() + 3;
    return head.substr(from, head.find('\n', from) - from);
}

class PostfixTest : public testing::Test {
protected:
    void SetUp() override {
        if (!servers_.SkipReason().empty()) GTEST_SKIP() << servers_.SkipReason();
    }

    delivery::UsrMail Job(const std::string& listener, const std::string& recipient) const {
        delivery::UsrMail mail;
        mail.Lines.Add(base::W("Пополнение прошло успешно"));
        mail.Lines.Add(base::W(".строка с точки"));
        mail.DateText = "01.01.2027";
        mail.ClientName = base::W("ООО Ромашка");
        mail.Sender = "kplus@example.org";
        mail.Recipient = recipient;
        mail.Server = "127.0.0.1:" + std::to_string(servers_.Port(listener));
        mail.Subject = base::W("USR ООО Ромашка_01.01.2027");
        mail.AttachPath = usr_;
        mail.Attach = true;
        return mail;
    }

    static delivery::MailJobSeams Seams() {
        delivery::MailJobSeams seams;
        seams.Locale = platform::LocaleFromName("ru_RU.UTF-8");
        seams.ReadTimeoutMs = 20000;
        return seams;
    }

    // Checks what arrived for recipient and returns Postfix's log of its delivery.
    std::string ExpectDelivered(const std::string& recipient) {
        const std::string message = servers_.WaitForMessage(recipient, 20000);
        const auto check = support::CheckMail(
            message, {"--text", dir_.Write("text.txt", "Пополнение прошло успешно\n.строка с точки\n"), "--attachment",
                      "CONS0001.USR=" + usr_, "--header",
                      "Subject=" + dir_.Write("subject.txt", "USR ООО Ромашка_01.01.2027"), "--header",
                      "From=" + dir_.Write("from.txt", "ООО Ромашка <kplus@example.org>")});
        EXPECT_TRUE(check.Ok) << check.Output;

        std::string log;
        for (const std::string& line : servers_.DeliveryLog(recipient, 20000)) log += line + "\n";
        EXPECT_EQ(log.find("warning:"), std::string::npos) << log;
        EXPECT_EQ(log.find("lost connection"), std::string::npos) << log;
        EXPECT_NE(log.find("TLS connection established"), std::string::npos) << log;
        EXPECT_NE(log.find(" quit=1 "), std::string::npos) << "the session ends with QUIT\n" << log;
        // Postfix adds none here, so the one it logs is the message's own.
        const std::string id = HeaderOf(support::ReadFileBytes(message), "Message-ID");
        EXPECT_TRUE(id.size() > 2 && id.front() == '<' && id.back() == '>') << "Message-ID: " << id;
        EXPECT_NE(log.find("message-id=" + id + "\n"), std::string::npos) << log;
        return log;
    }

    const support::PostfixServers servers_;
    support::ScratchDir dir_;
    const std::string usr_ = dir_.Write("CONS0001.USR", RandomBytes(200 * 1024));
};

struct LoginCase {
    const char* Name;
    const char* Listener;   // of the fixture
    const char* Security;   // the [SMTP] setting
    const char* Login;      // a user of the fixture's Dovecot (tools/postfix_fixture.py)
    const char* Password;   // UTF-8
    const char* Mechanism;  // the login as Postfix logs it: PLAIN wherever offered
};

void PrintTo(const LoginCase& c, std::ostream* os) { *os << c.Name; }

class PostfixLogin : public PostfixTest, public testing::WithParamInterface<LoginCase> {};

TEST_P(PostfixLogin, DeliversAndPostfixLogsNoComplaint) {
    const LoginCase& c = GetParam();
    const std::string recipient = support::UniqueRecipient(c.Name);
    delivery::UsrMail mail = Job(c.Listener, recipient);
    mail.Login = c.Login;
    mail.Password = base::W(c.Password);
    mail.UseLogin = true;
    mail.Security = c.Security;
    delivery::MailJobSeams seams = Seams();
    seams.TlsAnchors.Pem = servers_.AuthorityPem();
    delivery::SendUsrMail(mail, seams);

    const std::string log = ExpectDelivered(recipient);
    EXPECT_NE(log.find("sasl_method=" + std::string(c.Mechanism) + ", sasl_username=" + c.Login), std::string::npos)
        << log;
}

// Debian's default Postfix as a client site's relay: STARTTLS with a certificate of its own and no
// login. A settings file from before TLS (no login, no Security, no fingerprint) delivers to it
// encrypted, and the receipt says the certificate was not proved.
TEST_F(PostfixTest, AnOldSettingsFileDeliversToTheDefaultRelay) {
    const std::string recipient = support::UniqueRecipient("relay");
    const delivery::MailReceipt receipt = delivery::SendUsrMail(Job("relay", recipient), Seams());
    ExpectDelivered(recipient);
    ASSERT_TRUE(receipt.UnverifiedCertificate.has_value());
    EXPECT_EQ(receipt.UnverifiedCertificate->Fault, platform::CertificateFault::Untrusted);
    EXPECT_EQ(receipt.Reply.substr(0, 4), "250 ");
}

const char* const Engineer = "engineer";
const char* const EngineersPassword = "pa55-w0rd";

// Behind someone who strips STARTTLS, Postfix offers AUTH in plain text. Under auto the password
// leaves the machine for no such server: the job is refused before AUTH and Postfix hears none.
// A server on this machine itself is exempt, as the password never crosses a network then.
TEST_F(PostfixTest, NoPasswordGoesToAStrippedSubmissionPortUnderAuto) {
    const auto send = [this](const std::string& recipient, TIdIOHandler* handler) {
        delivery::UsrMail mail = Job("plain-stripped", recipient);
        mail.Login = Engineer;
        mail.Password = EngineersPassword;
        mail.UseLogin = true;
        delivery::MailJobSeams seams = Seams();
        seams.IOHandler = handler;
        return delivery::SendUsrMail(mail, seams);
    };
    const std::string remote = support::UniqueRecipient("stripped-remote");
    testsupport::SeenAsRemote handler;
    const std::size_t before = servers_.LogLength();
    EXPECT_THROW(send(remote, &handler), EIdSMTPLoginUnencrypted);
    const std::vector<std::string> refused = servers_.SessionLog("plain-stripped", before, 20000);
    std::string log;
    for (const std::string& line : refused) log += line + "\n";
    EXPECT_NE(log.find(" ehlo=1 "), std::string::npos) << log;
    EXPECT_EQ(log.find("auth="), std::string::npos) << "no AUTH went\n" << log;
    EXPECT_EQ(log.find("mail="), std::string::npos) << log;

    const std::string local = support::UniqueRecipient("stripped-loopback");
    send(local, nullptr);
    servers_.WaitForMessage(local, 20000);
}

INSTANTIATE_TEST_SUITE_P(
    Listeners, PostfixLogin,
    testing::Values(
        // Dovecot's default offers PLAIN alone.
        LoginCase{"PlainOnlyOverStarttls", "plain-starttls", "auto", Engineer, EngineersPassword, "PLAIN"},
        LoginCase{"PlainOnlyOverTls", "plain-tls", "tls", Engineer, EngineersPassword, "PLAIN"},
        LoginCase{"PlainLoginOverStarttls", "plainlogin-starttls", "auto", Engineer, EngineersPassword, "PLAIN"},
        LoginCase{"PlainLoginOverTls", "plainlogin-tls", "tls", Engineer, EngineersPassword, "PLAIN"},
        LoginCase{"LoginOnlyOverTls", "loginonly-tls", "tls", Engineer, EngineersPassword, "LOGIN"},
        // Dovecot compares the password's UTF-8, whichever way it comes.
        LoginCase{"CyrillicPasswordInPlain", "plain-starttls", "auto", "inzhener", "Секрет-42", "PLAIN"},
        LoginCase{"CyrillicPasswordInLogin", "loginonly-tls", "tls", "inzhener", "Секрет-42", "LOGIN"}),
    [](const testing::TestParamInfo<LoginCase>& info) { return std::string(info.param.Name); });

}  // namespace
