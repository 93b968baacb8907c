#include "delivery/MailJob.h"

#include <memory>

#include "delivery/MailServerSettings.h"
#include "mail/IdAttachment.h"
#include "mail/IdMessage.h"
#include "platform/Locale.h"
#include "smtp/IdSMTP.h"
#include "transport/IdException.h"

namespace delivery {

void SendUsrMail(const UsrMail& mail) { SendUsrMail(mail, MailJobSeams{}); }

void SendUsrMail(const UsrMail& mail, const MailJobSeams& seams) {
    const MailServerAddress server = ParseServerField(mail.Server, seams.Port);
    const TIdSMTPSecurity security = ParseSecurity(mail.Security);
    const auto accepted = ParseCertificateSetting(mail.CertificateSHA256);

    // Declared first, freed last: the client closes its socket (without QUIT) on every path.
    const auto smtp = std::make_unique<TIdSMTP>();
    smtp->SetPort(server.Port);
    smtp->SetHost(server.Host);
    smtp->Security = security;
    smtp->TLSAnchors = seams.TlsAnchors;
    smtp->AcceptedCertificate = accepted;
    smtp->ReadTimeout = seams.ReadTimeoutMs;
    if (seams.IOHandler != nullptr) smtp->SetIOHandler(seams.IOHandler);
    smtp->ConnectToHost(MailConnectTimeoutMs);
    // Returning here would count as sent.
    if (!smtp->IsConnected()) throw EIdConnClosedGracefully();

    if (mail.UseLogin) {
        smtp->SetAuthenticationType(TAuthenticationType::atLogin);
        smtp->Username = mail.Login;
        smtp->Password = mail.Password;
    } else {
        smtp->SetAuthenticationType(TAuthenticationType::atNone);
    }

    const auto message = std::make_unique<TIdMessage>();
    message->Subject = mail.Subject;
    message->Recipients.SetAddressesText(mail.Recipient);
    message->From.Address = mail.Sender;
    message->From.Name = mail.ClientName;
    message->Body.Assign(mail.Lines);
    const platform::LocaleInfo locale = seams.Locale ? *seams.Locale : platform::LocaleFromEnvironment();
    message->UseLocale(locale);
    // The moment of sending, as the header is written: a job deferred over days must not go out
    // dated in the past. The job's date is in the client name and the subject.
    message->SetUseNowForDate(true);
    if (seams.Clock != nullptr) message->UseClock(*seams.Clock);
    if (mail.Attach) TIdAttachment::Create(message->Parts, mail.AttachPath);

    smtp->SendMail(*message);
}

}  // namespace delivery
