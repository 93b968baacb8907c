#pragma once
// What goes wrong once a connection speaks TLS. None of these falls back to plain text.
#include <string>
#include <utility>

#include "platform/Tls.h"
#include "transport/IdException.h"

class EIdTLSError : public EIdException {
public:
    using EIdException::EIdException;
    EIdTLSError(std::string message, std::string host) : EIdException(std::move(message)), host_(std::move(host)) {}
    // The server the connection went to; empty where it is not known.
    const std::string& Host() const noexcept { return host_; }

private:
    std::string host_;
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

// The handshake did not come about: the server's alert, its close, or no TLS in common (Protocol).
// Detail is the alert's name or the TLS library's words.
class EIdTLSHandshakeError : public EIdTLSError {
public:
    EIdTLSHandshakeError(const std::string& host, platform::TlsFault fault, std::string detail);
    platform::TlsFault Fault() const noexcept { return fault_; }
    const std::string& Detail() const noexcept { return detail_; }

private:
    platform::TlsFault fault_;
    std::string detail_;
};

// The session broke after the handshake with an alert (Fault Alert, Detail its name) or a fault of
// its records; a stream that merely ended is EIdTLSStreamCut.
class EIdTLSSessionError : public EIdTLSError {
public:
    EIdTLSSessionError(const std::string& host, platform::TlsFault fault, std::string detail);
    platform::TlsFault Fault() const noexcept { return fault_; }
    const std::string& Detail() const noexcept { return detail_; }

private:
    platform::TlsFault fault_;
    std::string detail_;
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

// The server answered STARTTLS with another code than 220. Still the server's reply, so it counts
// as one: a 4xx is worth another try.
class EIdTLSRefused : public EIdProtocolReplyError {
public:
    EIdTLSRefused(std::string host, int replyCode, std::string message)
        : EIdProtocolReplyError(replyCode, std::move(message)), host_(std::move(host)) {}
    const std::string& Host() const noexcept { return host_; }

private:
    std::string host_;
};
