#include "delivery/MailServerSettings.h"

#include "base/Exception.h"
#include "base/TextUtil.h"

namespace delivery {

bool HasControlOrBlank(const std::string& text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F) return true;
    }
    return false;
}

MailServerAddress ParseServerField(const std::string& text, std::uint16_t defaultPort) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos) return {text, defaultPort};
    const std::string port = text.substr(colon + 1);
    const bool digits = !port.empty() && port.size() <= 5 && port.find_first_not_of("0123456789") == std::string::npos;
    const long value = digits ? std::stol(port) : 0;
    if (colon == 0 || value < 1 || value > 65535)
        throw base::EConvertError("The SMTP server \"" + text +
                                  "\" is not a host or host:port with a port from 1 to 65535.");
    return {text.substr(0, colon), static_cast<std::uint16_t>(value)};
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
