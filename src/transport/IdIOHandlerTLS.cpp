#include "transport/IdIOHandlerTLS.h"

#include "transport/IdException.h"
#include "transport/IdTLSException.h"

TIdIOHandlerTLS::TIdIOHandlerTLS(TIdBaseComponent* owner) : TIdIOHandlerSocket(owner) {}

// The base destructor can no longer reach the session, so the last flush and the session's close
// have to happen here.
TIdIOHandlerTLS::~TIdIOHandlerTLS() { TIdIOHandlerTLS::CloseHandle(); }

std::string TIdIOHandlerTLS::TLSVersion() const { return session_ ? session_->Version() : std::string(); }

std::optional<platform::CertificateReport> TIdIOHandlerTLS::UnverifiedCertificate() const {
    return session_ ? session_->Unverified() : std::nullopt;
}

void TIdIOHandlerTLS::StartTLS(const std::string& host, int limitMs) {
    if (!Connected()) throw EIdClosedSocket();
    // What went before STARTTLS goes in plain text, before the handshake.
    FlushBeforeRead();
    host_ = host;
    lastError_ = {};
    platform::TlsClientSettings settings;
    settings.HostName = host;
    settings.Anchors = Anchors;
    settings.AcceptedCertificate = AcceptedCertificate;
    settings.KeepUnverified = KeepUnverified;
    try {
        failedWait_ = false;
        session_ = platform::StartTlsClient(Binding()->Handle(), settings, limitMs);
    } catch (const platform::TlsError& error) {
        CloseHandle();
        using platform::TlsFault;
        switch (error.Fault()) {
            case TlsFault::TimedOut: throw EIdReadTimeout();
            case TlsFault::Socket: throw EIdSocketError(error.SocketError());
            case TlsFault::Certificate: throw EIdTLSCertificateError(host, error.Certificate());
            default: throw EIdTLSHandshakeError(host, error.Fault(), error.Message());
        }
    }
}

void TIdIOHandlerTLS::RaiseSessionError(const platform::TlsError& error) {
    DiscardUnsent();
    CloseHandle();
    using platform::TlsFault;
    switch (error.Fault()) {
        case TlsFault::Truncated:
        case TlsFault::Closed: throw EIdTLSStreamCut(host_);
        default: throw EIdTLSSessionError(host_, error.Fault(), error.Message());
    }
}

void TIdIOHandlerTLS::CloseHandle() {
    // A broken session closes the handle again from inside; once is enough.
    if (session_ && !closing_) {
        closing_ = true;
        // The socket handler sends what is gathered first, then the closing notice can go.
        bool flushed = false;
        try {
            flushed = Flush();
        } catch (const EIdException&) {
            // Nothing more can be said on a session that broke: the socket closes all the same.
        }
        if (flushed && Connected()) session_->Close();
        closing_ = false;
        session_.reset();
    }
    TIdIOHandlerSocket::CloseHandle();
}

bool TIdIOHandlerTLS::SendOut(const char* bytes, std::size_t count) {
    if (!session_) return TIdIOHandlerSocket::SendOut(bytes, count);
    try {
        session_->Send(bytes, count, SendLimitMs());
        return true;
    } catch (const platform::TlsError& error) {
        // A send that makes no progress reads as the socket's own would: nothing more went.
        if (error.Fault() == platform::TlsFault::TimedOut) lastError_ = platform::SocketError(platform::sockerr::WouldBlock);
        else if (error.Fault() == platform::TlsFault::Socket) lastError_ = error.SocketError();
        else RaiseSessionError(error);
        return false;
    }
}

bool TIdIOHandlerTLS::WaitForData(int limitMs) {
    if (!session_) return TIdIOHandlerSocket::WaitForData(limitMs);
    try {
        return session_->WaitReadable(limitMs);
    } catch (const platform::TlsError& error) {
        if (error.Fault() != platform::TlsFault::Socket) RaiseSessionError(error);
        // The receive that follows gives the code.
        lastError_ = error.SocketError();
        failedWait_ = true;
        return true;
    }
}

std::int64_t TIdIOHandlerTLS::ReceiveSome(void* buffer, std::int64_t count) {
    if (!session_) return TIdIOHandlerSocket::ReceiveSome(buffer, count);
    if (failedWait_) {
        failedWait_ = false;
        return -1;
    }
    try {
        return static_cast<std::int64_t>(session_->Receive(buffer, static_cast<std::size_t>(count)));
    } catch (const platform::TlsError& error) {
        if (error.Fault() != platform::TlsFault::Socket) RaiseSessionError(error);
        lastError_ = error.SocketError();
        return -1;
    }
}
