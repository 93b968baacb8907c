#include "delivery/FailureReason.h"

#include <gtest/gtest.h>

#include <memory>

#include "base/CodePage1251.h"
#include "base/Exception.h"
#include "platform/SocketError.h"
#include "platform/Tls.h"
#include "smtp/IdSMTPException.h"
#include "transport/IdException.h"
#include "transport/IdTLSException.h"

namespace {

using base::W;
using delivery::FailureReason;

// One row of a table: an error and the whole sentence expected for it. The tests for socket, reply
// and file errors and for TLS errors share it.
struct ReasonCase {
    const char* what;
    // Held through the base class, yet make_shared keeps the real object, so dereferencing it
    // gives FailureReason a std::exception reference whose derived type must be found at run time.
    std::shared_ptr<std::exception> error;
    std::string reason;  // UTF-8
};

TEST(FailureReason, SaysWhyInTheUsersWords) {
    const ReasonCase cases[] = {
        {"refused with a time limit", std::make_shared<EIdConnectException>(EIdSocketError::MessageOf(platform::SocketError(10061))),
         "сервер отказал в соединении: порт закрыт"},
        {"refused without one", std::make_shared<EIdSocketError>(platform::SocketError(10061)), "сервер отказал в соединении: порт закрыт"},
        {"no such name", std::make_shared<EIdSocketError>(platform::SocketError(11001)), "имя почтового сервера не найдено"},
        {"no route", std::make_shared<EIdConnectException>(EIdSocketError::MessageOf(platform::SocketError(10065))),
         "почтовый сервер недоступен по сети"},
        {"reset", std::make_shared<EIdSocketError>(platform::SocketError(10054)), "сервер разорвал соединение"},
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

// Where the port is known, the refusal names it rather than leaving the engineer to guess 25.
TEST(FailureReason, RefusedConnectionNamesThePortWhereItIsKnown) {
    EXPECT_EQ(base::Cp1251ToUtf8(FailureReason(EIdSocketError(platform::SocketError(10061)), 587)), "сервер отказал в соединении: порт 587 закрыт");
    EXPECT_EQ(base::Cp1251ToUtf8(FailureReason(EIdConnectException(EIdSocketError::MessageOf(platform::SocketError(10061))), 25)),
              "сервер отказал в соединении: порт 25 закрыт");
    EXPECT_EQ(base::Cp1251ToUtf8(FailureReason(EIdSocketError(platform::SocketError(10054)), 587)), "сервер разорвал соединение");
}

// Builds a report with a fixed subject and fingerprint, so that callers vary just the fault and,
// where it matters, the detail text.
platform::CertificateReport Certificate(platform::CertificateFault fault, std::string detail = "") {
    platform::CertificateReport report;
    report.Fault = fault;
    report.Subject = "CN=other.example,O=Example";
    // Given as 64 lower-case hex digits without separators. The sentence must show the same bytes
    // as upper-case pairs joined by colons, so "aabb" here is expected as "AA:BB".
    report.Sha256 = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
    report.Detail = std::move(detail);
    return report;
}

// The engineer reads in the log what to put where, without the error box's English.
TEST(FailureReason, RefusedCertificateSaysWhatToPutIntoTheSettings) {
    const EIdTLSCertificateError error("smtp.example.org", Certificate(platform::CertificateFault::WrongName));
    // Compared as a whole, because the order matters to the reader: host, cause, subject,
    // fingerprint, then the setting, section and file the fingerprint goes into.
    EXPECT_EQ(base::Cp1251ToUtf8(FailureReason(error)),
              "сертификат сервера «smtp.example.org» не принят: он выдан не на этот сервер; "
              "субъект «CN=other.example,O=Example», отпечаток SHA-256 "
              "00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF:00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF; "
              "если это собственный сертификат сервера, впишите этот отпечаток в CertificateSHA256 в разделе [SMTP] "
              "файла Delvorin.INI");
}

// Checks one fragment for each remaining fault, plus the advice about CertificateSHA256, which
// must follow whatever the cause is.
TEST(FailureReason, NamesTheCertificatesFault) {
    using platform::CertificateFault;
    // The closing semicolon in each fragment is part of the check: it shows that nothing is
    // inserted after the cause. So the detail "self-signed certificate" must not appear there for
    // Untrusted, while Other does quote its detail in brackets, with the line break in
    // "unsupported\r\npurpose" turned into one space.
    const struct {
        CertificateFault fault;
        const char* detail;
        std::string said;  // UTF-8
    } cases[] = {
        {CertificateFault::Untrusted, "self-signed certificate", "не принят: его не заверил доверенный центр сертификации;"},
        {CertificateFault::Expired, "", "не принят: истёк срок его действия;"},
        {CertificateFault::NotYetValid, "", "не принят: срок его действия ещё не начался;"},
        {CertificateFault::Other, "unsupported\r\npurpose", "не принят: он не прошёл проверку (unsupported purpose);"},
    };
    for (const auto& c : cases) {
        const std::string reason =
            base::Cp1251ToUtf8(FailureReason(EIdTLSCertificateError("smtp.example.org", Certificate(c.fault, c.detail))));
        EXPECT_NE(reason.find(c.said), std::string::npos) << reason;
        EXPECT_NE(reason.find("CertificateSHA256"), std::string::npos) << reason;
    }
    // Subject and fingerprint are left unset here. Both must be reported as unknown, and comparing
    // the full sentence proves that the advice about the settings is dropped.
    platform::CertificateReport bare;
    bare.Fault = CertificateFault::Expired;
    EXPECT_EQ(base::Cp1251ToUtf8(FailureReason(EIdTLSCertificateError("smtp.example.org", bare))),
              "сертификат сервера «smtp.example.org» не принят: истёк срок его действия; субъект неизвестен, "
              "отпечаток неизвестен")
        << "no fingerprint to give, so nothing to put into the settings";
}

// A weak certificate stays weak when accepted, so the reason offers no fingerprint to accept.
TEST(FailureReason, NamesAWeakCertificateWithoutOfferingToAcceptIt) {
    platform::CertificateReport shortKey = Certificate(platform::CertificateFault::WeakKey);
    shortKey.WeakAlgorithm = "RSA";
    shortKey.WeakKeyBits = 1024;
    platform::CertificateReport oldDigest = Certificate(platform::CertificateFault::WeakSignature);
    oldDigest.WeakAlgorithm = "SHA-1";
    const std::string tail = "; субъект «CN=other.example,O=Example», отпечаток SHA-256 "
                             "00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF:00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF";
    EXPECT_EQ(base::Cp1251ToUtf8(FailureReason(EIdTLSCertificateError("smtp.example.org", shortKey))),
              "сертификат сервера «smtp.example.org» не принят: в его цепочке слишком короткий ключ RSA (1024 бит, "
              "нужно не меньше 2048)" + tail);
    EXPECT_EQ(base::Cp1251ToUtf8(FailureReason(EIdTLSCertificateError("smtp.example.org", oldDigest))),
              "сертификат сервера «smtp.example.org» не принят: в его цепочке подпись по устаревшему алгоритму SHA-1" +
                  tail);
    const std::string english = EIdTLSCertificateError("smtp.example.org", shortKey).what();
    EXPECT_NE(english.find("has a key too short in its chain (RSA, 1024 bits; 2048 at least)"), std::string::npos)
        << english;
    EXPECT_EQ(english.find("CertificateSHA256"), std::string::npos) << english;
}

TEST(FailureReason, SaysWhatWentWrongWithTls) {
    using platform::TlsFault;
    const ReasonCase cases[] = {
        {"STARTTLS refused for now", std::make_shared<EIdTLSRefused>("smtp.example.org", 454, "4.7.0 TLS not available\r\n"),
         "сервер «smtp.example.org» временно отказал в STARTTLS, ответ 454 4.7.0 TLS not available"},
        {"STARTTLS refused", std::make_shared<EIdTLSRefused>("smtp.example.org", 502, ""),
         "сервер «smtp.example.org» отказал в STARTTLS, ответ 502"},
        {"STARTTLS not offered", std::make_shared<EIdTLSNotOffered>("smtp.example.org"),
         "сервер «smtp.example.org» не предлагает STARTTLS, а при Security=starttls письмо без TLS не отправляется"},
        {"alert in the handshake",
         std::make_shared<EIdTLSHandshakeError>("smtp.example.org", TlsFault::Alert, "handshake failure"),
         "сервер «smtp.example.org» отказал в соединении TLS сигналом «handshake failure»"},
        {"closed in the handshake",
         std::make_shared<EIdTLSHandshakeError>("smtp.example.org", TlsFault::Closed, "unexpected eof"),
         "сервер «smtp.example.org» закрыл соединение, не завершив установку TLS"},
        {"a server without TLS",
         std::make_shared<EIdTLSHandshakeError>("smtp.example.org", TlsFault::PlainText, "220 mx.example.org ESMTP"),
         "сервер «smtp.example.org» ответил открытым текстом «220 mx.example.org ESMTP», а не TLS: на этом порту "
         "работает сервер без TLS; проверьте порт почтового сервера и Security в разделе [SMTP] файла Delvorin.INI"},
        {"no TLS came back",
         std::make_shared<EIdTLSHandshakeError>("smtp.example.org", TlsFault::Protocol, "wrong version number"),
         "не удалось установить соединение TLS с сервером «smtp.example.org» (wrong version number)"},
        {"alert in the session",
         std::make_shared<EIdTLSSessionError>("smtp.example.org", TlsFault::Alert, "bad record mac"),
         "сервер «smtp.example.org» прервал соединение TLS сигналом «bad record mac»"},
        {"broken record", std::make_shared<EIdTLSSessionError>("smtp.example.org", TlsFault::Protocol, "decryption failed"),
         "сбой соединения TLS с сервером «smtp.example.org» (decryption failed)"},
        {"stream cut", std::make_shared<EIdTLSStreamCut>("smtp.example.org"),
         "соединение TLS с сервером «smtp.example.org» оборвалось без уведомления о закрытии"},
        {"any other TLS error",
         std::make_shared<EIdTLSError>("The server smtp.example.org sent more than its reply.", "smtp.example.org"),
         "сбой соединения TLS с сервером «smtp.example.org»: The server smtp.example.org sent more than its reply."},
        {"without a host", std::make_shared<EIdTLSError>("TLS is needed, but the handler cannot speak it."),
         "сбой TLS: TLS is needed, but the handler cannot speak it."},
    };
    for (const ReasonCase& c : cases) {
        EXPECT_EQ(base::Cp1251ToUtf8(FailureReason(*c.error)), c.reason) << c.what;
    }
}

// The client's own refusals to log in say what the server offers and what the engineer can do.
TEST(FailureReason, SaysWhyNoLoginWasMade) {
    EXPECT_EQ(base::Cp1251ToUtf8(FailureReason(EIdSMTPNoLoginMechanism("CRAM-MD5 XOAUTH2"))),
              "сервер предлагает вход только способами «CRAM-MD5 XOAUTH2», а программа входит способами PLAIN и LOGIN");
    EXPECT_EQ(base::Cp1251ToUtf8(FailureReason(EIdSMTPLoginUnencrypted("smtp.example.org"))),
              "сервер «smtp.example.org» не предлагает шифрования (STARTTLS), а пароль без шифрования не "
              "отправляется; чтобы отправлять его открыто, впишите Security=none в разделе [SMTP] файла Delvorin.INI");
}

// ServerUnreachable is a plain value with a name and a port. Leaving the port out must give the
// same text as port 25.
TEST(FailureReason, UnreachableServerIsNamedOnOneLine) {
    EXPECT_EQ(base::Cp1251ToUtf8(FailureReason(delivery::ServerUnreachable{"mail.example.org"})),
              "сервер «mail.example.org» не ответил на эхо-запрос, и порт 25 на нём закрыт (или такого имени нет)");
    EXPECT_EQ(base::Cp1251ToUtf8(FailureReason(delivery::ServerUnreachable{"mail.example.org", 587})),
              "сервер «mail.example.org» не ответил на эхо-запрос, и порт 587 на нём закрыт (или такого имени нет)");
    // A server name comes from outside and may hold line breaks, which would split the log entry.
    // The raw result can be searched without conversion, as CR and LF are the same single bytes in
    // code page 1251.
    const std::string reason = FailureReason(delivery::ServerUnreachable{"bad\r\nname"});
    EXPECT_EQ(reason.find_first_of("\r\n"), std::string::npos) << reason;
}

TEST(FailureReason, LogLineReadsAfterItsPrefix) {
    // The line is put together in code page bytes: the argument and the expectation both go
    // through W, and no UTF-8 is involved.
    EXPECT_EQ(delivery::FailureReasonLine(W("сервер перестал отвечать")), W("Причина: сервер перестал отвечать"));
}

}  // namespace
