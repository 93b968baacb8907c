#pragma once
// What goes wrong once a connection speaks TLS. None of these falls back to plain text.
#include <string>

#include "platform/Tls.h"
#include "transport/IdException.h"

class EIdTLSError : public EIdException {
public:
    using EIdException::EIdException;
};

// The server's certificate failed the check: which fault, the host, the certificate's subject and the
// fingerprint seen, and how to accept a certificate of the server's own.
class EIdTLSCertificateError : public EIdTLSError {
public:
    EIdTLSCertificateError(const std::string& host, platform::CertificateReport report);
    const platform::CertificateReport& Report() const noexcept { return report_; }

    static std::string MessageOf(const std::string& host, const platform::CertificateReport& report);

private:
    platform::CertificateReport report_;
};

// The TLS stream ended without the server's closing notice: cut off on the way, like a lost connection.
class EIdTLSStreamCut : public EIdTLSError {
public:
    explicit EIdTLSStreamCut(const std::string& host);
};

// The server did not offer STARTTLS and the settings do not allow going on without it.
class EIdTLSNotOffered : public EIdTLSError {
public:
    explicit EIdTLSNotOffered(const std::string& host);
};
