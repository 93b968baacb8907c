#include "platform/internal/SocketAddress.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "platform/Socket.h"

namespace platform::internal {

bool MakeAddress(std::string_view dottedIp, int port, sockaddr_in& address) {
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    if (port < 0 || port > 65535) return false;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (dottedIp.empty()) {
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        return true;
    }
    std::array<std::uint8_t, 4> octets{};
    if (!ParseDottedIPv4(dottedIp, octets)) return false;
    std::memcpy(&address.sin_addr.s_addr, octets.data(), octets.size());
    return true;
}

bool ReadAddress(const sockaddr_in& address, std::string& dottedIp, int& port) {
    if (address.sin_family != AF_INET) return false;
    std::array<std::uint8_t, 4> octets{};
    std::memcpy(octets.data(), &address.sin_addr.s_addr, octets.size());
    dottedIp = DottedIPv4(octets);
    port = ntohs(address.sin_port);
    return true;
}

}  // namespace platform::internal
