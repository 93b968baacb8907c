/*
 * Words the messages of the TLS exceptions, so what a user reads about a failed certificate,
 * handshake or session is decided here. Each constructor composes its text from the host, and
 * where there is one the fault, and passes both text and host on to its base. The certificate text
 * is the longest: MessageOf joins a phrase from FaultText, the subject and the fingerprint, then
 * adds advice on accepting the certificate unless IsWeak rules that out.
 */
#include "transport/IdTLSException.h"

namespace {

bool IsWeak(platform::CertificateFault fault) {
    return fault == platform::CertificateFault::WeakKey || fault == platform::CertificateFault::WeakSignature;
}

// Returns only the end of a sentence that MessageOf starts with "The TLS certificate of the server
// <host> " and closes with a full stop, so a new phrase must begin with a verb and carry no full
// stop. Other leaves the switch for the general text at the end.
std::string FaultText(const std::string& host, const platform::CertificateReport& report) {
    switch (report.Fault) {
        case platform::CertificateFault::Untrusted:
            return "is not trusted: no trusted authority signed it (" + report.Detail + ")";
        case platform::CertificateFault::Expired: return "has expired";
        case platform::CertificateFault::NotYetValid: return "is not valid yet";
        case platform::CertificateFault::WrongName: return "does not name " + host + ": it was issued for another name";
        case platform::CertificateFault::WeakKey:
            return "has a key too short in its chain (" + report.WeakAlgorithm + ", " +
                   std::to_string(report.WeakKeyBits) + " bits; 2048 at least)";
        case platform::CertificateFault::WeakSignature:
            return "has a signature with the outdated digest " + report.WeakAlgorithm + " in its chain";
        case platform::CertificateFault::Other: break;
    }
    return "failed the check: " + report.Detail;
}

// Closed and Truncated share one sentence and drop the detail; a fault without a case of its own
// shows it as it came.
std::string HandshakeMessage(const std::string& host, platform::TlsFault fault, const std::string& detail) {
    const std::string head = "TLS handshake with " + host + " failed: ";
    switch (fault) {
        case platform::TlsFault::Alert: return head + "the server sent the alert \"" + detail + "\".";
        case platform::TlsFault::Closed:
        case platform::TlsFault::Truncated: return head + "the server closed the connection.";
        case platform::TlsFault::PlainText:
            return head + "the server answers in plain text, as a server without TLS does: \"" + detail + "\".";
        default: return head + detail + ".";
    }
}

}  // namespace

// The base is initialised before report_, so MessageOf reads the report while it is still whole;
// moving it any earlier would empty the message.
EIdTLSCertificateError::EIdTLSCertificateError(const std::string& host, platform::CertificateReport report)
    : EIdTLSError(MessageOf(host, report), host), report_(std::move(report)) {}

std::string EIdTLSCertificateError::MessageOf(const std::string& host, const platform::CertificateReport& report) {
    // With no digest in the report, the text says "unknown" rather than showing an empty
    // fingerprint.
    const std::string fingerprint = report.Sha256.empty() ? std::string("unknown")
                                                          : platform::FingerprintText(report.Sha256);
    std::string text = "The TLS certificate of the server " + host + " " + FaultText(host, report) + ".\r\n";
    text += "Subject: " + (report.Subject.empty() ? std::string("unknown") : report.Subject) + "\r\n";
    text += "SHA-256 fingerprint: " + fingerprint;
    // Accepting the certificate does not make its key longer.
    if (IsWeak(report.Fault)) return text;
    text += "\r\nIf this is the server's own certificate, put this fingerprint into CertificateSHA256 in the [SMTP] "
            "section of Delvorin.INI to accept it.";
    return text;
}

EIdTLSHandshakeError::EIdTLSHandshakeError(const std::string& host, platform::TlsFault fault, const std::string& detail)
    : EIdTLSFaultError(HandshakeMessage(host, fault, detail), host, fault, detail) {}

// Only an alert's detail is quoted, as a name inside the sentence; for another fault it follows
// the colon.
EIdTLSSessionError::EIdTLSSessionError(const std::string& host, platform::TlsFault fault, const std::string& detail)
    : EIdTLSFaultError(fault == platform::TlsFault::Alert
                           ? "The server " + host + " ended the TLS session with the alert \"" + detail + "\"."
                           : "TLS error on the connection to " + host + ": " + detail + ".",
                       host, fault, detail) {}

EIdTLSStreamCut::EIdTLSStreamCut(const std::string& host)
    : EIdTLSError("The TLS connection to " + host + " was cut off: the stream ended without the server's closing notice.",
                  host) {}

EIdTLSNotOffered::EIdTLSNotOffered(const std::string& host)
    : EIdTLSError("The server " + host +
                      " does not offer STARTTLS, and Security=starttls does not allow sending without TLS.",
                  host) {}
