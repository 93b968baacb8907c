#include "platform/IcmpEcho.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>
#include <iphlpapi.h>
#include <icmpapi.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/win32/Win32Error.h"

namespace platform {

namespace {

// The reply record of an ICMPv6 echo, as the library writes it: the sender's address, then the
// status and the round-trip time.
struct Icmp6EchoReply {
    IPV6_ADDRESS_EX Address;
    ULONG Status;
    unsigned int RoundTripTime;
};
static_assert(offsetof(Icmp6EchoReply, Status) == 28, "the library's layout");

Result<EchoReply> EchoV4(const IpAddress& to, int dataBytes, int timeoutMs) {
    EchoReply reply;
    const HANDLE icmp = IcmpCreateFile();
    if (icmp == INVALID_HANDLE_VALUE) return win32::LastWin32Error();
    reply.Way = "ICMP library";
    const std::size_t data = dataBytes > 0 ? static_cast<std::size_t>(dataBytes) : 0;
    // One reply record, the echoed data and the room the library asks for an ICMP error.
    std::vector<unsigned char> buffer(sizeof(ICMP_ECHO_REPLY) + data + 8);
    std::vector<unsigned char> request(data, 'a');
    IPAddr address = 0;
    std::memcpy(&address, to.Bytes.data(), 4);
    const DWORD replies = IcmpSendEcho(icmp, address, request.data(), static_cast<WORD>(data), nullptr,
                                       buffer.data(), static_cast<DWORD>(buffer.size()),
                                       static_cast<DWORD>(timeoutMs > 0 ? timeoutMs : 0));
    if (replies > 0) {
        ICMP_ECHO_REPLY first{};
        std::memcpy(&first, buffer.data(), sizeof first);
        if (first.Status == IP_SUCCESS) reply.RoundTripMs = static_cast<int>(first.RoundTripTime);
    }
    IcmpCloseHandle(icmp);
    return reply;
}

// A system without an ICMPv6 library gives no way, and the caller tries the port.
Result<EchoReply> EchoV6(const IpAddress& to, int dataBytes, int timeoutMs) {
    EchoReply reply;
    const HANDLE icmp = Icmp6CreateFile();
    if (icmp == INVALID_HANDLE_VALUE) return win32::LastWin32Error();
    reply.Way = "ICMPv6 library";
    const std::size_t data = dataBytes > 0 ? static_cast<std::size_t>(dataBytes) : 0;
    // The reply record, the echoed data, room for an ICMP error and the status block the library adds.
    std::vector<unsigned char> buffer(sizeof(Icmp6EchoReply) + data + 8 + 2 * sizeof(void*) + 64);
    std::vector<unsigned char> request(data, 'a');
    sockaddr_in6 source{};
    source.sin6_family = AF_INET6;
    sockaddr_in6 destination{};
    destination.sin6_family = AF_INET6;
    std::memcpy(&destination.sin6_addr, to.Bytes.data(), 16);
    Icmp6SendEcho2(icmp, nullptr, nullptr, nullptr, &source, &destination, request.data(), static_cast<WORD>(data),
                   nullptr, buffer.data(), static_cast<DWORD>(buffer.size()),
                   static_cast<DWORD>(timeoutMs > 0 ? timeoutMs : 0));
    if (Icmp6ParseReplies(buffer.data(), static_cast<DWORD>(buffer.size())) > 0) {
        Icmp6EchoReply first{};
        std::memcpy(&first, buffer.data(), sizeof first);
        if (first.Status == IP_SUCCESS) reply.RoundTripMs = static_cast<int>(first.RoundTripTime);
    }
    IcmpCloseHandle(icmp);
    return reply;
}

class IcmpLibraryEcho final : public IcmpEcho {
public:
    Result<EchoReply> Echo(const IpAddress& to, int dataBytes, int timeoutMs) const override {
        return to.Family == IpFamily::V6 ? EchoV6(to, dataBytes, timeoutMs) : EchoV4(to, dataBytes, timeoutMs);
    }
};

}  // namespace

const IcmpEcho& SystemIcmpEcho() {
    static const IcmpLibraryEcho echo;
    return echo;
}

}  // namespace platform
