#include "delivery/FailureReason.h"

#include <optional>

#include "base/CodePage1251.h"
#include "base/Exception.h"
#include "base/TextUtil.h"
#include "platform/Tls.h"
#include "transport/IdException.h"
#include "transport/IdTLSException.h"

namespace delivery {
namespace {

using base::W;

// Server text and error messages may hold line breaks; the log keeps one reason per line.
std::string OneLine(const std::string& text) {
    // Each break or tab becomes a blank, the ends are trimmed, and runs of blanks then shrink to
    // one: "busy\r\n try later" gives "busy try later". Text of nothing but breaks comes out
    // empty, which callers test to leave out a separator or brackets.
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
    // A search from the end that starts at position 0 can match only there, so the phrase further
    // inside a message does not count.
    if (message.rfind(head, 0) != 0) return std::nullopt;
    int code = 0;
    std::size_t i = head.size();
    // The limit is tested before a digit is taken, so the value stays below 1000000 and cannot
    // overflow an int. "Socket Error # 10061" gives 10061; the first character that is no digit
    // ends it.
    for (; i < message.size() && message[i] >= '0' && message[i] <= '9' && code < 100000; ++i)
        code = code * 10 + (message[i] - '0');
    // No digit after the head means that there is no code, which differs from a code of 0.
    if (i == head.size()) return std::nullopt;
    return code;
}

// With port 25 a refusal reads "порт 25 закрыт", without a port "порт закрыт". A code not listed
// gives nullopt rather than a vague phrase, so that ErrorReason can still judge the error by its
// type or message.
std::optional<std::string> SocketReason(int code, std::optional<int> port) {
    switch (code) {
        case 10061:
            return W("сервер отказал в соединении: порт ") + (port ? base::IntToStr(*port) + " " : std::string()) +
                   W("закрыт");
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
    if (path.empty()) return FailureReason(UsrFileMissing{});
    return W("не удалось открыть файл «") + path + W("»: ") + OneLine(message.substr(end + 3));
}

// The code decides between a temporary and a final refusal: 450 with the text "Mailbox\r\nbusy"
// ends in "ответ 450 Mailbox busy" after the temporary wording, 550 after the final one. Without
// text the code stands alone, with no blank after it.
std::string ReplyReason(const EIdProtocolReplyError& reply) {
    const int code = reply.ReplyCode();
    const std::string text = OneLine(reply.Message());
    const std::string said = base::IntToStr(code) + (text.empty() ? "" : " " + text);
    if (code >= 400 && code <= 499) return W("сервер временно отказал, ответ ") + said;
    return W("сервер отказал, ответ ") + said;
}

std::string Quoted(const std::string& text) { return W("«") + OneLine(text) + W("»"); }

// The library's words, where they say more than the phrase before them.
std::string InBrackets(const std::string& detail) {
    const std::string line = OneLine(detail);
    return line.empty() ? std::string() : " (" + line + ")";
}

std::string CertificateFaultText(const platform::CertificateReport& report) {
    switch (report.Fault) {
        case platform::CertificateFault::Untrusted: return W("его не заверил доверенный центр сертификации");
        case platform::CertificateFault::Expired: return W("истёк срок его действия");
        case platform::CertificateFault::NotYetValid: return W("срок его действия ещё не начался");
        case platform::CertificateFault::WrongName: return W("он выдан не на этот сервер");
        case platform::CertificateFault::WeakKey:
            return W("в его цепочке слишком короткий ключ ") + report.WeakAlgorithm + " (" +
                   base::IntToStr(report.WeakKeyBits) + W(" бит, нужно не меньше 2048)");
        case platform::CertificateFault::WeakSignature:
            return W("в его цепочке подпись по устаревшему алгоритму ") + report.WeakAlgorithm;
        case platform::CertificateFault::Other: break;
    }
    return W("он не прошёл проверку") + InBrackets(report.Detail);
}

// Everything the engineer needs to accept a certificate of the server's own, on one line.
std::string CertificateReason(const EIdTLSCertificateError& error) {
    const platform::CertificateReport& report = error.Report();
    std::string reason = W("сертификат сервера ") + Quoted(error.Host()) + W(" не принят: ") +
                         CertificateFaultText(report) + W("; субъект ") +
                         (report.Subject.empty() ? W("неизвестен") : Quoted(report.Subject));
    if (report.Sha256.empty()) return reason + W(", отпечаток неизвестен");
    reason += W(", отпечаток SHA-256 ") + platform::FingerprintText(report.Sha256);
    // Accepting the certificate does not make its key longer.
    if (report.Fault == platform::CertificateFault::WeakKey || report.Fault == platform::CertificateFault::WeakSignature)
        return reason;
    return reason + W("; если это собственный сертификат сервера, впишите этот отпечаток в CertificateSHA256 в разделе "
             "[SMTP] файла Delvorin.INI");
}

std::string HandshakeReason(const EIdTLSHandshakeError& error) {
    const std::string server = Quoted(error.Host());
    switch (error.Fault()) {
        case platform::TlsFault::Alert:
            return W("сервер ") + server + W(" отказал в соединении TLS сигналом ") + Quoted(error.Detail());
        case platform::TlsFault::Closed:
        case platform::TlsFault::Truncated:
            return W("сервер ") + server + W(" закрыл соединение, не завершив установку TLS");
        case platform::TlsFault::PlainText:
            return W("сервер ") + server + W(" ответил открытым текстом ") + Quoted(error.Detail()) +
                   W(", а не TLS: на этом порту работает сервер без TLS; проверьте порт почтового сервера и "
                     "Security в разделе [SMTP] файла Delvorin.INI");
        default: return W("не удалось установить соединение TLS с сервером ") + server + InBrackets(error.Detail());
    }
}

std::string SessionReason(const EIdTLSSessionError& error) {
    const std::string server = Quoted(error.Host());
    if (error.Fault() == platform::TlsFault::Alert)
        return W("сервер ") + server + W(" прервал соединение TLS сигналом ") + Quoted(error.Detail());
    return W("сбой соединения TLS с сервером ") + server + InBrackets(error.Detail());
}

// Returns nullopt for an error outside the TLS types, which lets ErrorReason go on. A refused
// STARTTLS is tested before the cast to EIdTLSError, so it is recognised whatever that cast would
// give, and it is worded by its reply code as in ReplyReason, with the host added.
std::optional<std::string> TlsReason(const std::exception& error) {
    if (const auto* refused = dynamic_cast<const EIdTLSRefused*>(&error)) {
        const int code = refused->ReplyCode();
        const std::string text = OneLine(refused->Message());
        return W("сервер ") + Quoted(refused->Host()) +
               (code >= 400 && code <= 499 ? W(" временно отказал в STARTTLS, ответ ") : W(" отказал в STARTTLS, ответ ")) +
               base::IntToStr(code) + (text.empty() ? "" : " " + text);
    }
    const auto* tls = dynamic_cast<const EIdTLSError*>(&error);
    if (tls == nullptr) return std::nullopt;
    if (const auto* certificate = dynamic_cast<const EIdTLSCertificateError*>(tls)) return CertificateReason(*certificate);
    if (const auto* handshake = dynamic_cast<const EIdTLSHandshakeError*>(tls)) return HandshakeReason(*handshake);
    if (const auto* session = dynamic_cast<const EIdTLSSessionError*>(tls)) return SessionReason(*session);
    if (dynamic_cast<const EIdTLSStreamCut*>(tls) != nullptr)
        return W("соединение TLS с сервером ") + Quoted(tls->Host()) + W(" оборвалось без уведомления о закрытии");
    if (dynamic_cast<const EIdTLSNotOffered*>(tls) != nullptr)
        return W("сервер ") + Quoted(tls->Host()) +
               W(" не предлагает STARTTLS, а при Security=starttls письмо без TLS не отправляется");
    // A TLS error of no more specific type may lack a host; this wording avoids an empty pair of
    // quotes.
    if (tls->Host().empty()) return W("сбой TLS: ") + OneLine(tls->Message());
    return W("сбой соединения TLS с сервером ") + Quoted(tls->Host()) + ": " + OneLine(tls->Message());
}

// Declared ahead because the public overloads below call it before its body; the reopened unnamed
// namespace is the same one.
std::string ErrorReason(const std::exception& error, std::optional<int> port);

}  // namespace

std::string FailureReason(const ServerUnreachable& failure) {
    return W("сервер «") + OneLine(failure.Server) +
           W("» не ответил на эхо-запрос, и порт ") + base::IntToStr(failure.Port) +
           W(" на нём закрыт (или такого имени нет)");
}

std::string FailureReason(const UsrFileMissing&) { return W("файл CONS*.USR не найден в папке receive"); }

std::string FailureReason(const std::exception& error) { return ErrorReason(error, std::nullopt); }
std::string FailureReason(const std::exception& error, int port) { return ErrorReason(error, port); }

namespace {

// The first match wins, so the order is part of the result. A new error type belongs ahead of any
// test that would also accept it with a less exact phrase.
std::string ErrorReason(const std::exception& error, std::optional<int> port) {
    if (std::optional<std::string> reason = TlsReason(error)) return *reason;
    if (const auto* reply = dynamic_cast<const EIdProtocolReplyError*>(&error)) return ReplyReason(*reply);
    if (dynamic_cast<const base::EFOpenError*>(&error) != nullptr) return FileReason(error.what());
    // Asked before the time-out types because a connect failure may hold a socket code in its
    // message, and "refused" says more than "not in time". An unlisted code falls through to the
    // tests below.
    if (const std::optional<int> code = SocketErrorCode(error)) {
        if (const std::optional<std::string> reason = SocketReason(*code, port)) return *reason;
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

}  // namespace

std::string FailureReasonLine(const std::string& reason) { return W("Причина: ") + reason; }

std::string JobFailureText(const std::string& reason) { return W("USR не отправлен.\n") + FailureReasonLine(reason); }

}  // namespace delivery
