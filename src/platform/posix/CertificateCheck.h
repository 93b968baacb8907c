#pragma once
// The check of the server's certificate for the OpenSSL session: the library builds and verifies
// the chain and its dates, the program's own rules judge the keys, the digests and the names.
#include <openssl/ssl.h>

#include <optional>

#include "platform/Tls.h"

namespace platform::posix {

struct CertificateCheck {
    explicit CertificateCheck(const TlsClientSettings& settings) : Settings(settings) {}
    const TlsClientSettings& Settings;
    std::optional<CertificateReport> Refused;  // set when the check refused the certificate
    std::optional<CertificateReport> Unverified;  // what it found, when the settings keep the session
};

// Makes check the judge of every server certificate that ctx meets; check outlives ctx's sessions.
void InstallCertificateCheck(SSL_CTX* ctx, CertificateCheck& check);

}  // namespace platform::posix
