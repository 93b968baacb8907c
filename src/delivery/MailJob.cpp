#include "delivery/MailJob.h"

#include <memory>

#include "base/CodePages.h"
#include "delivery/MailServerSettings.h"
#include "mail/IdAttachment.h"
#include "mail/IdCoderHeader.h"
#include "mail/IdMessage.h"
#include "mail/IdText.h"
#include "mail/MessageId.h"
#include "platform/Locale.h"
#include "smtp/IdSMTP.h"
#include "transport/IdException.h"

namespace delivery {

namespace {

std::string ReplyText(const TIdRFCReply& reply) {
    std::string text = reply.TextCode();
    const char* separator = " ";
    for (const std::string& line : reply.Text()) {
        text += separator;
        text += line;
        separator = "\n";
    }
    return text;
}

// A plain message carries 8-bit text without a charset, which readers show garbled.
void MoveLetterToLabelledPart(TIdMessage& message, const platform::LocaleInfo& locale) {
    TTransfer transfer = TTransfer::bit8;
    char headerEncoding = 'B';
    std::string charSet;
    InitializeCharSet(transfer, headerEncoding, charSet, locale);
    TIdText& text = TIdText::Create(message.Parts, &message.Body);
    text.SetContentType("text/plain; charset=" + charSet);
    message.Body.Clear();
}

}  // namespace

MailReceipt SendUsrMail(const UsrMail& mail) { return SendUsrMail(mail, MailJobSeams{}); }

// letterAsPart: the text goes as a part labelled with its charset, for a letter without attachment.
static MailReceipt Send(const UsrMail& mail, const MailJobSeams& seams, bool letterAsPart) {
    const MailServerAddress server = ParseServerField(mail.Server, seams.Port);
    const TIdSMTPSecurity security = ParseSecurity(mail.Security);
    const auto accepted = ParseCertificateSetting(mail.CertificateSHA256);

    const platform::LocaleInfo locale = seams.Locale ? *seams.Locale : platform::SystemLocale();

    // Declared first, freed last: the client closes its socket (without QUIT) on every path.
    const auto smtp = std::make_unique<TIdSMTP>();
    smtp->SetPort(server.Port);
    smtp->SetHost(server.Host);
    smtp->Security = security;
    smtp->TLSAnchors = seams.TlsAnchors;
    smtp->AcceptedCertificate = accepted;
    smtp->ReadTimeout = seams.ReadTimeoutMs;
    if (seams.IOHandler != nullptr) smtp->SetIOHandler(seams.IOHandler);
    // Before the connect: whether a login follows decides how much the TLS session must prove.
    if (mail.UseLogin) {
        smtp->SetAuthenticationType(TAuthenticationType::atLogin);
        // Servers compare names and passwords as UTF-8, whatever code page the fields were typed in.
        smtp->Username = base::CodePageToUtf8(locale.CodePage, mail.Login);
        smtp->Password = base::CodePageToUtf8(locale.CodePage, mail.Password);
    } else {
        smtp->SetAuthenticationType(TAuthenticationType::atNone);
    }
    smtp->ConnectToHost(MailConnectTimeoutMs);
    // Returning here would count as sent.
    if (!smtp->IsConnected()) throw EIdConnClosedGracefully();

    const auto message = std::make_unique<TIdMessage>();
    message->Subject = mail.Subject;
    message->Recipients.SetAddressesText(mail.Recipient);
    message->From.Address = mail.Sender;
    message->From.Name = mail.ClientName;
    message->Body.Assign(mail.Lines);
    message->MsgId = NewMessageId(mail.Sender);
    message->UseLocale(locale);
    // The moment of sending, as the header is written: a job deferred over days must not go out
    // dated in the past. The job's date is in the client name and the subject.
    message->SetUseNowForDate(true);
    if (seams.Clock != nullptr) message->UseClock(*seams.Clock);
    if (mail.Attach) TIdAttachment::Create(message->Parts, mail.AttachPath);
    if (letterAsPart) MoveLetterToLabelledPart(*message, locale);

    smtp->SendMail(*message);
    MailReceipt receipt{ReplyText(smtp->LastReply()), server.Host, smtp->UnverifiedCertificate()};
    smtp->Quit(MailQuitTimeoutMs);
    return receipt;
}

MailReceipt SendUsrMail(const UsrMail& mail, const MailJobSeams& seams) { return Send(mail, seams, false); }

MailReceipt SendLetter(const UsrMail& mail) { return SendLetter(mail, MailJobSeams{}); }

MailReceipt SendLetter(const UsrMail& mail, const MailJobSeams& seams) {
    UsrMail letter = mail;
    letter.Attach = false;
    return Send(letter, seams, true);
}

}  // namespace delivery
