#pragma once
// The socket handler with TLS as a layer of its own: bytes pass as they are until StartTLS, and
// every byte after it goes through the TLS session, whatever writes or reads it. Under TLS, writes
// are gathered into records of up to RecordBytes and go out at the latest before the next read or
// the close: a record for every line of a message would cost both ends a record and a system call
// for each 78 bytes.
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

    // The handshake on the connected socket, host being the name the certificate must carry; every
    // wait in it is bounded by limitMs (0: none). On failure the socket is closed, so that nothing
    // more goes out in plain text, and the error raised.
    void StartTLS(const std::string& host, int limitMs);
    bool TLSActive() const noexcept { return session_ != nullptr; }
    // "TLSv1.3" and the like; empty before StartTLS.
    std::string TLSVersion() const;

    void CloseHandle() override;
    bool WaitReadable(int limitMs) override;
    std::int64_t ReceiveBytes(void* buffer, std::int64_t count) override;
    std::int64_t SendBytes(const void* buffer, std::int64_t count) override;
    int LastError() const override;
    void SetSendTimeout(int limitMs) override;

    static constexpr std::size_t RecordBytes = 16 * 1024;

private:
    [[noreturn]] void RaiseSessionError(const platform::TlsError& error);
    // Hands the gathered writes to TLS (all of them, or whole records only); false with LastError set.
    bool Flush(bool all);
    // Before a read: what was written must be out. Raises what the flush met, as a write would.
    void FlushBeforeRead();

    std::unique_ptr<platform::TlsSession> session_;
    std::string host_;
    int lastError_ = 0;
    int sendLimitMs_ = 0;
    std::string unsent_;  // written, not yet handed to TLS
    bool closing_ = false;
    int pendingError_ = 0;  // a socket error met while waiting, handed out by the next receive
};
