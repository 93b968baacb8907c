/*
 * Adds a TLS session on top of the socket handler. Until StartTLS succeeds, every call goes to the
 * plain socket, so a dialogue can begin unencrypted and switch over. Afterwards, writes gather in
 * unsent_ and leave as whole records, while the rest goes out before a read, a wait or the close.
 * Socket errors come back as -1 with LastError, whereas a broken session closes the handle and
 * raises.
 */
#include "transport/IdIOHandlerTLS.h"

#include <algorithm>

#include "transport/IdException.h"
#include "transport/IdTLSException.h"

TIdIOHandlerTLS::TIdIOHandlerTLS(TIdBaseComponent* owner) : TIdIOHandlerSocket(owner) {}

// The base destructor can no longer reach the session, so the last flush and the session's close
// have to happen here.
TIdIOHandlerTLS::~TIdIOHandlerTLS() { TIdIOHandlerTLS::CloseHandle(); }

std::string TIdIOHandlerTLS::TLSVersion() const { return session_ ? session_->Version() : std::string(); }

void TIdIOHandlerTLS::StartTLS(const std::string& host, int limitMs) {
    if (!Connected()) throw EIdClosedSocket();
    host_ = host;
    lastError_ = pendingError_ = 0;
    platform::TlsClientSettings settings;
    settings.HostName = host;
    settings.Anchors = Anchors;
    settings.AcceptedCertificate = AcceptedCertificate;
    try {
        session_ = platform::StartTlsClient(Binding()->Handle(), settings, limitMs);
    } catch (const platform::TlsError& error) {
        // After a failed handshake the socket is closed before the error is translated, so no
        // caller can carry on in plain text over it.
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
    CloseHandle();
    using platform::TlsFault;
    switch (error.Fault()) {
        case TlsFault::Truncated:
        case TlsFault::Closed: throw EIdTLSStreamCut(host_);
        default: throw EIdTLSSessionError(host_, error.Fault(), error.Message());
    }
}

// The flush comes first, as the session must still be open for it. If it returns false, the
// session's own Close is skipped. Clearing unsent_ keeps leftovers from going out on the next
// connection.
void TIdIOHandlerTLS::CloseHandle() {
    // A broken session on the last flush closes the handle again from inside; once is enough.
    if (session_ && !closing_) {
        closing_ = true;
        try {
            // A last command (QUIT) still goes, as it would have without the gathering.
            if (Connected() && (unsent_.empty() || Flush(true))) session_->Close();
        } catch (const EIdException&) {
            // Nothing more can be said on a session that broke: the socket closes all the same.
        }
        closing_ = false;
        session_.reset();
    }
    unsent_.clear();
    TIdIOHandlerSocket::CloseHandle();
}

// With two and a half records gathered, Flush(false) sends two and keeps the half, while
// Flush(true) sends all three pieces. False means a time-out or socket error, left in lastError_;
// other faults raise.
bool TIdIOHandlerTLS::Flush(bool all) {
    std::size_t at = 0;
    bool ok = true;
    try {
        while (unsent_.size() - at >= (all ? 1 : RecordBytes)) {
            const std::size_t piece = std::min(unsent_.size() - at, RecordBytes);
            session_->Send(unsent_.data() + at, piece, sendLimitMs_);
            at += piece;
        }
    } catch (const platform::TlsError& error) {
        // A send that makes no progress reads as the socket's own would: nothing more went.
        if (error.Fault() == platform::TlsFault::TimedOut) lastError_ = platform::sockerr::WouldBlock;
        else if (error.Fault() == platform::TlsFault::Socket) lastError_ = error.SocketError();
        else RaiseSessionError(error);
        ok = false;
    }
    // After a failure everything is dropped, not just the sent part: some bytes may be lost
    // midway, and sending the later ones would leave a gap in the stream.
    unsent_.erase(0, ok ? at : unsent_.size());
    return ok;
}

// The peer can't answer a command that still sits in unsent_, so waiting without this flush could
// block both sides. A stalled send under a limit raises at once; another failure is parked in
// pendingError_ for the next ReceiveBytes.
void TIdIOHandlerTLS::FlushBeforeRead() {
    if (unsent_.empty() || Flush(true)) return;
    if (lastError_ == platform::sockerr::WouldBlock && sendLimitMs_ > 0) {
        CloseHandle();
        throw EIdWriteTimeout(sendLimitMs_);
    }
    pendingError_ = lastError_;
}

bool TIdIOHandlerTLS::WaitReadable(int limitMs) {
    if (!session_) return TIdIOHandlerSocket::WaitReadable(limitMs);
    if (!Connected()) throw EIdConnClosedGracefully();
    FlushBeforeRead();
    // Reports readable on purpose: the caller then goes on to ReceiveBytes, which delivers the
    // parked error, whereas false would look like a time-out.
    if (pendingError_ != 0) return true;
    try {
        return session_->WaitReadable(limitMs);
    } catch (const platform::TlsError& error) {
        if (error.Fault() != platform::TlsFault::Socket) RaiseSessionError(error);
        pendingError_ = error.SocketError();
        return true;
    }
}

std::int64_t TIdIOHandlerTLS::ReceiveBytes(void* buffer, std::int64_t count) {
    if (!session_) return TIdIOHandlerSocket::ReceiveBytes(buffer, count);
    if (!Connected()) throw EIdClosedSocket();
    FlushBeforeRead();
    // The parked error is handed over once and cleared, with LastError holding its code.
    if (pendingError_ != 0) {
        lastError_ = pendingError_;
        pendingError_ = 0;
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

std::int64_t TIdIOHandlerTLS::SendBytes(const void* buffer, std::int64_t count) {
    if (!session_) return TIdIOHandlerSocket::SendBytes(buffer, count);
    if (!Connected()) throw EIdClosedSocket();
    unsent_.append(static_cast<const char*>(buffer), static_cast<std::size_t>(count));
    // Reports the full count even when the bytes are only gathered, so a failure to send them may
    // first show in a later send or read.
    return unsent_.size() < RecordBytes || Flush(false) ? count : -1;
}

void TIdIOHandlerTLS::SetSendTimeout(int limitMs) {
    // Kept here for the session's sends and also set on the socket, which serves while there is no
    // session.
    sendLimitMs_ = limitMs;
    TIdIOHandlerSocket::SetSendTimeout(limitMs);
}

int TIdIOHandlerTLS::LastError() const { return session_ ? lastError_ : TIdIOHandlerSocket::LastError(); }
