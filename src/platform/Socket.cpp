#include "platform/Socket.h"

#include "platform/IpAddress.h"

namespace platform {

// On failure octets may already hold the numbers read before the fault in the text.
bool ParseDottedIPv4(std::string_view text, std::array<std::uint8_t, 4>& octets) {
    int part = 0;
    int value = 0;
    int digits = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        // The extra pass at the end of the text closes the last number as a dot would, so "1.2.3."
        // fails for having no digits after its last dot.
        if (i == text.size() || text[i] == '.') {
            if (digits == 0 || part > 3) return false;
            octets[static_cast<std::size_t>(part++)] = static_cast<std::uint8_t>(value);
            value = 0;
            digits = 0;
            continue;
        }
        const char c = text[i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
        // Long runs of leading zeros stay decimal and bounded.
        if (value > 255) return false;
        ++digits;
    }
    return part == 4;
}

std::string DottedIPv4(const std::array<std::uint8_t, 4>& octets) {
    std::string text;
    for (std::size_t i = 0; i < octets.size(); ++i) {
        if (i > 0) text += '.';
        text += std::to_string(octets[i]);
    }
    return text;
}

bool SocketPeerIsLoopback(SocketId socket) {
    const Result<SocketEndpoint> peer = SocketPeerAddress(socket);
    if (!peer) return false;
    const std::optional<IpAddress> address = ParseIpAddress(peer.Value().IP);
    return address && IsLoopbackAddress(*address);
}

}  // namespace platform
