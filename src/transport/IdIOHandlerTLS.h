#pragma once
// The socket handler with TLS as a layer of its own: bytes pass as they are until StartTLS, and
// every byte after it goes through the TLS session, whatever writes or reads it. The socket
// handler's gathering makes the records: one for every piece it sends out, not one for each line.
#include <memory>
#include <optional>
#include <string>

#include "platform/Tls.h"
#include "transport/IdIOHandlerSocket.h"

class TIdIOHandlerTLS : public TIdIOHandlerSocket {
public:
    explicit TIdIOHandlerTLS(TIdBaseComponent* owner = nullptr);
    ~TIdIOHandlerTLS() override;

    platform::TlsTrustAnchors Anchors;  // empty: the system's trust store
    std::optional<platform::Sha256Digest> AcceptedCertificate;
    // A certificate that fails the check still gives the session (platform::TlsClientSettings).
    bool KeepUnverified = false;

    // The handshake on the connected socket, host being the name the certificate must carry; every
    // wait in it is bounded by limitMs (0: none). On failure the socket is closed, so that nothing
    // more goes out in plain text, and the error raised.
    void StartTLS(const std::string& host, int limitMs);
    bool TLSActive() const noexcept { return session_ != nullptr; }
    // "TLSv1.3" and the like; empty before StartTLS.
    std::string TLSVersion() const;
    // What the check found against the certificate of a session kept with KeepUnverified.
    std::optional<platform::CertificateReport> UnverifiedCertificate() const;

    void CloseHandle() override;

    static constexpr std::size_t RecordBytes = GatherBytes;

protected:
    bool SendOut(const char* bytes, std::size_t count) override;
    bool WaitForData(int limitMs) override;
    std::int64_t ReceiveSome(void* buffer, std::int64_t count) override;

private:
    [[noreturn]] void RaiseSessionError(const platform::TlsError& error);

    std::unique_ptr<platform::TlsSession> session_;
    std::string host_;
    bool closing_ = false;
    bool failedWait_ = false;  // the wait met a socket error, which the next receive gives
};
