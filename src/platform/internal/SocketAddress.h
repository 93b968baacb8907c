#pragma once
// The IPv4 socket address as both systems' sockets fill, read and look it up; for platform/ alone.
#ifdef _WIN32
#include <winsock2.h>
#else
#include <netinet/in.h>
#endif

#include <string>
#include <string_view>

#include "platform/Socket.h"

namespace platform::internal {

// A dotted address (empty: any address) and a port; false when either is out of range.
bool MakeAddress(std::string_view dottedIp, int port, sockaddr_in& address);
// False for an address of another family.
bool ReadAddress(const sockaddr_in& address, std::string& dottedIp, int& port);
// The system's resolver; on Windows only once the socket library is started.
NameLookupResult ResolveIPv4(const std::string& name);

}  // namespace platform::internal
