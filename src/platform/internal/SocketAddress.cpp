#include "platform/internal/SocketAddress.h"

#ifndef _WIN32
#include <netdb.h>
#endif

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/IpAddress.h"

namespace platform::internal {

namespace {

// The system reads a name up to its first NUL; no name holds a blank or a control character.
bool UsableName(const std::string& name) {
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F) return false;
    }
    return !name.empty();
}

struct AddrInfoFree {
    void operator()(addrinfo* ai) const noexcept { freeaddrinfo(ai); }
};

}  // namespace

bool MakeAddress(std::string_view ip, int port, SocketAddress& address) {
    address = SocketAddress{};
    if (port < 0 || port > 65535) return false;
    const auto wirePort = htons(static_cast<std::uint16_t>(port));
    const std::optional<IpAddress> parsed = ip.empty() ? MakeIPv4({0, 0, 0, 0}) : ParseIpAddress(ip);
    if (!parsed) return false;
    if (parsed->Family == IpFamily::V4) {
        sockaddr_in v4{};
        v4.sin_family = AF_INET;
        v4.sin_port = wirePort;
        std::memcpy(&v4.sin_addr, parsed->Bytes.data(), 4);
        std::memcpy(&address.Storage, &v4, sizeof v4);
        address.Length = sizeof v4;
    } else {
        sockaddr_in6 v6{};
        v6.sin6_family = AF_INET6;
        v6.sin6_port = wirePort;
        std::memcpy(&v6.sin6_addr, parsed->Bytes.data(), 16);
        std::memcpy(&address.Storage, &v6, sizeof v6);
        address.Length = sizeof v6;
    }
    return true;
}

bool ReadAddress(const sockaddr* address, socklen_t length, std::string& ip, int& port) {
    IpAddress read;
    if (address->sa_family == AF_INET && length >= static_cast<socklen_t>(sizeof(sockaddr_in))) {
        sockaddr_in v4{};
        std::memcpy(&v4, address, sizeof v4);
        std::memcpy(read.Bytes.data(), &v4.sin_addr, 4);
        port = ntohs(v4.sin_port);
    } else if (address->sa_family == AF_INET6 && length >= static_cast<socklen_t>(sizeof(sockaddr_in6))) {
        sockaddr_in6 v6{};
        std::memcpy(&v6, address, sizeof v6);
        read.Family = IpFamily::V6;
        std::memcpy(read.Bytes.data(), &v6.sin6_addr, 16);
        port = ntohs(v6.sin6_port);
    } else {
        return false;
    }
    ip = IpAddressText(read);
    return true;
}

Result<SocketEndpoint> ReadEndpoint(const SocketAddress& address) {
    SocketEndpoint endpoint;
    if (!ReadAddress(address.Get(), address.Length, endpoint.IP, endpoint.Port))
        return SocketError(sockerr::AddressFamilyNotSupported);
    return endpoint;
}

Result<std::vector<std::string>> ResolveAll(const std::string& name) {
    if (!UsableName(name)) return SocketError(sockerr::HostNotFound);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int rc = getaddrinfo(name.c_str(), nullptr, &hints, &found);
    const std::unique_ptr<addrinfo, AddrInfoFree> list(found);
    // A name server that did not answer is another failure than an unknown name.
    if (rc != 0 || found == nullptr) return SocketError(rc == EAI_AGAIN ? sockerr::TryAgain : sockerr::HostNotFound);
    std::vector<std::string> addresses;
    for (const addrinfo* ai = found; ai != nullptr; ai = ai->ai_next) {
        std::string ip;
        int port = 0;
        if (!ReadAddress(ai->ai_addr, static_cast<socklen_t>(ai->ai_addrlen), ip, port)) continue;
        if (std::find(addresses.begin(), addresses.end(), ip) == addresses.end()) addresses.push_back(ip);
    }
    if (addresses.empty()) return SocketError(sockerr::HostNotFound);
    return addresses;
}

}  // namespace platform::internal
