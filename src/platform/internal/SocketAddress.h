#pragma once
// Socket addresses of both families as both systems' sockets fill, read and look them up; for
// platform/ alone.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include <string>
#include <string_view>
#include <vector>

#include "platform/Socket.h"

namespace platform::internal {

struct SocketAddress {
    sockaddr_storage Storage{};
    socklen_t Length = 0;

    const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&Storage); }
};

// A numeric address of either family (empty: any IPv4 address) and a port; false when either is
// out of range.
bool MakeAddress(std::string_view ip, int port, SocketAddress& address);
// False for an address of another family.
bool ReadAddress(const sockaddr* address, socklen_t length, std::string& ip, int& port);
// The address a socket call filled in; AddressFamilyNotSupported for another family.
Result<SocketEndpoint> ReadEndpoint(const SocketAddress& address);
// The system's resolver, every address of both families in its order; on Windows only once the
// socket library is started.
Result<std::vector<std::string>> ResolveAll(const std::string& name);

}  // namespace platform::internal
