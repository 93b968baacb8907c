#pragma once
// TLS on the client side of one connected TCP socket: the handshake with the check of the server's
// certificate, then encrypted reads and writes on the same socket.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/DateTime.h"
#include "base/Exception.h"
#include "platform/Socket.h"
#include "platform/SysError.h"

namespace platform {

using Sha256Digest = std::array<std::uint8_t, 32>;

// Whom the certificate check trusts. Tests trust their own authority and nothing else.
struct TlsTrustAnchors {
    std::string Pem;  // PEM certificates trusted as the only authorities; empty: the system's trust store
};

struct TlsClientSettings {
    std::string HostName;  // sent as the server name unless it is an address; the certificate must name it
    TlsTrustAnchors Anchors;
    // A certificate with this fingerprint is trusted as it is, whoever signed it, whatever its dates
    // and names: for a server with a certificate of its own. Its key must still be strong enough.
    std::optional<Sha256Digest> AcceptedCertificate;
    // The whole handshake, every wait in it together, ends within this, whatever limit the caller
    // gives: a server that trickles must not hold the job for the read limit's ten minutes.
    int HandshakeLimitMs = 60000;
    // A certificate that fails the check still gives the session, and the session tells what the
    // check found: encryption without the server's proof of identity, for a relay that is sent no
    // secret and would otherwise be spoken to in plain text.
    bool KeepUnverified = false;
};

enum class TlsFault {
    Socket,       // a socket call failed; SocketError() holds its code and text
    TimedOut,     // no progress within the limit
    Closed,       // the peer closed the connection before the handshake was done
    Truncated,    // the stream ended without the peer's closing notice
    Alert,        // the peer ended the session with an alert
    Protocol,     // no version or cipher in common, or a broken record
    PlainText,    // the server's first bytes are no TLS record: a server without TLS on that port
    Certificate,  // the server's certificate failed the check
};

enum class CertificateFault {
    Untrusted,
    Expired,
    NotYetValid,
    WrongName,
    WeakKey,        // an RSA or DSA key of the chain is shorter than 2048 bits
    WeakSignature,  // a certificate below the root is signed with an outdated digest (SHA-1, MD5)
    Other,
};

// What the check found, and what the server's own certificate says of itself: enough for the
// engineer to decide whether to trust it.
struct CertificateReport {
    CertificateFault Fault = CertificateFault::Other;
    std::string Subject;  // of the server's own certificate, on one line
    std::string Issuer;   // the same of its issuer
    base::TDateTime NotBefore = 0;  // its validity, in UTC; 0 where unknown
    base::TDateTime NotAfter = 0;
    std::string Sha256;   // its fingerprint, 64 lower-case hex digits
    std::string WeakAlgorithm;  // WeakKey: "RSA" or "DSA"; WeakSignature: the digest, "SHA-1" or "MD5"
    int WeakKeyBits = 0;        // WeakKey: the key's length
    std::string Detail;   // the fault in the words of the TLS library or of the check
};

class TlsError : public base::Exception {
public:
    TlsError(TlsFault fault, std::string detail, SysError socketError = {}, CertificateReport certificate = {})
        : base::Exception(std::move(detail)), fault_(fault), socketError_(std::move(socketError)),
          certificate_(std::move(certificate)) {}
    TlsFault Fault() const noexcept { return fault_; }
    const SysError& SocketError() const noexcept { return socketError_; }
    const CertificateReport& Certificate() const noexcept { return certificate_; }

private:
    TlsFault fault_;
    SysError socketError_;
    CertificateReport certificate_;
};

class TlsSession {
public:
    virtual ~TlsSession() = default;
    // True once plaintext can be read or the peer has ended the session; false when limitMs (0 or
    // less: no limit) passed first. Raises TlsError.
    virtual bool WaitReadable(int limitMs) = 0;
    // At most count bytes; 0 once the peer has ended the session with its closing notice.
    virtual std::size_t Receive(void* buffer, std::size_t count) = 0;
    // All count bytes; raises TlsError TimedOut when the socket takes nothing for limitMs (0 or
    // less: no limit).
    virtual void Send(const void* data, std::size_t count, int limitMs) = 0;
    // Sends the closing notice when it can go at once; never waits, never raises.
    virtual void Close() noexcept = 0;
    // The protocol version agreed on, such as "TLSv1.3".
    virtual std::string Version() const = 0;
    // What the check found against the certificate of a session kept with KeepUnverified; none when
    // the certificate passed.
    virtual std::optional<CertificateReport> Unverified() const = 0;
};

// The handshake (TLS 1.2 or newer) on a connected socket; each wait in it is bounded by limitMs (0 or
// less: no limit). Raises TlsError; the socket is left to the caller either way.
std::unique_ptr<TlsSession> StartTlsClient(SocketId socket, const TlsClientSettings& settings, int limitMs);

// 64 hex digits, upper or lower case, with or without a colon between each pair.
std::optional<Sha256Digest> ParseSha256Fingerprint(std::string_view text);
// Upper-case pairs joined by colons, as certificate viewers show them.
std::string FingerprintText(const Sha256Digest& digest);
std::string FingerprintText(std::string_view hex);

}  // namespace platform
