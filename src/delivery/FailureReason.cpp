#include "delivery/FailureReason.h"

#include <optional>

#include "base/CodePage1251.h"
#include "base/Exception.h"
#include "base/TextUtil.h"
#include "transport/IdException.h"

namespace delivery {
namespace {

using base::W;

// Server text and error messages may hold line breaks; the log keeps one reason per line.
std::string OneLine(const std::string& text) {
    std::string line;
    for (const char c : text) line += (c == '\r' || c == '\n' || c == '\0' || c == '\t') ? ' ' : c;
    std::string squeezed;
    for (const char c : base::Trim(line)) {
        if (c == ' ' && !squeezed.empty() && squeezed.back() == ' ') continue;
        squeezed += c;
    }
    return squeezed;
}

// A connect made within a time limit carries its socket error only in the message.
std::optional<int> SocketErrorCode(const std::exception& error) {
    if (const auto* socket = dynamic_cast<const EIdSocketError*>(&error)) return socket->ErrorCode();
    const std::string message = error.what();
    const std::string head = "Socket Error # ";
    if (message.rfind(head, 0) != 0) return std::nullopt;
    int code = 0;
    std::size_t i = head.size();
    for (; i < message.size() && message[i] >= '0' && message[i] <= '9' && code < 100000; ++i)
        code = code * 10 + (message[i] - '0');
    if (i == head.size()) return std::nullopt;
    return code;
}

std::optional<std::string> SocketReason(int code) {
    switch (code) {
        case 10061: return W("сервер отказал в соединении: порт 25 закрыт");
        case 10060: return W("сервер не принял соединение вовремя");
        case 11001:
        case 11002:
        case 11004: return W("имя почтового сервера не найдено");
        case 10050:
        case 10051:
        case 10064:
        case 10065: return W("почтовый сервер недоступен по сети");
        case 10052:
        case 10053:
        case 10054:
        case 10057:
        case 10058: return W("сервер разорвал соединение");
        default: return std::nullopt;
    }
}

// "Cannot open file "<path>". <reason>": the path and the system's reason.
std::string FileReason(const std::string& message) {
    const std::string head = "Cannot open file \"";
    const std::size_t end = message.rfind("\". ");
    if (message.rfind(head, 0) != 0 || end == std::string::npos || end < head.size())
        return W("не удалось открыть файл: ") + OneLine(message);
    const std::string path = message.substr(head.size(), end - head.size());
    // The attempt asks for an empty path when receive/ holds no USR file.
    if (path.empty()) return W("файл CONS*.USR не найден в папке receive");
    return W("не удалось открыть файл «") + path + W("»: ") + OneLine(message.substr(end + 3));
}

std::string ReplyReason(const EIdProtocolReplyError& reply) {
    const int code = reply.ReplyCode();
    const std::string text = OneLine(reply.Message());
    const std::string said = base::IntToStr(code) + (text.empty() ? "" : " " + text);
    if (code >= 400 && code <= 499) return W("сервер временно отказал, ответ ") + said;
    return W("сервер отказал, ответ ") + said;
}

}  // namespace

std::string FailureReason(const ServerUnreachable& failure) {
    return W("сервер «") + OneLine(failure.Server) +
           W("» не ответил на эхо-запрос, и порт 25 на нём закрыт (или такого имени нет)");
}

std::string FailureReason(const std::exception& error) {
    if (const auto* reply = dynamic_cast<const EIdProtocolReplyError*>(&error)) return ReplyReason(*reply);
    if (dynamic_cast<const base::EFOpenError*>(&error) != nullptr) return FileReason(error.what());
    if (const std::optional<int> code = SocketErrorCode(error)) {
        if (const std::optional<std::string> reason = SocketReason(*code)) return *reason;
    }
    if (dynamic_cast<const EIdConnectTimeout*>(&error) != nullptr)
        return W("сервер не принял соединение за 4,5 секунды");
    if (dynamic_cast<const EIdReadTimeout*>(&error) != nullptr) return W("сервер перестал отвечать");
    if (dynamic_cast<const EIdConnClosedGracefully*>(&error) != nullptr ||
        dynamic_cast<const EIdClosedSocket*>(&error) != nullptr ||
        dynamic_cast<const EIdNotConnected*>(&error) != nullptr)
        return W("сервер разорвал соединение");
    return W("ошибка: ") + OneLine(error.what());
}

std::string FailureReasonLine(const std::string& reason) { return W("Причина: ") + reason; }

}  // namespace delivery
