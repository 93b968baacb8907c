#include "platform/CertificateNames.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "platform/Socket.h"

namespace platform {
namespace {

std::string_view WithoutBrackets(std::string_view host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') return host.substr(1, host.size() - 2);
    return host;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The 16 bytes of an IPv6 address in text: hex groups, one "::" at most, an IPv4 tail allowed.
std::optional<std::string> IPv6Bytes(std::string_view text) {
    std::vector<std::uint16_t> head, tail;
    bool gap = false;
    std::vector<std::uint16_t>* groups = &head;
    std::size_t at = 0;
    if (text.substr(0, 2) == "::") {
        gap = true;
        groups = &tail;
        at = 2;
    }
    while (at < text.size()) {
        const std::size_t end = std::min(text.find(':', at), text.size());
        const std::string_view group = text.substr(at, end - at);
        if (end == text.size() && group.find('.') != std::string_view::npos) {
            std::array<std::uint8_t, 4> octets{};
            if (!ParseDottedIPv4(group, octets)) return std::nullopt;
            groups->push_back(static_cast<std::uint16_t>(octets[0] << 8 | octets[1]));
            groups->push_back(static_cast<std::uint16_t>(octets[2] << 8 | octets[3]));
            at = end;
            break;
        }
        if (group.empty() || group.size() > 4) return std::nullopt;
        std::uint16_t value = 0;
        for (const char c : group) {
            const int digit = HexDigit(c);
            if (digit < 0) return std::nullopt;
            value = static_cast<std::uint16_t>(value << 4 | digit);
        }
        groups->push_back(value);
        at = end;
        if (at == text.size()) break;
        if (text.substr(at, 2) == "::") {
            if (gap) return std::nullopt;
            gap = true;
            groups = &tail;
            at += 2;
        } else {
            ++at;
            if (at == text.size()) return std::nullopt;  // a lone trailing colon
        }
    }
    const std::size_t count = head.size() + tail.size();
    if (gap ? count > 7 : count != 8) return std::nullopt;
    std::vector<std::uint16_t> all = head;
    all.resize(8 - tail.size(), 0);
    all.insert(all.end(), tail.begin(), tail.end());
    std::string bytes;
    for (const std::uint16_t g : all) {
        bytes += static_cast<char>(g >> 8);
        bytes += static_cast<char>(g & 0xFF);
    }
    return bytes;
}

// The address's bytes, 4 or 16; nothing for a name.
std::optional<std::string> AddressBytes(std::string_view host) {
    std::array<std::uint8_t, 4> octets{};
    if (ParseDottedIPv4(host, octets)) return std::string(octets.begin(), octets.end());
    return IPv6Bytes(WithoutBrackets(host));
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
