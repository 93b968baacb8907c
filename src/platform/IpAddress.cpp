#include "platform/IpAddress.h"

#include <cstddef>
#include <vector>

#include "base/TextUtil.h"
#include "platform/Socket.h"

namespace platform {

namespace {

// The groups of one side of "::"; the last may be a dotted IPv4 address when dottedTail allows.
bool ParseGroups(std::string_view part, bool dottedTail, std::vector<std::uint16_t>& groups) {
    if (part.empty()) return true;
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = part.find(':', start);
        const std::string_view group = part.substr(start, colon == std::string_view::npos ? colon : colon - start);
        if (colon == std::string_view::npos && dottedTail && group.find('.') != std::string_view::npos) {
            std::array<std::uint8_t, 4> octets{};
            if (!ParseDottedIPv4(group, octets)) return false;
            groups.push_back(static_cast<std::uint16_t>(octets[0] << 8 | octets[1]));
            groups.push_back(static_cast<std::uint16_t>(octets[2] << 8 | octets[3]));
            return true;
        }
        if (group.empty() || group.size() > 4) return false;
        unsigned value = 0;
        for (const char c : group) {
            const int digit = base::HexValue(c);
            if (digit < 0) return false;
            value = value * 16 + static_cast<unsigned>(digit);
        }
        groups.push_back(static_cast<std::uint16_t>(value));
        if (colon == std::string_view::npos) return true;
        start = colon + 1;
    }
}

bool IsIPv4Mapped(const std::array<std::uint8_t, 16>& b) {
    for (std::size_t i = 0; i < 10; ++i) {
        if (b[i] != 0) return false;
    }
    return b[10] == 0xFF && b[11] == 0xFF;
}

}  // namespace

IpAddress MakeIPv4(const std::array<std::uint8_t, 4>& octets) {
    IpAddress address;
    for (std::size_t i = 0; i < octets.size(); ++i) address.Bytes[i] = octets[i];
    return address;
}

bool ParseIPv6(std::string_view text, std::array<std::uint8_t, 16>& bytes) {
    std::vector<std::uint16_t> head, tail;
    const std::size_t gap = text.find("::");
    if (gap == std::string_view::npos) {
        if (!ParseGroups(text, true, head) || head.size() != 8) return false;
    } else {
        // "::" stands for at least one group, so at most seven are written.
        if (!ParseGroups(text.substr(0, gap), false, head) || !ParseGroups(text.substr(gap + 2), true, tail) ||
            head.size() + tail.size() > 7)
            return false;
    }
    std::vector<std::uint16_t> groups = head;
    groups.resize(8 - tail.size(), 0);
    groups.insert(groups.end(), tail.begin(), tail.end());
    for (std::size_t i = 0; i < 8; ++i) {
        bytes[2 * i] = static_cast<std::uint8_t>(groups[i] >> 8);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(groups[i]);
    }
    return true;
}

std::optional<IpAddress> ParseIpAddress(std::string_view text) {
    std::array<std::uint8_t, 4> octets{};
    if (ParseDottedIPv4(text, octets)) return MakeIPv4(octets);
    IpAddress address;
    address.Family = IpFamily::V6;
    if (ParseIPv6(text, address.Bytes)) return address;
    return std::nullopt;
}

std::string IpAddressText(const IpAddress& address) {
    const auto& b = address.Bytes;
    if (address.Family == IpFamily::V4) return DottedIPv4({b[0], b[1], b[2], b[3]});
    if (IsIPv4Mapped(b)) return "::ffff:" + DottedIPv4({b[12], b[13], b[14], b[15]});
    std::array<unsigned, 8> groups{};
    for (std::size_t i = 0; i < 8; ++i) groups[i] = static_cast<unsigned>(b[2 * i] << 8 | b[2 * i + 1]);
    // The longest run of zero groups, two at least.
    std::size_t bestStart = 8, bestLength = 1;
    for (std::size_t i = 0; i < 8;) {
        std::size_t j = i;
        while (j < 8 && groups[j] == 0) ++j;
        if (j - i > bestLength) {
            bestStart = i;
            bestLength = j - i;
        }
        i = j == i ? i + 1 : j;
    }
    std::string text;
    for (std::size_t i = 0; i < 8; ++i) {
        if (i == bestStart) {
            text += "::";
            i += bestLength - 1;
            continue;
        }
        if (!text.empty() && text.back() != ':') text += ':';
        bool started = false;
        for (int shift = 12; shift >= 0; shift -= 4) {
            const unsigned digit = (groups[i] >> shift) & 0xF;
            if (digit == 0 && !started && shift > 0) continue;
            started = true;
            text += base::LowerHexDigit(digit);
        }
    }
    return text;
}

bool IsLoopbackAddress(const IpAddress& address) {
    const auto& b = address.Bytes;
    if (address.Family == IpFamily::V4) return b[0] == 127;
    if (IsIPv4Mapped(b)) return b[12] == 127;
    for (std::size_t i = 0; i < 15; ++i) {
        if (b[i] != 0) return false;
    }
    return b[15] == 1;
}

}  // namespace platform
