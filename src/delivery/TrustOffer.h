#pragma once
// What the engineer may decide at the desk when the test letter was refused for want of trust: to
// take the server's own certificate, or to let the password go without encryption. Only "Проверить"
// asks; the unattended job refuses and logs.
#include <exception>
#include <optional>
#include <string>

#include "base/DateFormat.h"
#include "platform/Tls.h"

namespace delivery {

enum class TrustOfferKind {
    Certificate,       // a certificate its fingerprint lets through (CertificateSHA256)
    UnencryptedLogin,  // a server without encryption while a login is set (Security=none)
};

struct TrustOffer {
    TrustOfferKind Kind = TrustOfferKind::Certificate;
    std::string Host;
    platform::CertificateReport Certificate;  // Certificate: what the server showed of itself
};

// The offer a refusal allows, or none: a certificate that a fingerprint can let through, or a
// server without encryption while a login is set.
std::optional<TrustOffer> TrustOfferFor(const std::exception& error);

// The question's text: what was refused, what the certificate says of itself, what a yes writes,
// and the question. Dates in the locale's forms.
std::string TrustQuestionText(const TrustOffer& offer, const base::TFormatSettings& format);

// The value a yes puts into CertificateSHA256: the fingerprint as the question shows it.
std::string AcceptedCertificateSetting(const TrustOffer& offer);

// The Security setting a yes to an unencrypted login writes.
inline constexpr const char* UnencryptedSecurity = "none";

}  // namespace delivery
