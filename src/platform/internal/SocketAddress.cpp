#include "platform/internal/SocketAddress.h"

#ifdef _WIN32
#include <ws2tcpip.h>
#else
#include <netdb.h>
#endif

#include <array>
#include <cstdint>
#include <cstring>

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

namespace {

// The system reads a name up to its first NUL; no name holds a blank or a control character.
bool UsableName(const std::string& name) {
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F) return false;
    }
    return !name.empty();
}

}  // namespace

NameLookupResult ResolveIPv4(const std::string& name) {
    if (!UsableName(name)) return {sockerr::HostNotFound, {}};
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int rc = getaddrinfo(name.c_str(), nullptr, &hints, &found);
    NameLookupResult result;
    if (rc != 0 || found == nullptr) {
        constexpr int TryAgain = 11002;  // a name server that did not answer, in Winsock's numbers as all the codes here
        result.Error = rc == EAI_AGAIN ? TryAgain : sockerr::HostNotFound;
        if (found != nullptr) freeaddrinfo(found);
        return result;
    }
    int port = 0;
    ReadAddress(*reinterpret_cast<const sockaddr_in*>(found->ai_addr), result.Address, port);
    freeaddrinfo(found);
    return result;
}

}  // namespace platform::internal
