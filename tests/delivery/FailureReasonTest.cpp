#include "delivery/FailureReason.h"

#include <gtest/gtest.h>

#include <memory>

#include "base/CodePage1251.h"
#include "base/Exception.h"
#include "transport/IdException.h"

namespace {

using base::W;
using delivery::FailureReason;

struct ReasonCase {
    const char* what;
    std::shared_ptr<std::exception> error;
    std::string reason;  // UTF-8
};

TEST(FailureReason, SaysWhyInTheUsersWords) {
    const ReasonCase cases[] = {
        {"refused with a time limit", std::make_shared<EIdConnectException>(EIdSocketError::MessageOf(10061)),
         "сервер отказал в соединении: порт 25 закрыт"},
        {"refused without one", std::make_shared<EIdSocketError>(10061), "сервер отказал в соединении: порт 25 закрыт"},
        {"no such name", std::make_shared<EIdSocketError>(11001), "имя почтового сервера не найдено"},
        {"no route", std::make_shared<EIdConnectException>(EIdSocketError::MessageOf(10065)),
         "почтовый сервер недоступен по сети"},
        {"reset", std::make_shared<EIdSocketError>(10054), "сервер разорвал соединение"},
        {"closed", std::make_shared<EIdConnClosedGracefully>(), "сервер разорвал соединение"},
        {"connect time-out", std::make_shared<EIdConnectTimeout>(), "сервер не принял соединение за 4,5 секунды"},
        {"read time-out", std::make_shared<EIdReadTimeout>(), "сервер перестал отвечать"},
        {"final reply, text of two lines", std::make_shared<EIdProtocolReplyError>(550, "5.1.1 no such\r\nuser\r\n"),
         "сервер отказал, ответ 550 5.1.1 no such user"},
        {"transient reply", std::make_shared<EIdProtocolReplyError>(451, "4.7.1 try later\r\n"),
         "сервер временно отказал, ответ 451 4.7.1 try later"},
        {"reply without text", std::make_shared<EIdProtocolReplyError>(554, ""), "сервер отказал, ответ 554"},
        {"usage file", std::make_shared<base::EFOpenError>("Cannot open file \"/k/receive/CONS0001.USR\". Permission denied"),
         "не удалось открыть файл «/k/receive/CONS0001.USR»: Permission denied"},
        {"no usage file found", std::make_shared<base::EFOpenError>("Cannot open file \"\". No such file or directory"),
         "файл CONS*.USR не найден в папке receive"},
        {"anything else", std::make_shared<base::EConvertError>("'2010-06-21' is not a valid date"),
         "ошибка: '2010-06-21' is not a valid date"},
    };
    for (const ReasonCase& c : cases) {
        EXPECT_EQ(base::Cp1251ToUtf8(FailureReason(*c.error)), c.reason) << c.what;
    }
}

TEST(FailureReason, UnreachableServerIsNamedOnOneLine) {
    EXPECT_EQ(base::Cp1251ToUtf8(FailureReason(delivery::ServerUnreachable{"mail.example.org"})),
              "сервер «mail.example.org» не ответил на эхо-запрос, и порт 25 на нём закрыт (или такого имени нет)");
    const std::string reason = FailureReason(delivery::ServerUnreachable{"bad\r\nname"});
    EXPECT_EQ(reason.find_first_of("\r\n"), std::string::npos) << reason;
}

TEST(FailureReason, LogLineReadsAfterItsPrefix) {
    EXPECT_EQ(delivery::FailureReasonLine(W("сервер перестал отвечать")), W("Причина: сервер перестал отвечать"));
}

}  // namespace
