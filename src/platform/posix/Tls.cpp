#include "platform/Tls.h"
#include "platform/WaitStop.h"

#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <memory>

#include "platform/internal/TlsDigest.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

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
};

int LinkWrite(BIO* bio, const char* data, int length) {
    auto* link = static_cast<SocketLink*>(BIO_get_data(bio));
    BIO_clear_retry_flags(bio);
    const std::int64_t n = SocketSend(link->Socket, data, static_cast<std::size_t>(length));
    if (n >= 0) return static_cast<int>(n);
    if (LastSocketError() == sockerr::WouldBlock) BIO_set_retry_write(bio);
    else link->Error = LastSocketError();
    return -1;
}

int LinkRead(BIO* bio, char* buffer, int length) {
    auto* link = static_cast<SocketLink*>(BIO_get_data(bio));
    BIO_clear_retry_flags(bio);
    const std::int64_t n = SocketReceive(link->Socket, buffer, static_cast<std::size_t>(length));
    if (n > 0) return static_cast<int>(n);
    if (n == 0) link->Ended = true;
    else if (LastSocketError() == sockerr::WouldBlock) BIO_set_retry_read(bio);
    else link->Error = LastSocketError();
    return n == 0 ? 0 : -1;
}

long LinkControl(BIO*, int command, long, void*) {
    // The library flushes after each flight; the socket holds nothing back.
    return command == BIO_CTRL_FLUSH ? 1 : 0;
}

BIO_METHOD* LinkMethod() {
    static BIO_METHOD* method = [] {
        BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "delvorin socket link");
        BIO_meth_set_write(m, LinkWrite);
        BIO_meth_set_read(m, LinkRead);
        BIO_meth_set_ctrl(m, LinkControl);
        return m;
    }();
    return method;
}

std::string LibraryError() {
    const unsigned long code = ERR_peek_last_error();
    if (code == 0) return "no reason given";
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

std::string SubjectOf(X509* certificate) {
    std::unique_ptr<BIO, BioFree> out(BIO_new(BIO_s_mem()));
    if (!out || X509_NAME_print_ex(out.get(), X509_get_subject_name(certificate), 0, XN_FLAG_RFC2253) < 0)
        return std::string();
    char* data = nullptr;
    const long size = BIO_get_mem_data(out.get(), &data);
    return size > 0 ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

bool DigestOf(X509* certificate, Sha256Digest& digest) {
    unsigned int length = 0;
    return X509_digest(certificate, EVP_sha256(), digest.data(), &length) == 1 && length == digest.size();
}

CertificateFault FaultOf(int verifyError) {
    switch (verifyError) {
        case X509_V_ERR_CERT_HAS_EXPIRED: return CertificateFault::Expired;
        case X509_V_ERR_CERT_NOT_YET_VALID: return CertificateFault::NotYetValid;
        case X509_V_ERR_HOSTNAME_MISMATCH:
        case X509_V_ERR_IP_ADDRESS_MISMATCH: return CertificateFault::WrongName;
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        case X509_V_ERR_CERT_UNTRUSTED:
        case X509_V_ERR_CERT_SIGNATURE_FAILURE:
        case X509_V_ERR_INVALID_CA: return CertificateFault::Untrusted;
        default: return CertificateFault::Other;
    }
}

bool IsAddress(const std::string& host) { return IsDottedIPv4(host); }

class OpenSslSession final : public TlsSession {
public:
    OpenSslSession(SocketId socket, const TlsClientSettings& settings) : settings_(settings) {
        link_.Socket = socket;
    }

    void Handshake(int limitMs) {
        ERR_clear_error();
        ctx_.reset(SSL_CTX_new(TLS_client_method()));
        if (!ctx_ || SSL_CTX_set_min_proto_version(ctx_.get(), TLS1_2_VERSION) != 1)
            throw TlsError(TlsFault::Protocol, "cannot set up TLS: " + LibraryError());
        LoadAnchors();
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
        SSL_set_app_data(ssl_.get(), this);
        NameTheServer();
        SSL_set_verify(ssl_.get(), SSL_VERIFY_PEER, &OpenSslSession::Verify);

        const auto deadline = Deadline(limitMs);
        for (;;) {
            const int rc = SSL_connect(ssl_.get());
            if (rc == 1) break;
            Await(SSL_get_error(ssl_.get(), rc), deadline, true);
        }
        handshakeDone_ = true;
    }

    bool WaitReadable(int limitMs) override {
        if (ended_ || SSL_pending(ssl_.get()) > 0) return true;
        const auto deadline = Deadline(limitMs);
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
            Await(error, std::nullopt, false);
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
            if (!Await(SSL_get_error(ssl_.get(), rc), Deadline(limitMs), false))
                throw TlsError(TlsFault::TimedOut, "the server takes no more data");
        }
    }

    void Close() noexcept override {
        if (ssl_ && handshakeDone_ && link_.Error == 0 && !link_.Ended) SSL_shutdown(ssl_.get());
        ERR_clear_error();
    }

    std::string Version() const override { return ssl_ ? SSL_get_version(ssl_.get()) : std::string(); }

private:
    using Deadline_t = std::optional<Clock::time_point>;

    static Deadline_t Deadline(int limitMs) {
        if (limitMs <= 0) return std::nullopt;
        return Clock::now() + std::chrono::milliseconds(limitMs);
    }

    // Waits for what the library asked for; false when the deadline passed first. Any other
    // outcome of the call raises.
    bool Await(int sslError, const Deadline_t& deadline, bool handshake) {
        short events = 0;
        if (sslError == SSL_ERROR_WANT_READ) events = POLLIN;
        else if (sslError == SSL_ERROR_WANT_WRITE) events = POLLOUT;
        else throw Failure(sslError, handshake);
        ERR_clear_error();
        pollfd p{static_cast<int>(link_.Socket), events, 0};
        for (;;) {
            int wait = -1;
            if (deadline) {
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
                wait = left > 0 ? static_cast<int>(left) : 0;
            }
            // Another thread may stop the wait: it goes in slices then.
            if (WaitStopRequested()) throw TlsError(TlsFault::Socket, "the wait was stopped", sockerr::Interrupted);
            const bool sliced = WaitStopPossible() && (wait < 0 || wait > WaitStopSliceMs);
            const int rc = poll(&p, 1, sliced ? WaitStopSliceMs : wait);
            if (rc > 0) return true;
            if (rc == 0 && sliced) continue;
            if (rc == 0) {
                if (handshake) throw TlsError(TlsFault::TimedOut, "no answer within the time limit");
                return false;
            }
            if (errno != EINTR) throw TlsError(TlsFault::Socket, "wait failed", sockerr::InvalidArgument);
        }
    }

    TlsError Failure(int sslError, bool handshake) {
        const std::string detail = LibraryError();
        const unsigned long code = ERR_peek_last_error();
        ERR_clear_error();
        if (certificate_) return TlsError(TlsFault::Certificate, certificate_->Detail, 0, *certificate_);
        if (link_.Error != 0) return TlsError(TlsFault::Socket, "socket error", link_.Error);
        const int reason = ERR_GET_REASON(code);
        if (code != 0 && ERR_GET_LIB(code) == ERR_LIB_SSL && reason >= SSL_AD_REASON_OFFSET)
            return TlsError(TlsFault::Alert, SSL_alert_desc_string_long(reason - SSL_AD_REASON_OFFSET));
        if (link_.Ended || sslError == SSL_ERROR_ZERO_RETURN || (sslError == SSL_ERROR_SYSCALL && code == 0))
            return handshake ? TlsError(TlsFault::Closed, "the server closed the connection")
                             : TlsError(TlsFault::Truncated, "the stream ended without the server's closing notice");
        return TlsError(TlsFault::Protocol, detail);
    }

    void LoadAnchors() {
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
            if (X509_STORE_add_cert(store, anchor.get()) == 1) ++loaded;
        }
        ERR_clear_error();  // the end of the PEM text reads as an error
        if (loaded == 0) throw TlsError(TlsFault::Protocol, "the trust anchors hold no certificate");
    }

    void NameTheServer() {
        const std::string& host = settings_.HostName;
        X509_VERIFY_PARAM* param = SSL_get0_param(ssl_.get());
        X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        // An address is never sent as a server name; the certificate must carry it as an address.
        if (IsAddress(host)) {
            X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str());
            return;
        }
        SSL_set_tlsext_host_name(ssl_.get(), host.c_str());
        X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size());
    }

    // Keeps the first fault of the chain; a certificate with the accepted fingerprint passes whole.
    static int Verify(int preverified, X509_STORE_CTX* store) {
        SSL* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
        auto* self = static_cast<OpenSslSession*>(SSL_get_app_data(ssl));
        X509* leaf = X509_STORE_CTX_get0_cert(store);
        Sha256Digest digest{};
        const bool digested = leaf != nullptr && DigestOf(leaf, digest);
        if (digested && self->settings_.AcceptedCertificate && *self->settings_.AcceptedCertificate == digest)
            return 1;
        if (preverified) return 1;
        if (!self->certificate_) {
            const int error = X509_STORE_CTX_get_error(store);
            CertificateReport report;
            report.Fault = FaultOf(error);
            report.Detail = X509_verify_cert_error_string(error);
            if (leaf != nullptr) report.Subject = SubjectOf(leaf);
            if (digested) report.Sha256 = internal::HexOf(digest);
            self->certificate_ = report;
        }
        return 0;
    }

    TlsClientSettings settings_;
    SocketLink link_;
    std::unique_ptr<SSL_CTX, SslCtxFree> ctx_;
    std::unique_ptr<SSL, SslFree> ssl_;
    std::optional<CertificateReport> certificate_;
    bool handshakeDone_ = false;
    bool ended_ = false;
};

}  // namespace

std::unique_ptr<TlsSession> StartTlsClient(SocketId socket, const TlsClientSettings& settings, int limitMs) {
    const int flags = fcntl(socket, F_GETFL);
    if (flags < 0 || fcntl(socket, F_SETFL, flags | O_NONBLOCK) < 0)
        throw TlsError(TlsFault::Socket, "cannot make the socket non-blocking", sockerr::NotSocket);
    auto session = std::make_unique<OpenSslSession>(socket, settings);
    session->Handshake(limitMs);
    return session;
}

}  // namespace platform
