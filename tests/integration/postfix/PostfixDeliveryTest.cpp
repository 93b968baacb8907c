// The mail job against the server small offices run: Debian's Postfix with Dovecot's SASL behind
// it, over STARTTLS and over TLS from the first byte. What arrives in the Maildir is read back by
// Python's email package, and Postfix's log of the delivery is read for complaints.
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "base/CodePage1251.h"
#include "base/DateTime.h"
#include "delivery/MailJob.h"
#include "platform/Locale.h"
#include "support/MailCheck.h"
#include "support/PostfixServers.h"
#include "support/ScratchDir.h"

namespace {


std::string RandomBytes(std::size_t size) {
    std::mt19937 random(20270101);
    std::string bytes(size, '\0');
    for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
    return bytes;
}

struct ServerCase {
    const char* Name;
    const char* Listener;   // of the fixture
    const char* Security;   // the [SMTP] setting
    const char* Login;      // a user of the fixture's Dovecot (tools/postfix_fixture.py)
    const char* Password;   // UTF-8
    const char* Mechanism;  // the login as Postfix logs it: PLAIN wherever offered
};

const char* const Engineer = "engineer";
const char* const EngineersPassword = "pa55-w0rd";

void PrintTo(const ServerCase& c, std::ostream* os) { *os << c.Name; }

class PostfixDelivery : public testing::TestWithParam<ServerCase> {
protected:
    void SetUp() override {
        if (!servers_.SkipReason().empty()) GTEST_SKIP() << servers_.SkipReason();
    }

    delivery::UsrMail Job(const ServerCase& c) const {
        delivery::UsrMail mail;
        mail.Lines.Add(base::W("Пополнение прошло успешно"));
        mail.Lines.Add(base::W(".строка с точки"));
        mail.DateText = "01.01.2027";
        mail.ClientName = base::W("ООО Ромашка");
        mail.Sender = "kplus@example.org";
        mail.Recipient = recipient_;
        mail.Server = "127.0.0.1:" + std::to_string(servers_.Port(c.Listener));
        mail.Subject = base::W("USR ООО Ромашка_01.01.2027");
        mail.AttachPath = usr_;
        mail.Attach = true;
        mail.Login = c.Login;
        mail.Password = base::W(c.Password);
        mail.UseLogin = true;
        mail.Security = c.Security;
        return mail;
    }

    delivery::MailJobSeams Seams() const {
        delivery::MailJobSeams seams;
        seams.Locale = platform::LocaleFromName("ru_RU.UTF-8");
        seams.TlsAnchors.Pem = servers_.AuthorityPem();
        seams.ReadTimeoutMs = 20000;
        return seams;
    }

    const support::PostfixServers servers_;
    const std::string recipient_ = support::UniqueRecipient(GetParam().Name);
    support::ScratchDir dir_;
    const std::string usr_ = dir_.Write("CONS0001.USR", RandomBytes(200 * 1024));
};

TEST_P(PostfixDelivery, DeliversAndPostfixLogsNoComplaint) {
    const ServerCase& c = GetParam();
    delivery::SendUsrMail(Job(c), Seams());

    const std::string message = servers_.WaitForMessage(recipient_, 20000);
    const auto check = support::CheckMail(
        message, {"--text", dir_.Write("text.txt", "Пополнение прошло успешно\n.строка с точки\n"), "--attachment",
                  "CONS0001.USR=" + usr_, "--header", "Subject=" + dir_.Write("subject.txt", "USR ООО Ромашка_01.01.2027"),
                  "--header", "From=" + dir_.Write("from.txt", "ООО Ромашка <kplus@example.org>")});
    EXPECT_TRUE(check.Ok) << check.Output;

    std::string log;
    for (const std::string& line : servers_.DeliveryLog(recipient_, 20000)) log += line + "\n";
    EXPECT_NE(log.find("TLS connection established"), std::string::npos) << log;
    EXPECT_NE(log.find("sasl_method=" + std::string(c.Mechanism) + ", sasl_username=" + c.Login), std::string::npos)
        << log;
    EXPECT_EQ(log.find("warning:"), std::string::npos) << log;
    EXPECT_EQ(log.find("lost connection"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Listeners, PostfixDelivery,
                         testing::Values(ServerCase{"PlainLoginOverStarttls", "plainlogin-starttls", "auto", Engineer,
                                                    EngineersPassword, "PLAIN"},
                                         ServerCase{"PlainLoginOverTls", "plainlogin-tls", "tls", Engineer,
                                                    EngineersPassword, "PLAIN"},
                                         ServerCase{"LoginOnlyOverTls", "loginonly-tls", "tls", Engineer,
                                                    EngineersPassword, "LOGIN"}),
                         [](const testing::TestParamInfo<ServerCase>& info) { return std::string(info.param.Name); });

}  // namespace
