/*
 * Sends one ICMP echo request through the Windows ICMP library and reports the round trip time.
 * The handle lives for one call, and the shared object keeps no state. When no successful answer
 * comes, the round trip keeps the value a fresh reply starts with.
 */
#include "platform/IcmpEcho.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>
#include <iphlpapi.h>
#include <icmpapi.h>

#include <cstring>
#include <vector>

namespace platform {

namespace {

class IcmpLibraryEcho final : public IcmpEcho {
public:
    EchoReply Echo(const Ipv4Address& to, int dataBytes, int timeoutMs) const override {
        EchoReply reply;
        const HANDLE icmp = IcmpCreateFile();
        if (icmp == INVALID_HANDLE_VALUE) return reply;
        // Set as soon as the library opens, so it is there also when the host stays silent.
        reply.Way = "ICMP library";
        const std::size_t data = dataBytes > 0 ? static_cast<std::size_t>(dataBytes) : 0;
        // One reply record, the echoed data and the room the library asks for an ICMP error.
        std::vector<unsigned char> buffer(sizeof(ICMP_ECHO_REPLY) + data + 8);
        std::vector<unsigned char> request(data, 'a');
        IPAddr address = 0;
        // IPAddr holds the four bytes in network order, so they are copied as they stand.
        std::memcpy(&address, to.data(), 4);
        const DWORD replies = IcmpSendEcho(icmp, address, request.data(), static_cast<WORD>(data), nullptr,
                                           buffer.data(), static_cast<DWORD>(buffer.size()),
                                           static_cast<DWORD>(timeoutMs > 0 ? timeoutMs : 0));
        if (replies > 0) {
            ICMP_ECHO_REPLY first{};
            // Copied into a real record because the byte buffer promises no alignment for one.
            std::memcpy(&first, buffer.data(), sizeof first);
            if (first.Status == IP_SUCCESS) reply.RoundTripMs = static_cast<int>(first.RoundTripTime);
        }
        IcmpCloseHandle(icmp);
        return reply;
    }
};

}  // namespace

const IcmpEcho& SystemIcmpEcho() {
    static const IcmpLibraryEcho echo;
    return echo;
}

}  // namespace platform
