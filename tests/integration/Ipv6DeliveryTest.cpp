// A server reached over IPv6: the field "[::1]:port", the reachability check and the mail job over
// ::1, against Debian's aiosmtpd listening there.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/CodePage1251.h"
#include "base/DateTime.h"
#include "delivery/AttemptRecordFake.h"
#include "delivery/DeliveryAttempt.h"
#include "delivery/MailJob.h"
#include "delivery/Reachability.h"
#include "platform/Files.h"
#include "platform/Clock.h"
#include "platform/Locale.h"
#include "support/LoopbackListeners.h"
#include "support/MailCheck.h"
#include "support/ScratchDir.h"
#include "support/SmtpTestServer.h"

namespace {

// A whole delivery attempt runs here over real sockets: a scratch folder serves as the program
// folder, and the callbacks in AttemptServices tie the attempt to the real reachability check and
// mail job. The server must be up before the record is filled, because the server field carries
// its port. What the check was asked and answered is kept in locals and compared after the run,
// along with the log and the received letter. The clock stands at 10:45:12 on 21 June 2010, so the
// machine's date plays no part.
class FixedClock final : public platform::Clock {
public:
    base::TDateTime Now() const override { return base::EncodeDate(2010, 6, 21) + base::EncodeTime(10, 45, 12, 0); }
    platform::TimeZoneInfo TimeZone() const override { return {}; }
};

TEST(Ipv6Delivery, AServerWrittenAsABracketedAddressWithAPortGetsTheMail) {
    if (!testsupport::HasIPv6Loopback()) GTEST_SKIP() << "this machine has no IPv6 loopback address ::1";
    const support::ScratchDir kplus;
    std::filesystem::create_directory(kplus.File("receive"));
    kplus.Write("receive/LAST_REC.TXT", "Bank A =0001\r\n");
    const std::string usr = kplus.Write("receive/CONS0001.USR", "usage over IPv6");
    support::SmtpTestServerOptions options;
    options.IPv6 = true;
    // Declared after kplus, so it is destroyed before the scratch folder it writes into.
    const support::SmtpTestServer server(kplus.File("in"), options);

    deliverytest::Record record;
    // The brackets keep the address's own colons apart from the one before the port; the check is
    // later expected to get a bare "::1".
    record.server = "[::1]:" + std::to_string(server.Port());
    record.login.clear();
    const FixedClock clock;
    delivery::AttemptServices services;
    services.ProgramFolder = kplus.Path();
    services.Clock = &clock;
    services.ShowMessage = [](const std::string& text) { ADD_FAILURE() << text; };
    std::string pinged;
    // Starts below zero, so a check that is never called fails the EXPECT_GE below.
    int reachable = -1;
    // The real check: an ICMPv6 echo where the system sends one, else the server's port.
    services.PingHost = [&](const std::string& host, std::uint16_t port) {
        pinged = host + " " + std::to_string(port);
        return reachable = delivery::PingHost(host, port);
    };
    // No port is set in the seams, so the letter can arrive only if the port from the record's
    // field reaches the mail job.
    services.SendUsrMail = [](const delivery::UsrMail& mail) {
        delivery::MailJobSeams seams;
        seams.Locale = platform::LocaleFromName("ru_RU.UTF-8");
        seams.ReadTimeoutMs = 10000;
        return delivery::SendUsrMail(mail, seams);
    };

    EXPECT_EQ(delivery::RunDeliveryAttempt(record, services), delivery::AttemptOutcome::Sent);
    EXPECT_EQ(pinged, "::1 " + std::to_string(server.Port()));
    EXPECT_GE(reachable, 0);
    // rfind with position 0 matches only at the start, so this tests the log's prefix; what
    // follows it is left open.
    EXPECT_EQ(base::Cp1251ToUtf8(support::ReadFileBytes(kplus.File("maillog.txt"))).rfind("Файлы USR успешно отправлены: ", 0), 0u);
    const auto received = server.Messages();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(support::SmtpTestServer::EnvelopeOf(received[0]),
              "mail-from sender@example.org\nrcpt-to engineer@example.org\nlogin \n");
    const support::MailCheckResult check = support::CheckMail(received[0], {"--attachment", "CONS0001.USR=" + usr});
    EXPECT_TRUE(check.Ok) << check.Output;
}

}  // namespace
