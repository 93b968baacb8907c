#include "delivery/DeliveryAttempt.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "AttemptRecordFake.h"
#include "base/CodePage1251.h"
#include "base/Exception.h"
#include "platform/SocketError.h"
#include "support/ScratchDir.h"
#include "transport/IdException.h"

namespace {

using base::W;
using delivery::AttemptOutcome;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class FixedClock final : public platform::Clock {
public:
    // 10:45:12 lies before the 16:00 cut-off, so a failure that may be repeated comes out as Retry
    // unless a test moves the clock.
    base::TDateTime now = base::EncodeDate(2010, 6, 21) + base::EncodeTime(10, 45, 12, 0);
    base::TDateTime Now() const override { return now; }
    platform::TimeZoneInfo TimeZone() const override { return {}; }
};

class Attempt : public testing::Test {
protected:
    Attempt() {
        std::filesystem::create_directory(dir.File("receive"));
        dir.Write("receive/LAST_REC.TXT", "Bank A =0001\r\n");
        dir.Write("receive/CONS0001.USR", "usage");
        services.ProgramFolder = dir.Path();
        services.Clock = &clock;
        services.ShowMessage = [this](const std::string& text) { messages.push_back(text); };
        services.PingHost = [this](const std::string& host, std::uint16_t port) {
            pinged = host;
            pingedPort = port;
            return ping;
        };
        services.SendUsrMail = [this](const delivery::UsrMail& mail) {
            sent = mail;
            if (failure) std::rethrow_exception(failure);
            return receipt;
        };
        services.IsTransientMailError = [](const std::exception& error) {
            const auto* reply = dynamic_cast<const EIdProtocolReplyError*>(&error);
        return reply != nullptr && reply->ReplyCode() == 421;
        };
    }

    std::string Log() const {
        return std::filesystem::exists(dir.File("maillog.txt")) ? support::ReadFileBytes(dir.File("maillog.txt")) : "";
    }

    support::ScratchDir dir;
    FixedClock clock;
    deliverytest::Record record;
    delivery::AttemptServices services;
    std::vector<std::string> messages;
    std::string pinged;
    std::uint16_t pingedPort = 0;
    int ping = 7;
    std::optional<delivery::UsrMail> sent;
    std::exception_ptr failure;
    delivery::MailReceipt receipt;
};

TEST_F(Attempt, ReachableServerGetsTheMailAndTheSuccessLine) {
    record.login = "user";
    EXPECT_EQ(delivery::RunDeliveryAttempt(record, services), AttemptOutcome::Sent);
    EXPECT_EQ(pinged, "mail.example.org");
    // The server field names no port here, and the check goes to 25.
    EXPECT_EQ(pingedPort, 25);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->Subject, W("USR Иванов_21.06.2010"));
    EXPECT_EQ(record.subject, W("USR Иванов_21.06.2010"));
    // The record shows a zip named after the client in the program folder, while the mail job gets
    // the path of the USR file that was found.
    EXPECT_EQ(record.attach, dir.File(W("Иванов_21.06.2010") + ".zip"));
    EXPECT_EQ(sent->AttachPath, dir.File("receive/CONS0001.USR"));
    EXPECT_THAT(sent->Lines.Items(), ElementsAre(W("Пополнение прошло успешно ")));
    EXPECT_EQ(sent->DateText, "21.06.2010");
    EXPECT_TRUE(sent->Attach);
    EXPECT_TRUE(sent->UseLogin);
    EXPECT_EQ(sent->Login, "user");
    // Compares the whole log, so a second line would fail the test too.
    EXPECT_EQ(Log(), W("Файлы USR успешно отправлены: 21.06.2010 10:45:12") + "\r\n");
    EXPECT_THAT(messages, IsEmpty());
}

// The check reaches the host alone at the port the mail goes to; the job gets the field and the
// settings as they are.
TEST_F(Attempt, ServerFieldWithAPortAndTheTlsSettingsReachTheCheckAndTheJob) {
    record.server = "192.0.2.10:465";
    record.security = "tls";
    record.certificate = std::string(64, 'a');
    EXPECT_EQ(delivery::RunDeliveryAttempt(record, services), AttemptOutcome::Sent);
    EXPECT_EQ(pinged, "192.0.2.10");
    EXPECT_EQ(pingedPort, 465);
    ASSERT_TRUE(sent);
    // The job keeps the field unsplit; only the check receives host and port apart.
    EXPECT_EQ(sent->Server, "192.0.2.10:465");
    EXPECT_EQ(sent->Security, "tls");
    EXPECT_EQ(sent->CertificateSHA256, std::string(64, 'a'));

    // Clears what the first run left, or the checks after the second run would see its host and
    // mail.
    sent.reset();
    pinged.clear();
    // 70000 is above 65535, the highest port, so the field is refused before the ping and before
    // the mailer.
    record.server = "mail.example.org:70000";
    EXPECT_THROW(delivery::RunDeliveryAttempt(record, services), base::EConvertError);
    EXPECT_EQ(pinged, "") << "no check of a server that cannot be named";
    EXPECT_FALSE(sent);
}

TEST_F(Attempt, ReachabilityDecidesBetweenMailFailureLineAndCutOff) {
    // The rows fix the cut-off: without an answer 16:00:00 is still Retry and 16:00:01 is
    // Deferred, while twenty past midnight is Retry again. A server that answers at 17:00 still
    // gets the mail, so the time matters only after a failure.
    struct Case {
        int ping;
        int hour, minute, second;
        AttemptOutcome outcome;
    };
    // An answer in under a millisecond is an answer.
    const Case cases[] = {{0, 10, 0, 0, AttemptOutcome::Sent},   {-1, 10, 0, 0, AttemptOutcome::Retry},
                          {-1, 16, 0, 0, AttemptOutcome::Retry}, {-1, 16, 0, 1, AttemptOutcome::Deferred},
                          {-1, 0, 20, 0, AttemptOutcome::Retry}, {1, 17, 0, 0, AttemptOutcome::Sent}};
    for (const Case& c : cases) {
        // Each row needs a log of its own, because the check below looks at how the file begins.
        std::filesystem::remove(dir.File("maillog.txt"));
        sent.reset();
        ping = c.ping;
        clock.now = base::EncodeDate(2010, 6, 21) + base::EncodeTime(c.hour, c.minute, c.second, 0);
        EXPECT_EQ(delivery::RunDeliveryAttempt(record, services), c.outcome) << c.ping << " " << c.hour;
        EXPECT_EQ(sent.has_value(), c.outcome == AttemptOutcome::Sent);
        const std::string line = c.outcome == AttemptOutcome::Sent ? W("Файлы USR успешно отправлены: ")
                                                                    : W("Отправка USR потерпела неудачу: ");
        // rfind from position 0 returns 0 only if the log starts with this line. Retry and
        // Deferred share the same failure text.
        EXPECT_EQ(Log().rfind(line, 0), 0u) << Log();
    }
}

// The move to the next logon is said in the log, with the moment of the attempt that led to it.
TEST_F(Attempt, ADeferralIsLoggedAfterTheFailure) {
    ping = -1;
    clock.now = base::EncodeDate(2010, 6, 21) + base::EncodeTime(16, 5, 0, 0);
    EXPECT_EQ(delivery::RunDeliveryAttempt(record, services), AttemptOutcome::Deferred);
    EXPECT_EQ(Log(), W("Отправка USR потерпела неудачу: 21.06.2010 16:05:00\r\n"
                       "Причина: сервер «mail.example.org» не ответил на эхо-запрос, и порт 25 на нём закрыт "
                       "(или такого имени нет)\r\n"
                       "Отправка USR отложена до следующего входа в систему, последняя попытка: 21.06.2010 "
                       "16:05:00\r\n"));
}

TEST_F(Attempt, LogMomentLeavesOutTheTimeAtMidnight) {
    ping = -1;
    // A date alone has a time part of zero, and the log then shows only "22.06.2010".
    clock.now = base::EncodeDate(2010, 6, 22);
    EXPECT_EQ(delivery::RunDeliveryAttempt(record, services), AttemptOutcome::Retry);
    EXPECT_EQ(Log(), W("Отправка USR потерпела неудачу: 22.06.2010\r\n"
                       "Причина: сервер «mail.example.org» не ответил на эхо-запрос, и порт 25 на нём закрыт "
                       "(или такого имени нет)\r\n"));
}

TEST_F(Attempt, UnreachableServerIsLoggedWithThePortTheMailGoesTo) {
    ping = -1;
    // The port after the colon has to appear in the reason in place of 25.
    record.server = "mail.example.org:587";
    EXPECT_EQ(delivery::RunDeliveryAttempt(record, services), AttemptOutcome::Retry);
    EXPECT_EQ(Log(), W("Отправка USR потерпела неудачу: 21.06.2010 10:45:12\r\n"
                       "Причина: сервер «mail.example.org» не ответил на эхо-запрос, и порт 587 на нём закрыт "
                       "(или такого имени нет)\r\n"));
}

TEST_F(Attempt, RefusedConnectionIsLoggedWithThePortTheMailGoesTo) {
    failure = std::make_exception_ptr(EIdSocketError(platform::SocketError(10061)));
    record.server = "mail.example.org:587";
    try {
        delivery::RunDeliveryAttempt(record, services);
    } catch (const EIdSocketError&) {
    }
    EXPECT_EQ(Log(), W("Отправка USR потерпела неудачу: 21.06.2010 10:45:12\r\n"
                       "Причина: сервер отказал в соединении: порт 587 закрыт\r\n"));
}

TEST_F(Attempt, TransientMailErrorIsLoggedWithItsReasonAndRetried) {
    failure = std::make_exception_ptr(EIdProtocolReplyError(421, "Service not available, try later"));
    EXPECT_EQ(delivery::RunDeliveryAttempt(record, services), AttemptOutcome::Retry);
    EXPECT_EQ(Log(), W("Отправка USR потерпела неудачу: 21.06.2010 10:45:12\r\n"
                       "Причина: сервер временно отказал, ответ 421 Service not available, try later\r\n"));

    // The same 421 after the cut-off is put off instead of retried, as with a server that does not
    // answer.
    clock.now = base::EncodeDate(2010, 6, 21) + base::EncodeTime(16, 30, 0, 0);
    EXPECT_EQ(delivery::RunDeliveryAttempt(record, services), AttemptOutcome::Deferred);
}

TEST_F(Attempt, FinalMailErrorIsLoggedWithItsReasonAndReachesTheCaller) {
    failure = std::make_exception_ptr(EIdProtocolReplyError(550, "Mailbox unavailable"));
    // 550 is not transient for the fixture, so the error is logged first and then passed on to the
    // caller.
    EXPECT_THROW(delivery::RunDeliveryAttempt(record, services), EIdProtocolReplyError);
    EXPECT_EQ(Log(), W("Отправка USR потерпела неудачу: 21.06.2010 10:45:12\r\n"
                       "Причина: сервер отказал, ответ 550 Mailbox unavailable\r\n"));

    // A log that cannot be written does not take the place of the mail's own error.
    std::filesystem::remove(dir.File("maillog.txt"));
    // A folder with the log's name makes opening the log for writing fail.
    std::filesystem::create_directory(dir.File("maillog.txt"));
    EXPECT_THROW(delivery::RunDeliveryAttempt(record, services), EIdProtocolReplyError);
}

// One box and one failure in the log, whose reason names the file; nothing goes to the network, so
// no file without a name is opened. The next attempt looks again.
TEST_F(Attempt, NoUsrFileIsToldOnceLoggedAndRetriedWithoutTheNetwork) {
    std::filesystem::remove(dir.File("receive/CONS0001.USR"));
    EXPECT_EQ(delivery::RunDeliveryAttempt(record, services), AttemptOutcome::Retry);
    EXPECT_THAT(messages, ElementsAre(W("CONS*.USR не найден ")));
    EXPECT_FALSE(sent);
    EXPECT_EQ(pinged, "");
    EXPECT_EQ(Log(), W("Отправка USR потерпела неудачу: 21.06.2010 10:45:12\r\n"
                       "Причина: файл CONS*.USR не найден в папке receive\r\n"));

    dir.Write("receive/CONS0001.USR", "usage");
    EXPECT_EQ(delivery::RunDeliveryAttempt(record, services), AttemptOutcome::Sent);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->AttachPath, dir.File("receive/CONS0001.USR"));
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(Attempt, MissingReportEndsTheAttemptBeforeAnythingElse) {
    // The report is opened first: without it there is no ping, the subject keeps its placeholder
    // and no log is written.
    std::filesystem::remove(dir.File("receive/LAST_REC.TXT"));
    EXPECT_THROW(delivery::RunDeliveryAttempt(record, services), base::EFOpenError);
    EXPECT_EQ(pinged, "");
    EXPECT_EQ(record.subject, W("тема"));
    EXPECT_EQ(Log(), "");
}

TEST(KPlusFolder, NamesAreFoundWithoutRegardToLetterCase) {
    support::ScratchDir dir;
    std::filesystem::create_directory(dir.File("RECEIVE"));
    dir.Write("RECEIVE/last_rec.txt", "");
    dir.Write("MailLog.TXT", "");
    // The paths carry the names as they stand on disk, for the folder as well as for the file.
    EXPECT_EQ(delivery::ReportFilePath(dir.Path()), dir.File("RECEIVE/last_rec.txt"));
    EXPECT_EQ(delivery::LogFilePath(dir.Path()), dir.File("MailLog.TXT"));

    support::ScratchDir empty;
    // What the program creates gets the name as written.
    EXPECT_EQ(delivery::LogFilePath(empty.Path()), empty.File("maillog.txt"));
    // The path comes back although neither the folder nor the file exists.
    EXPECT_EQ(delivery::ReportFilePath(empty.Path()), empty.File("receive/LAST_REC.TXT"));
}

TEST(KPlusFolder, UsrSearchTakesTheFirstNameOfAnyKindIgnoringCase) {
    struct Case {
        std::vector<std::string> files, folders;
        std::string found;
    };
    // A name has to begin with CONS and end in .usr, with nothing needed in between. In the third
    // row a folder wins: ignoring case cons0001 comes before CONS0009, though by byte value the
    // capitals would come first.
    const Case cases[] = {
        {{"cons0002.usr", "CONS0001.USR", "cons0003.Usr"}, {}, "CONS0001.USR"},
        {{"CONS.usr.bak", "mycons1.usr", "CONS1.txt"}, {}, ""},
        {{"CONS0009.USR"}, {"cons0001.usr"}, "cons0001.usr"},
        {{"CONS.usr"}, {}, "CONS.usr"},
        {{}, {}, ""},
    };
    for (const Case& c : cases) {
        support::ScratchDir dir;
        std::filesystem::create_directory(dir.File("receive"));
        for (const std::string& f : c.files) dir.Write("receive/" + f, "");
        for (const std::string& f : c.folders) std::filesystem::create_directory(dir.File("receive/" + f));
        // When nothing matches the result is an empty string and not the path of the receive
        // folder.
        EXPECT_EQ(delivery::FindUsrFile(dir.Path()), c.found.empty() ? "" : dir.File("receive/" + c.found))
            << c.found;
    }
}

}  // namespace
