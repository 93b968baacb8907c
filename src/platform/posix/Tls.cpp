#include "platform/Tls.h"
#include "platform/WaitStop.h"

#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>
#include <optional>
#include <string>

#include "platform/CertificateNames.h"
#include "platform/Deadline.h"
#include "platform/internal/TlsFirstRecord.h"
#include "platform/posix/CertificateCheck.h"

namespace platform {
namespace {


struct SslCtxFree {
    void operator()(SSL_CTX* c) const noexcept { SSL_CTX_free(c); }
};
struct SslFree {
    void operator()(SSL* s) const noexcept { SSL_free(s); }
};
struct BioFree {
    void operator()(BIO* b) const noexcept { BIO_free(b); }
};
struct X509Free {
    void operator()(X509* x) const noexcept { X509_free(x); }
};

// The raw side of the session: the socket, read and written without blocking, with what went wrong.
struct SocketLink {
    SocketId Socket = NoSocket;
    int Error = 0;     // the socket error code of the last failed call
    bool Ended = false;  // a receive returned 0: the peer closed its side
    std::string First;   // the server's first bytes, until they tell whether it speaks TLS at all
    bool Judged = false;
    std::optional<std::string> PlainText;  // what a server without TLS sent first
};

// Plain text where the first TLS record should be ends the handshake at once; what else the
// server sent with it goes into the excerpt that names it.
bool PassesFirstBytes(SocketLink& link, const char* data, std::size_t size) {
    if (link.Judged) return true;
    link.First.append(data, size);
    const internal::FirstBytes verdict = internal::JudgeFirstBytes(link.First);
    if (verdict == internal::FirstBytes::TooFew) return true;
    link.Judged = true;
    link.First.clear();
    if (verdict == internal::FirstBytes::Tls) return true;
    std::string text(data, size);
    char more[256];
    const Result<std::size_t> n = SocketReceive(link.Socket, more, sizeof more);
    if (n) text.append(more, n.Value());
    link.PlainText = internal::PlainTextExcerpt(text);
    return false;
}

int LinkWrite(BIO* bio, const char* data, int length) {
    auto* link = static_cast<SocketLink*>(BIO_get_data(bio));
    BIO_clear_retry_flags(bio);
    const Result<std::size_t> n = SocketSend(link->Socket, data, static_cast<std::size_t>(length));
    if (n) return static_cast<int>(n.Value());
    if (n.Error().Code == sockerr::WouldBlock) BIO_set_retry_write(bio);
    else link->Error = n.Error().Code;
    return -1;
}

int LinkRead(BIO* bio, char* buffer, int length) {
    auto* link = static_cast<SocketLink*>(BIO_get_data(bio));
    BIO_clear_retry_flags(bio);
    const Result<std::size_t> n = SocketReceive(link->Socket, buffer, static_cast<std::size_t>(length));
    if (n && n.Value() > 0) return PassesFirstBytes(*link, buffer, n.Value()) ? static_cast<int>(n.Value()) : -1;
    if (n) link->Ended = true;
    else if (n.Error().Code == sockerr::WouldBlock) BIO_set_retry_read(bio);
    else link->Error = n.Error().Code;
    return n ? 0 : -1;
}

long LinkControl(BIO*, int command, long, void*) {
    // The library flushes after each flight; the socket holds nothing back.
    return command == BIO_CTRL_FLUSH ? 1 : 0;
}

BIO_METHOD* LinkMethod() {
    // Built once and kept for the life of the process, since each BIO_get_new_index call uses up a
    // type number. No create callback is set, so whoever makes a BIO from it must set its data and
    // init flag, as Handshake does.
    static BIO_METHOD* method = [] {
        BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "delvorin socket link");
        BIO_meth_set_write(m, LinkWrite);
        BIO_meth_set_read(m, LinkRead);
        BIO_meth_set_ctrl(m, LinkControl);
        return m;
    }();
    return method;
}

// Only peeks at the queue, so Failure can still read the same error code afterwards.
std::string LibraryError() {
    const unsigned long code = ERR_peek_last_error();
    if (code == 0) return "no reason given";
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

class OpenSslSession final : public TlsSession {
public:
    OpenSslSession(SocketId socket, const TlsClientSettings& settings) : settings_(settings), check_(settings_) {
        link_.Socket = socket;
    }

    void Handshake(int limitMs) {
        ERR_clear_error();
        ctx_.reset(SSL_CTX_new(TLS_client_method()));
        if (!ctx_ || SSL_CTX_set_min_proto_version(ctx_.get(), TLS1_2_VERSION) != 1)
            throw TlsError(TlsFault::Protocol, "cannot set up TLS: " + LibraryError());
        LoadAnchors();
        posix::InstallCertificateCheck(ctx_.get(), check_);
        ssl_.reset(SSL_new(ctx_.get()));
        BIO* bio = BIO_new(LinkMethod());
        if (!ssl_ || bio == nullptr) {
            BIO_free(bio);
            throw TlsError(TlsFault::Protocol, "cannot set up TLS: " + LibraryError());
        }
        BIO_set_data(bio, &link_);
        BIO_set_init(bio, 1);
        SSL_set_bio(ssl_.get(), bio, bio);
        SSL_set_mode(ssl_.get(), SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
        // An address is never sent as a server name.
        if (!IsAddressHost(settings_.HostName)) SSL_set_tlsext_host_name(ssl_.get(), settings_.HostName.c_str());

        const auto deadline = DeadlineAfter(limitMs);
        for (;;) {
            const int rc = SSL_connect(ssl_.get());
            if (rc == 1) break;
            Await(SSL_get_error(ssl_.get(), rc), deadline, true);
        }
        handshakeDone_ = true;
    }

    bool WaitReadable(int limitMs) override {
        if (ended_ || SSL_pending(ssl_.get()) > 0) return true;
        const auto deadline = DeadlineAfter(limitMs);
        for (;;) {
            char byte;
            const int rc = SSL_peek(ssl_.get(), &byte, 1);
            if (rc > 0) return true;
            const int error = SSL_get_error(ssl_.get(), rc);
            if (error == SSL_ERROR_ZERO_RETURN) {
                ended_ = true;
                return true;
            }
            if (!Await(error, deadline, false)) return false;
        }
    }

    std::size_t Receive(void* buffer, std::size_t count) override {
        if (ended_ || count == 0) return 0;
        const int want = static_cast<int>(std::min<std::size_t>(count, INT_MAX));
        for (;;) {
            const int rc = SSL_read(ssl_.get(), buffer, want);
            if (rc > 0) return static_cast<std::size_t>(rc);
            const int error = SSL_get_error(ssl_.get(), rc);
            if (error == SSL_ERROR_ZERO_RETURN) {
                ended_ = true;
                return 0;
            }
            Await(error, Deadline(-1), false);
        }
    }

    void Send(const void* data, std::size_t count, int limitMs) override {
        const char* bytes = static_cast<const char*>(data);
        while (count > 0) {
            const int piece = static_cast<int>(std::min<std::size_t>(count, INT_MAX));
            const int rc = SSL_write(ssl_.get(), bytes, piece);
            if (rc > 0) {
                bytes += rc;
                count -= static_cast<std::size_t>(rc);
                continue;
            }
            // The limit counts from the last progress.
            if (!Await(SSL_get_error(ssl_.get(), rc), DeadlineAfter(limitMs), false))
                throw TlsError(TlsFault::TimedOut, "the server takes no more data");
        }
    }

    void Close() noexcept override {
        // Sends the closing notice once, without waiting for the peer's answer, and leaves the
        // socket open. It is skipped if the handshake never finished or the link has already
        // failed or ended.
        if (ssl_ && handshakeDone_ && link_.Error == 0 && !link_.Ended) SSL_shutdown(ssl_.get());
        ERR_clear_error();
    }

    std::string Version() const override { return ssl_ ? SSL_get_version(ssl_.get()) : std::string(); }
    std::optional<CertificateReport> Unverified() const override { return check_.Unverified; }

private:
    // The session's limits: 0 or less is none.
    static Deadline DeadlineAfter(int limitMs) { return Deadline(limitMs <= 0 ? -1 : limitMs); }

    // Waits for what the library asked for; false when the deadline passed first. Any other
    // outcome of the call raises.
    bool Await(int sslError, const Deadline& deadline, bool handshake) {
        short events = 0;
        if (sslError == SSL_ERROR_WANT_READ) events = POLLIN;
        else if (sslError == SSL_ERROR_WANT_WRITE) events = POLLOUT;
        else throw Failure(sslError, handshake);
        ERR_clear_error();
        pollfd p{static_cast<int>(link_.Socket), events, 0};
        for (;;) {
            const int wait = deadline.LeftMs();
            // Another thread may stop the wait: it goes in slices then.
            if (WaitStopRequested()) throw TlsError(TlsFault::Socket, "the wait was stopped", SocketError(sockerr::Interrupted));
            const bool sliced = WaitStopPossible() && (wait < 0 || wait > WaitStopSliceMs);
            const int rc = poll(&p, 1, sliced ? WaitStopSliceMs : wait);
            if (rc > 0) return true;
            if (rc == 0 && sliced) continue;
            if (rc == 0) {
                if (handshake) throw TlsError(TlsFault::TimedOut, "no answer within the time limit");
                return false;
            }
            if (errno != EINTR) throw TlsError(TlsFault::Socket, "wait failed", SocketError(sockerr::InvalidArgument));
        }
    }

    TlsError Failure(int sslError, bool handshake) {
        const std::string detail = LibraryError();
        const unsigned long code = ERR_peek_last_error();
        ERR_clear_error();
        if (link_.PlainText) return TlsError(TlsFault::PlainText, *link_.PlainText);
        if (check_.Refused) return TlsError(TlsFault::Certificate, check_.Refused->Detail, {}, *check_.Refused);
        if (link_.Error != 0) return TlsError(TlsFault::Socket, "socket error", SocketError(link_.Error));
        const int reason = ERR_GET_REASON(code);
        if (code != 0 && ERR_GET_LIB(code) == ERR_LIB_SSL && reason >= SSL_AD_REASON_OFFSET)
            return TlsError(TlsFault::Alert, SSL_alert_desc_string_long(reason - SSL_AD_REASON_OFFSET));
        if (link_.Ended || sslError == SSL_ERROR_ZERO_RETURN || (sslError == SSL_ERROR_SYSCALL && code == 0))
            return handshake ? TlsError(TlsFault::Closed, "the server closed the connection")
                             : TlsError(TlsFault::Truncated, "the stream ended without the server's closing notice");
        return TlsError(TlsFault::Protocol, detail);
    }

    void LoadAnchors() {
        // Given anchors replace the system's trust store rather than add to it.
        if (settings_.Anchors.Pem.empty()) {
            if (SSL_CTX_set_default_verify_paths(ctx_.get()) != 1)
                throw TlsError(TlsFault::Protocol, "cannot load the system's trust store: " + LibraryError());
            return;
        }
        std::unique_ptr<BIO, BioFree> in(
            BIO_new_mem_buf(settings_.Anchors.Pem.data(), static_cast<int>(settings_.Anchors.Pem.size())));
        X509_STORE* store = SSL_CTX_get_cert_store(ctx_.get());
        int loaded = 0;
        while (in) {
            std::unique_ptr<X509, X509Free> anchor(PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr));
            if (!anchor) break;
            // The store takes its own reference, so the local owner can release the certificate at
            // the end of each pass.
            if (X509_STORE_add_cert(store, anchor.get()) == 1) ++loaded;
        }
        ERR_clear_error();  // the end of the PEM text reads as an error
        if (loaded == 0) throw TlsError(TlsFault::Protocol, "the trust anchors hold no certificate");
    }

    TlsClientSettings settings_;
    posix::CertificateCheck check_;
    SocketLink link_;
    std::unique_ptr<SSL_CTX, SslCtxFree> ctx_;
    std::unique_ptr<SSL, SslFree> ssl_;
    bool handshakeDone_ = false;
    // Set by the peer's closing notice; from then on reads return at once without calling OpenSSL.
    bool ended_ = false;
};

}  // namespace

std::unique_ptr<TlsSession> StartTlsClient(SocketId socket, const TlsClientSettings& settings, int limitMs) {
    const int flags = fcntl(socket, F_GETFL);
    if (flags < 0 || fcntl(socket, F_SETFL, flags | O_NONBLOCK) < 0)
        throw TlsError(TlsFault::Socket, "cannot make the socket non-blocking", SocketError(sockerr::NotSocket));
    auto session = std::make_unique<OpenSslSession>(socket, settings);
    session->Handshake(internal::HandshakeLimit(limitMs, settings));
    return session;
}

}  // namespace platform
