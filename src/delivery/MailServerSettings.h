#pragma once
// The server field and the [SMTP] settings that say how to reach the mail server.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/Tls.h"
#include "smtp/IdSMTP.h"

namespace delivery {

struct MailServerAddress {
    std::string Host;
    std::uint16_t Port = 0;
};

// A blank, a control character or DEL: never part of a host name or address. The send request
// refuses such a field; a job started from the settings finds no such host.
bool HasControlOrBlank(const std::string& text);

// "host" or "host:port" (a name or a dotted address; a port from 1 to 65535), "[v6address]" or
// "[v6address]:port", or a bare IPv6 address (two colons or more), which takes no port. Without a
// port, defaultPort. Raises base::EConvertError for a port that is not one.
MailServerAddress ParseServerField(const std::string& text, std::uint16_t defaultPort);

// A host the field can name: a name or dotted address without ":", "[" or "]", or an IPv6 address.
bool IsServerHost(const std::string& host);

// The settings' texts as a file holds them when they were never changed.
inline constexpr const char* DefaultSecurity = "auto";

// "auto", "starttls", "tls" or "none", in any letter case; empty reads as "auto". Raises
// base::EConvertError for anything else.
TIdSMTPSecurity ParseSecurity(const std::string& text);

// Empty: none. Raises base::EConvertError for a text that is not a SHA-256 fingerprint.
std::optional<platform::Sha256Digest> ParseCertificateSetting(const std::string& text);

}  // namespace delivery
