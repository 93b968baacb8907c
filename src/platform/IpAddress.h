#pragma once
// Numeric addresses of both families, read from and written as text; no system call.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class IpFamily { V4, V6 };

struct IpAddress {
    IpFamily Family = IpFamily::V4;
    std::array<std::uint8_t, 16> Bytes{};  // an IPv4 address in the first four

    bool operator==(const IpAddress&) const = default;
};

IpAddress MakeIPv4(const std::array<std::uint8_t, 4>& octets);

// Eight groups of one to four hex digits separated by ":", one run of them shortened to "::", the
// last two groups perhaps written as a dotted IPv4 address. A zone ("%eth0") is not taken.
bool ParseIPv6(std::string_view text, std::array<std::uint8_t, 16>& bytes);
inline bool IsIPv6Literal(std::string_view text) {
    std::array<std::uint8_t, 16> bytes{};
    return ParseIPv6(text, bytes);
}

// A dotted IPv4 address or an IPv6 one.
std::optional<IpAddress> ParseIpAddress(std::string_view text);

// Dotted for IPv4; for IPv6 the short form: lower-case hex without leading zeros, the longest run
// of two or more zero groups (the first of equals) as "::", an IPv4-mapped address with its dotted tail.
std::string IpAddressText(const IpAddress& address);

// 127.0.0.0/8 and ::1, and 127.0.0.0/8 mapped into IPv6.
bool IsLoopbackAddress(const IpAddress& address);

}  // namespace platform
