#include "platform/Tls.h"

#define SECURITY_WIN32
#include <winsock2.h>

#include <windows.h>
#include <wincrypt.h>
#include <schannel.h>
#include <security.h>
#include <sspi.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/CertificateNames.h"
#include "platform/Deadline.h"
#include "platform/internal/TlsFirstRecord.h"
#include "platform/win32/CertificateCheck.h"

namespace platform {
namespace {

// The session's limits: 0 or less is none.
Deadline DeadlineAfter(int limitMs) { return Deadline(limitMs <= 0 ? -1 : limitMs); }

constexpr unsigned char AlertRecord = 21;  // the content type of a TLS alert record

// ISC_REQ_ALLOCATE_MEMORY lets Schannel allocate the output tokens, which is why Step and Close
// release them with FreeContextBuffer. The handshake and the closing notice use the same flags.
constexpr DWORD ContextFlags = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT | ISC_REQ_CONFIDENTIALITY |
                               ISC_REQ_EXTENDED_ERROR | ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM |
                               ISC_REQ_MANUAL_CRED_VALIDATION;

// The text takes ten characters and the terminating zero, so 16 bytes are enough. The cast makes
// the signed status fit the %lX format.
std::string StatusCode(SECURITY_STATUS status) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(status));
    return text;
}

// Statuses without words of their own keep their code in the text, so that the cause can still be
// looked up.
std::string HandshakeWords(SECURITY_STATUS status) {
    switch (status) {
        case SEC_E_ALGORITHM_MISMATCH: return "no TLS version or cipher in common with the server";
        case SEC_E_UNSUPPORTED_FUNCTION: return "the server offers no TLS version this program speaks";
        case SEC_E_INVALID_TOKEN:
        case SEC_E_ILLEGAL_MESSAGE: return "the server's answer is no valid TLS";
        case SEC_E_MESSAGE_ALTERED:
        case SEC_E_DECRYPT_FAILURE: return "a TLS record failed its integrity check";
        default: return "the system's TLS could not complete the handshake (" + StatusCode(status) + ")";
    }
}

// The first call only measures and the second converts. As the length is passed explicitly, no
// terminating zero is counted and the string has its exact size. A conversion that fails gives an
// empty string.
std::wstring Widened(const std::string& text) {
    if (text.empty()) return std::wstring();
    const int size = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

// Lets a unique_ptr give back the counted reference to a certificate, also when an exception is
// raised.
struct CertFree {
    void operator()(const CERT_CONTEXT* c) const noexcept { CertFreeCertificateContext(c); }
};
using CertPtr = std::unique_ptr<const CERT_CONTEXT, CertFree>;

class SchannelSession final : public TlsSession {
public:
    SchannelSession(SocketId socket, const TlsClientSettings& settings) : socket_(socket), settings_(settings) {
        // An address is never sent as a server name.
        if (!IsAddressHost(settings.HostName)) target_ = Widened(settings.HostName);
    }

    ~SchannelSession() override {
        // The flags tell which handles exist, as a handshake may raise before either is there. The
        // context goes before the credentials it was made with.
        if (haveContext_) DeleteSecurityContext(&context_);
        if (haveCredentials_) FreeCredentialsHandle(&credentials_);
    }

    SchannelSession(const SchannelSession&) = delete;
    SchannelSession& operator=(const SchannelSession&) = delete;

    void Handshake(int limitMs) {
        // Kept for handshake messages that come later, when no caller is there to give a limit.
        limitMs_ = limitMs;
        AcquireCredentials();
        Negotiate(DeadlineAfter(limitMs), true);
        // The certificate is checked before the version and sizes are asked for, so no application
        // data is sent to a server that fails the check.
        Verify();
        SecPkgContext_ConnectionInfo info{};
        if (QueryContextAttributesW(&context_, SECPKG_ATTR_CONNECTION_INFO, &info) != SEC_E_OK)
            throw TlsError(TlsFault::Protocol, "the system does not tell the TLS version agreed on");
        if ((info.dwProtocol & SP_PROT_TLS1_3_CLIENT) != 0) version_ = "TLSv1.3";
        else if ((info.dwProtocol & SP_PROT_TLS1_2_CLIENT) != 0) version_ = "TLSv1.2";
        else throw TlsError(TlsFault::Protocol, "the server agreed on a TLS version older than 1.2");
        // Send cuts its data into pieces of at most cbMaximumMessage; with 0 it would never get
        // on, so that is refused here.
        if (QueryContextAttributesW(&context_, SECPKG_ATTR_STREAM_SIZES, &sizes_) != SEC_E_OK ||
            sizes_.cbMaximumMessage == 0)
            throw TlsError(TlsFault::Protocol, "the system does not tell the TLS record sizes");
        // Set last: after a handshake that failed at any step, Close sends nothing.
        handshakeDone_ = true;
    }

    bool WaitReadable(int limitMs) override {
        // The end of the stream counts as readable, since Receive then returns 0 at once.
        if (ended_ || plainAt_ < plain_.size()) return true;
        const Deadline deadline = DeadlineAfter(limitMs);
        for (;;) {
            // What has already been read is tried first. A whole record may be waiting in
            // incoming_, and the socket need not become readable again for it.
            if (Decrypt()) return true;
            if (!ReadMore(deadline, false)) return false;
        }
    }

    std::size_t Receive(void* buffer, std::size_t count) override {
        if (count == 0) return 0;
        while (!ended_ && plainAt_ == plain_.size())
            if (!Decrypt()) ReadMore(Deadline(-1), false);
        const std::size_t n = std::min(count, plain_.size() - plainAt_);
        std::memcpy(buffer, plain_.data() + plainAt_, n);
        plainAt_ += n;
        if (plainAt_ == plain_.size()) {
            plain_.clear();
            plainAt_ = 0;
        }
        return n;
    }

    void Send(const void* data, std::size_t count, int limitMs) override {
        const char* bytes = static_cast<const char*>(data);
        // What a timed-out send left of its record goes first: the stream must stay whole.
        SendOutgoing(limitMs);
        while (count > 0) {
            // With a maximum of 16384, for example, 40000 bytes go out as records of 16384, 16384
            // and 7232 bytes.
            const std::size_t piece = std::min<std::size_t>(count, sizes_.cbMaximumMessage);
            // Header, data and trailer lie next to each other in one buffer, because
            // EncryptMessage works in place and the record is then sent as one piece.
            outgoing_.assign(sizes_.cbHeader + piece + sizes_.cbTrailer, '\0');
            char* record = outgoing_.data();
            std::memcpy(record + sizes_.cbHeader, bytes, piece);
            SecBuffer parts[4] = {
                {sizes_.cbHeader, SECBUFFER_STREAM_HEADER, record},
                {static_cast<unsigned long>(piece), SECBUFFER_DATA, record + sizes_.cbHeader},
                {sizes_.cbTrailer, SECBUFFER_STREAM_TRAILER, record + sizes_.cbHeader + piece},
                {0, SECBUFFER_EMPTY, nullptr}};
            SecBufferDesc desc{SECBUFFER_VERSION, 4, parts};
            const SECURITY_STATUS status = EncryptMessage(&context_, 0, &desc, 0);
            if (status != SEC_E_OK) {
                // A record that could not be encrypted must not stay here, or the next Send would
                // put it on the wire.
                outgoing_.clear();
                throw TlsError(TlsFault::Protocol, "cannot encrypt (" + StatusCode(status) + ")");
            }
            // The trailer may come out shorter than the room kept for it. The sizes set by the
            // call give the record's true length.
            outgoing_.resize(parts[0].cbBuffer + parts[1].cbBuffer + parts[2].cbBuffer);
            outgoingAt_ = 0;
            bytes += piece;
            count -= piece;
            SendOutgoing(limitMs);
        }
    }

    void Close() noexcept override {
        if (!handshakeDone_ || linkFailed_ || peerClosed_ || outgoingAt_ < outgoing_.size()) return;
        DWORD type = SCHANNEL_SHUTDOWN;
        SecBuffer control{sizeof type, SECBUFFER_TOKEN, &type};
        SecBufferDesc controlDesc{SECBUFFER_VERSION, 1, &control};
        if (ApplyControlToken(&context_, &controlDesc) != SEC_E_OK) return;
        SecBuffer out{0, SECBUFFER_TOKEN, nullptr};
        SecBufferDesc outDesc{SECBUFFER_VERSION, 1, &out};
        DWORD attributes = 0;
        const SECURITY_STATUS status =
            InitializeSecurityContextW(&credentials_, &context_, Target(), ContextFlags, 0, 0, nullptr, 0, nullptr,
                                       &outDesc, &attributes, nullptr);
        if ((status == SEC_E_OK || status == SEC_I_CONTEXT_EXPIRED) && out.pvBuffer != nullptr && out.cbBuffer > 0)
            static_cast<void>(SocketSend(socket_, out.pvBuffer, out.cbBuffer));  // once, without waiting
        if (out.pvBuffer != nullptr) FreeContextBuffer(out.pvBuffer);
    }

    std::string Version() const override { return version_; }
    std::optional<CertificateReport> Unverified() const override { return unverified_; }

private:
    // An empty name becomes null, which tells Schannel that there is no server name.
    SEC_WCHAR* Target() { return target_.empty() ? nullptr : target_.data(); }

    void AcquireCredentials() {
        SCHANNEL_CRED cred{};
        cred.dwVersion = SCHANNEL_CRED_VERSION;
        // The certificate is checked here, not by the system, so that the test anchors and an
        // accepted fingerprint work as on every other system.
        cred.dwFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS;
        // Versions older than TLS 1.2 are not offered; Handshake also refuses them by the version
        // finally agreed on.
        cred.grbitEnabledProtocols = SP_PROT_TLS1_2_CLIENT | SP_PROT_TLS1_3_CLIENT;
        TimeStamp expiry{};
        SECURITY_STATUS status = AcquireCredentialsHandleW(nullptr, const_cast<SEC_WCHAR*>(UNISP_NAME_W),
                                                           SECPKG_CRED_OUTBOUND, nullptr, &cred, nullptr, nullptr,
                                                           &credentials_, &expiry);
        if (status != SEC_E_OK) {
            // A system without TLS 1.3 refuses to hear of it.
            cred.grbitEnabledProtocols = SP_PROT_TLS1_2_CLIENT;
            status = AcquireCredentialsHandleW(nullptr, const_cast<SEC_WCHAR*>(UNISP_NAME_W), SECPKG_CRED_OUTBOUND,
                                               nullptr, &cred, nullptr, nullptr, &credentials_, &expiry);
        }
        if (status != SEC_E_OK)
            throw TlsError(TlsFault::Protocol, "the system's TLS is not available (" + StatusCode(status) + ")");
        haveCredentials_ = true;
    }

    // The handshake's messages until the context is complete: from the start, or when the server
    // sends handshake messages in the middle of the session.
    void Negotiate(const Deadline& deadline, bool first) {
        deadline_ = deadline;
        bool call = true;
        SECURITY_STATUS status = SEC_I_CONTINUE_NEEDED;
        int askedForCertificate = 0;
        if (first) {
            status = Step(nullptr);
            call = false;
        } else if (incoming_.empty()) {
            // The server asked for a new handshake and waits for the client's hello. Windows makes
            // it from no input; Wine's SChannel (8) wants a record of the server's first and so
            // cannot answer: better said at once than after the read limit.
            status = Step(&context_);
            if (status == SEC_E_INCOMPLETE_MESSAGE && !sentInStep_)
                throw TlsError(TlsFault::Protocol, "the system's TLS cannot answer the server's request for a new "
                                                   "handshake (renegotiation)");
            call = false;
        }
        for (;;) {
            if (call) status = Step(&context_);
            call = true;
            if (status == SEC_E_OK) return;
            // A server that asks for a client certificate gets none: the same input is taken again.
            if (status == SEC_I_INCOMPLETE_CREDENTIALS) {
                if (++askedForCertificate > 2)
                    throw TlsError(TlsFault::Protocol, "the server wants a client certificate, and there is none");
                continue;
            }
            if (status == SEC_E_INCOMPLETE_MESSAGE || (status == SEC_I_CONTINUE_NEEDED && incoming_.empty()))
                ReadMore(deadline, true);
            else if (status != SEC_I_CONTINUE_NEEDED)
                throw TlsError(TlsFault::Protocol, HandshakeWords(status));
        }
    }

    // One call of the handshake on what came in; sends what it produced.
    SECURITY_STATUS Step(CtxtHandle* context) {
        SecBuffer in[2] = {{static_cast<unsigned long>(incoming_.size()), SECBUFFER_TOKEN, incoming_.data()},
                           {0, SECBUFFER_EMPTY, nullptr}};
        SecBufferDesc inDesc{SECBUFFER_VERSION, 2, in};
        SecBuffer out{0, SECBUFFER_TOKEN, nullptr};
        SecBufferDesc outDesc{SECBUFFER_VERSION, 1, &out};
        DWORD attributes = 0;
        const SECURITY_STATUS status = InitializeSecurityContextW(
            &credentials_, context, Target(), ContextFlags, 0, 0, context == nullptr ? nullptr : &inDesc, 0,
            context == nullptr ? &context_ : nullptr, &outDesc, &attributes, nullptr);
        if (context == nullptr && (status == SEC_E_OK || status == SEC_I_CONTINUE_NEEDED)) haveContext_ = true;
        std::string token;
        if (out.pvBuffer != nullptr) {
            token.assign(static_cast<const char*>(out.pvBuffer), out.cbBuffer);
            FreeContextBuffer(out.pvBuffer);
        }
        if (status != SEC_E_INCOMPLETE_MESSAGE && status != SEC_I_INCOMPLETE_CREDENTIALS && context != nullptr) {
            if (in[1].BufferType == SECBUFFER_EXTRA && in[1].cbBuffer <= incoming_.size())
                incoming_.erase(0, incoming_.size() - in[1].cbBuffer);
            else incoming_.clear();
        }
        sentInStep_ = !token.empty();
        if (!token.empty()) {
            if (FAILED(status)) static_cast<void>(SocketSend(socket_, token.data(), token.size()));  // its alert, if it can go
            else SendAll(token.data(), token.size(), deadline_, true);
        }
        return status;
    }

    void Verify() {
        PCCERT_CONTEXT remote = nullptr;
        if (QueryContextAttributesW(&context_, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &remote) != SEC_E_OK ||
            remote == nullptr) {
            CertificateReport report;
            report.Detail = "the server sent no certificate";
            return KeepOrRefuse(report);
        }
        const CertPtr certificate(remote);
        if (const auto fault = win32::CheckCertificate(certificate.get(), settings_)) KeepOrRefuse(*fault);
    }

    void KeepOrRefuse(const CertificateReport& fault) {
        if (!settings_.KeepUnverified) throw TlsError(TlsFault::Certificate, fault.Detail, {}, fault);
        unverified_ = fault;
    }

    // Turns what came in into plaintext; true when some came, or the session's end.
    bool Decrypt() {
        while (!incoming_.empty() && !ended_) {
            SecBuffer parts[4] = {{static_cast<unsigned long>(incoming_.size()), SECBUFFER_DATA, incoming_.data()},
                                  {0, SECBUFFER_EMPTY, nullptr},
                                  {0, SECBUFFER_EMPTY, nullptr},
                                  {0, SECBUFFER_EMPTY, nullptr}};
            SecBufferDesc desc{SECBUFFER_VERSION, 4, parts};
            const bool alertRecord = static_cast<unsigned char>(incoming_[0]) == AlertRecord;
            const SECURITY_STATUS status = DecryptMessage(&context_, &desc, 0, nullptr);
            if (status == SEC_E_INCOMPLETE_MESSAGE) return false;
            if (status == SEC_I_CONTEXT_EXPIRED) {
                // The server's closing notice.
                ended_ = true;
                incoming_.clear();
                return true;
            }
            if (status != SEC_E_OK && status != SEC_I_RENEGOTIATE)
                throw TlsError(TlsFault::Protocol, status == SEC_E_MESSAGE_ALTERED || status == SEC_E_DECRYPT_FAILURE
                                                       ? "a TLS record failed its integrity check"
                                                       : "a broken TLS record (" + StatusCode(status) + ")");
            const std::size_t plainBefore = plain_.size();
            std::string extra;
            for (const SecBuffer& part : parts) {
                if (part.BufferType == SECBUFFER_DATA && part.pvBuffer != nullptr)
                    plain_.append(static_cast<const char*>(part.pvBuffer), part.cbBuffer);
                else if (part.BufferType == SECBUFFER_EXTRA && part.pvBuffer != nullptr)
                    extra.assign(static_cast<const char*>(part.pvBuffer), part.cbBuffer);
            }
            incoming_.swap(extra);
            // Wine's SChannel takes the closing notice as an empty record (SEC_E_OK) where Windows
            // says SEC_I_CONTEXT_EXPIRED; an alert that leaves no error is the end all the same.
            if (status == SEC_E_OK && alertRecord && plain_.size() == plainBefore) {
                ended_ = true;
                incoming_.clear();
                return true;
            }
            if (status == SEC_I_RENEGOTIATE) {
                // Handshake messages after the handshake (a TLS 1.3 session ticket, say): the
                // context takes them, and a certificate that came with them is checked as the first.
                Negotiate(DeadlineAfter(limitMs_), false);
                Verify();
            }
            if (plainAt_ < plain_.size()) return true;
        }
        return ended_;
    }

    // Appends what the socket has, waiting for it until the deadline. False when the deadline
    // passed first, outside the handshake; raises otherwise.
    bool ReadMore(const Deadline& deadline, bool handshake) {
        for (;;) {
            char chunk[16 * 1024 + 512];
            const Result<std::size_t> n = SocketReceive(socket_, chunk, sizeof chunk);
            if (n && n.Value() > 0) {
                incoming_.append(chunk, n.Value());
                JudgeFirstBytes();
                return true;
            }
            if (n) {
                peerClosed_ = true;
                if (handshake) throw TlsError(TlsFault::Closed, "the server closed the connection");
                throw TlsError(TlsFault::Truncated, "the stream ended without the server's closing notice");
            }
            const int error = n.Error().Code;
            if (error != sockerr::WouldBlock) {
                linkFailed_ = true;
                throw TlsError(TlsFault::Socket, "socket error", SocketError(error));
            }
            const Result<bool> readable = SocketWaitReadable(socket_, deadline.LeftMs());
            if (!readable) {
                linkFailed_ = true;
                throw TlsError(TlsFault::Socket, "wait failed", readable.Error());
            }
            if (!readable.Value()) {
                if (handshake) throw TlsError(TlsFault::TimedOut, "no answer within the time limit");
                return false;
            }
        }
    }

    // A server without TLS is told by its first bytes; the system's TLS would wait for the rest of
    // a record that never comes.
    void JudgeFirstBytes() {
        if (firstJudged_) return;
        const internal::FirstBytes verdict = internal::JudgeFirstBytes(incoming_);
        if (verdict == internal::FirstBytes::NotTls)
            throw TlsError(TlsFault::PlainText, internal::PlainTextExcerpt(incoming_));
        firstJudged_ = verdict == internal::FirstBytes::Tls;
    }

    void SendOutgoing(int limitMs) {
        // The position moves on after each partial send. A raise in between leaves the rest of the
        // record in place, and the next Send begins with it.
        while (outgoingAt_ < outgoing_.size()) {
            // The limit counts from the last progress.
            outgoingAt_ += SendSome(outgoing_.data() + outgoingAt_, outgoing_.size() - outgoingAt_,
                                    DeadlineAfter(limitMs), false);
        }
        outgoing_.clear();
        outgoingAt_ = 0;
    }

    void SendAll(const char* data, std::size_t count, const Deadline& deadline, bool handshake) {
        // Unlike in SendOutgoing, one deadline covers all the bytes, however many steps it takes.
        for (std::size_t sent = 0; sent < count;) sent += SendSome(data + sent, count - sent, deadline, handshake);
    }

    // Some bytes at least, waiting for the socket to take them until the deadline.
    std::size_t SendSome(const char* data, std::size_t count, const Deadline& deadline, bool handshake) {
        for (;;) {
            const Result<std::size_t> n = SocketSend(socket_, data, count);
            if (n && n.Value() > 0) return n.Value();
            const int error = n ? sockerr::WouldBlock : n.Error().Code;
            if (error != sockerr::WouldBlock) {
                linkFailed_ = true;
                throw TlsError(TlsFault::Socket, "socket error", SocketError(error));
            }
            const Result<bool> writable = SocketWaitWritable(socket_, deadline.LeftMs());
            if (!writable) {
                linkFailed_ = true;
                throw TlsError(TlsFault::Socket, "wait failed", writable.Error());
            }
            if (!writable.Value())
                throw TlsError(TlsFault::TimedOut,
                               handshake ? "no answer within the time limit" : "the server takes no more data");
        }
    }

    SocketId socket_;
    TlsClientSettings settings_;
    std::wstring target_;
    CredHandle credentials_{};
    CtxtHandle context_{};
    bool haveCredentials_ = false;
    bool haveContext_ = false;
    bool handshakeDone_ = false;
    SecPkgContext_StreamSizes sizes_{};
    std::string version_;
    int limitMs_ = 0;             // of the handshake, for one in the middle of the session too
    Deadline deadline_{-1};       // of the handshake going on, for its messages' sends
    std::string incoming_;        // from the socket, not yet decrypted
    std::string plain_;           // decrypted, read up to plainAt_
    std::size_t plainAt_ = 0;
    std::string outgoing_;        // an encrypted record, sent up to outgoingAt_
    std::size_t outgoingAt_ = 0;
    bool ended_ = false;          // the server's closing notice came
    bool peerClosed_ = false;     // the socket reached its end
    bool linkFailed_ = false;     // a socket call failed
    bool firstJudged_ = false;    // the server's first bytes began a TLS record
    bool sentInStep_ = false;     // the last handshake step had something to send
    std::optional<CertificateReport> unverified_;  // the check's finding, for a session kept without proof
};

}  // namespace

std::unique_ptr<TlsSession> StartTlsClient(SocketId socket, const TlsClientSettings& settings, int limitMs) {
    if (const Result<void> set = SocketSetNonBlocking(socket, true); !set)
        throw TlsError(TlsFault::Socket, "cannot make the socket non-blocking", set.Error());
    auto session = std::make_unique<SchannelSession>(socket, settings);
    session->Handshake(internal::HandshakeLimit(limitMs, settings));
    return session;
}

}  // namespace platform
