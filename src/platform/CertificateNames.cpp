#include "platform/CertificateNames.h"

#include <algorithm>
#include <optional>

#include "platform/IpAddress.h"
#include "platform/Socket.h"

namespace platform {
namespace {

std::string_view WithoutBrackets(std::string_view host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') return host.substr(1, host.size() - 2);
    return host;
}

// The address's bytes, 4 or 16; nothing for a name.
std::optional<std::string> AddressBytes(std::string_view host) {
    const std::optional<IpAddress> address = ParseIpAddress(WithoutBrackets(host));
    if (!address) return std::nullopt;
    const std::size_t size = address->Family == IpFamily::V4 ? 4 : 16;
    return std::string(address->Bytes.begin(), address->Bytes.begin() + size);
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return Lower(x) == Lower(y);
           });
}

bool PrintableAscii(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c > 0x20 && c < 0x7f; });
}

bool NameMatches(std::string_view pattern, std::string_view host) {
    if (!PrintableAscii(pattern)) return false;
    if (pattern.substr(0, 2) != "*.") return pattern.find('*') == std::string_view::npos && EqualNoCase(pattern, host);
    const std::string_view suffix = pattern.substr(2);
    if (suffix.find('.') == std::string_view::npos || suffix.find('*') != std::string_view::npos) return false;
    const std::size_t dot = host.find('.');
    return dot != std::string_view::npos && dot > 0 && EqualNoCase(host.substr(dot + 1), suffix);
}

}  // namespace

bool IsAddressHost(std::string_view host) {
    // Anything with a colon is no host name, whether or not it reads as an address.
    return IsDottedIPv4(host) || host.find(':') != std::string_view::npos;
}

bool CertificateNamesHost(const CertificateNames& names, std::string_view host) {
    if (IsAddressHost(host)) {
        const std::optional<std::string> bytes = AddressBytes(host);
        return bytes && std::find(names.Addresses.begin(), names.Addresses.end(), *bytes) != names.Addresses.end();
    }
    if (!PrintableAscii(host) || host.find('*') != std::string_view::npos) return false;
    const std::vector<std::string>& candidates = names.Dns.empty() ? names.CommonNames : names.Dns;
    return std::any_of(candidates.begin(), candidates.end(),
                       [&](const std::string& pattern) { return NameMatches(pattern, host); });
}

}  // namespace platform
