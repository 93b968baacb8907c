/*
 * Turns the texts of the server field and the mail settings into a host and port, a TLS mode and a
 * fingerprint to accept. What does not read raises EConvertError; the mail job parses all three
 * before it connects, so a bad setting opens no session. ParseServerField only splits the host
 * off; judging it is left to IsServerHost.
 */
#include "delivery/MailServerSettings.h"

#include "base/Exception.h"
#include "base/TextUtil.h"
#include "platform/IpAddress.h"

namespace delivery {

bool HasControlOrBlank(const std::string& text) {
    for (const char c : text) {
        // As a signed char, a byte from 0x80 up would be negative and pass for a control
        // character.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F) return true;
    }
    return false;
}

namespace {

[[noreturn]] void RefusePort(const std::string& text) {
    throw base::EConvertError("The SMTP server \"" + text +
                              "\" is not a host or host:port with a port from 1 to 65535.");
}

std::uint16_t PortOf(const std::string& text, const std::string& port) {
    // Five digits at most keep stol within range. An empty port, a sign or a letter gives 0, which
    // the range check below refuses together with 65536 to 99999.
    const bool digits = !port.empty() && port.size() <= 5 && port.find_first_not_of("0123456789") == std::string::npos;
    const long value = digits ? std::stol(port) : 0;
    if (value < 1 || value > 65535) RefusePort(text);
    return static_cast<std::uint16_t>(value);
}

}  // namespace

MailServerAddress ParseServerField(const std::string& text, std::uint16_t defaultPort) {
    // "[address]" or "[address]:port": the brackets keep an IPv6 address's colons from the port's.
    const std::size_t close = text.find(']');
    if (!text.empty() && text[0] == '[' && close != std::string::npos &&
        (close + 1 == text.size() || text[close + 1] == ':')) {
        // For "[::1]:587" close is 4: the host is the 3 characters "::1", and the port text starts
        // at 6, past the bracket and the colon.
        const std::string host = text.substr(1, close - 1);
        if (close + 1 == text.size()) return {host, defaultPort};
        return {host, PortOf(text, text.substr(close + 2))};
    }
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos) return {text, defaultPort};
    // A name holds no colon, so two or more make a bare IPv6 address, which never has a port.
    if (text.find(':') != colon) return {text, defaultPort};
    // ":25" names a port but no host.
    if (colon == 0) RefusePort(text);
    return {text.substr(0, colon), PortOf(text, text.substr(colon + 1))};
}

bool IsServerHost(const std::string& host) {
    if (host.empty() || HasControlOrBlank(host)) return false;
    // Brackets are gone once ParseServerField has split the field, so an IPv6 host arrives here
    // bare.
    return host.find_first_of(":[]") == std::string::npos || platform::IsIPv6Literal(host);
}

TIdSMTPSecurity ParseSecurity(const std::string& text) {
    if (text.empty() || base::SameText(text, "auto")) return TIdSMTPSecurity::Auto;
    if (base::SameText(text, "starttls")) return TIdSMTPSecurity::StartTLS;
    if (base::SameText(text, "tls")) return TIdSMTPSecurity::ImplicitTLS;
    if (base::SameText(text, "none")) return TIdSMTPSecurity::None;
    throw base::EConvertError("Security=" + text +
                              " in the [SMTP] settings is not one of auto, starttls, tls and none.");
}

std::optional<platform::Sha256Digest> ParseCertificateSetting(const std::string& text) {
    if (text.empty()) return std::nullopt;
    const auto digest = platform::ParseSha256Fingerprint(text);
    if (!digest)
        throw base::EConvertError("CertificateSHA256=" + text +
                                  " in the [SMTP] settings is not a SHA-256 fingerprint: 64 hex digits, with or "
                                  "without colons.");
    return digest;
}

}  // namespace delivery
