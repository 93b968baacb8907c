#pragma once
// The mail job: one SMTP session that sends the letter with the USR file attached.
#include <cstdint>
#include <optional>
#include <string>

#include "delivery/UsrMail.h"
#include "platform/Clock.h"
#include "platform/Locale.h"
#include "platform/Tls.h"

class TIdIOHandler;

namespace delivery {

constexpr std::uint16_t MailPort = 25;
constexpr int MailConnectTimeoutMs = 4500;
// A server that stops answering must not hold the program for ever; the longest wait SMTP allows.
constexpr int MailReadTimeoutMs = 600000;
// The message has gone by then: the answer to QUIT is waited for only briefly.
constexpr int MailQuitTimeoutMs = 10000;

// What a test changes; the program always uses the defaults.
struct MailJobSeams {
    std::uint16_t Port = MailPort;  // when the server field names none
    int ReadTimeoutMs = MailReadTimeoutMs;
    // The locale that labels the message's charset; the environment's unless given.
    std::optional<platform::LocaleInfo> Locale;
    // The clock that dates the message; the machine's unless given.
    const platform::Clock* Clock = nullptr;
    // A transport of the test's own in place of the socket; not owned.
    TIdIOHandler* IOHandler = nullptr;
    platform::TlsTrustAnchors TlsAnchors;  // empty: the system's trust store
};

// What a delivered message leaves to be said.
struct MailReceipt {
    std::string Reply;  // the server's reply to the end of the data ("250 ...")
    std::string Host;   // the server the message went to, as the server field names it
    // The relay's certificate that failed the check, when the session went encrypted without proof
    // (Security=auto and no login).
    std::optional<platform::CertificateReport> UnverifiedCertificate;
};

// Connects (with TLS as the settings ask), logs in when asked and the server offers AUTH (name and
// password in UTF-8), sends the message with a Message-ID of its own and ends the session with QUIT.
// A server field or setting that does not read raises before the connect.
// Every failure leaves as the exception that caused it, a connection gone after the introduction as
// EIdConnClosedGracefully, without QUIT; nothing stays open. The mail is dated when it is written.
MailReceipt SendUsrMail(const UsrMail& mail);
MailReceipt SendUsrMail(const UsrMail& mail, const MailJobSeams& seams);

// A letter of mail.Lines without attachment, in the same session, its text labelled with its charset
// so that a mail client shows it.
MailReceipt SendLetter(const UsrMail& mail);
MailReceipt SendLetter(const UsrMail& mail, const MailJobSeams& seams);

}  // namespace delivery
