/*
 * Decides whether a failed test letter can be cured by the user's consent, and words the question
 * to ask. TrustOfferFor sorts the exception into a certificate offer, an unencrypted login offer
 * or none; TrustQuestionText then picks the text by the offer's kind, and
 * AcceptedCertificateSetting gives the fingerprint to store after a yes. Nothing is saved or sent
 * here: that is left to the caller.
 */
#include "delivery/TrustOffer.h"

#include "base/CodePage1251.h"
#include "delivery/FailureReason.h"
#include "smtp/IdSMTPException.h"
#include "transport/IdTLSException.h"

namespace delivery {
namespace {

using base::W;

// What a certificate says of itself comes from the server: it must not make lines of its own.
std::string OnOneLine(const std::string& text) {
    std::string line = text;
    // Control characters are replaced one for one by blanks. The unsigned comparison leaves bytes
    // from 0x80 up alone, or the Cyrillic letters of the code page would be blanked as well.
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return line;
}

std::string Quoted(const std::string& text) { return W("«") + OnOneLine(text) + W("»"); }

// A fingerprint lets through a certificate whoever signed it, whatever its dates and names; a key or
// a signature too weak to keep anyone out is refused all the same.
bool FingerprintLetsThrough(const platform::CertificateReport& report) {
    // Without a fingerprint there is nothing to store or compare later, so no offer can be made.
    return !report.Sha256.empty() && report.Fault != platform::CertificateFault::WeakKey &&
           report.Fault != platform::CertificateFault::WeakSignature;
}

std::string DateOrUnknown(base::TDateTime value, const base::TFormatSettings& format) {
    // A zero date counts as not known and is not printed as a real day.
    return value == 0 ? W("неизвестно") : base::DateTimeToStr(value, format);
}

// 32 pairs in two lines of 16: a box does not break a word without blanks.
std::string FingerprintLines(const std::string& sha256) {
    const std::string text = platform::FingerprintText(sha256);
    // Sixteen pairs of 3 characters each, less the last separator, make 47. The separator at index
    // 47 gives way to the line break, so the second line starts at 48.
    const std::size_t middle = 16 * 3 - 1;
    if (text.size() <= middle) return text;
    return text.substr(0, middle) + "\n" + text.substr(middle + 1);
}

// The fault comes first, then the details to compare with the server's own certificate, and last
// what a yes will change.
std::string CertificateQuestion(const TrustOffer& offer, const base::TFormatSettings& format) {
    const platform::CertificateReport& report = offer.Certificate;
    std::string text = W("Сертификат сервера ") + Quoted(offer.Host) + W(" не принят: ") +
                       CertificateFaultPhrase(report) + ".\n\n";
    text += W("Субъект: ") + (report.Subject.empty() ? W("неизвестен") : OnOneLine(report.Subject)) + "\n";
    text += W("Издатель: ") + (report.Issuer.empty() ? W("неизвестен") : OnOneLine(report.Issuer)) + "\n";
    text += W("Действителен: с ") + DateOrUnknown(report.NotBefore, format) + W(" по ") +
            DateOrUnknown(report.NotAfter, format) + " (UTC)\n";
    text += W("SHA-256:\n") + FingerprintLines(report.Sha256) + "\n\n";
    text += W("Если это собственный сертификат сервера, его можно принять: отпечаток будет записан в "
              "CertificateSHA256 раздела [SMTP] файла Delvorin.INI, и тестовое письмо уйдёт снова.\n\n");
    return text + W("Доверять этому сертификату?");
}

std::string UnencryptedLoginQuestion(const TrustOffer& offer) {
    return W("Тестовое письмо не отправлено: сервер ") + Quoted(offer.Host) +
           W(" не предлагает шифрования (STARTTLS).\n\nБез шифрования логин, пароль и письмо пойдут по сети "
             "открыто, их сможет прочесть любой на пути к серверу. Если отправить, в раздел [SMTP] файла "
             "Delvorin.INI будет записано Security=none, и тестовое письмо уйдёт снова.\n\n"
             "Отправить пароль без шифрования?");
}

}  // namespace

std::optional<TrustOffer> TrustOfferFor(const std::exception& error) {
    if (const auto* certificate = dynamic_cast<const EIdTLSCertificateError*>(&error)) {
        // Such a refusal stays final: the user sees the reason but gets no question.
        if (!FingerprintLetsThrough(certificate->Report())) return std::nullopt;
        return TrustOffer{TrustOfferKind::Certificate, certificate->Host(), certificate->Report()};
    }
    // This offer carries an empty certificate report, so only its kind and host may be used.
    if (const auto* unencrypted = dynamic_cast<const EIdSMTPLoginUnencrypted*>(&error))
        return TrustOffer{TrustOfferKind::UnencryptedLogin, unencrypted->Host(), {}};
    return std::nullopt;
}

std::string TrustQuestionText(const TrustOffer& offer, const base::TFormatSettings& format) {
    return offer.Kind == TrustOfferKind::Certificate ? CertificateQuestion(offer, format)
                                                     : UnencryptedLoginQuestion(offer);
}

std::string AcceptedCertificateSetting(const TrustOffer& offer) {
    // Meant for a certificate offer. The text goes back through ParseCertificateSetting on the
    // next send, which takes the digits with or without colons.
    return platform::FingerprintText(offer.Certificate.Sha256);
}

}  // namespace delivery
