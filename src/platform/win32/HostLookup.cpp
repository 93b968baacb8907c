/*
 * Finds the first IPv4 address of a host. Dotted text is parsed directly; a name goes to the
 * system's lookup, with the socket library started and stopped around that one call. No answer
 * comes back as nullopt.
 */
#include "platform/HostLookup.h"

#include <winsock2.h>

#include <cstring>

#include "platform/Socket.h"

namespace platform {

namespace {

// The older socket interface: version 1.1 started for the lookup alone and stopped after it.
class Winsock11Resolver final : public HostResolver {
public:
    std::optional<Ipv4Address> FirstAddress(const std::string& host) const override {
        // A null inside the name would cut it at c_str() and look up another host.
        if (host.empty() || host.find('\0') != std::string::npos) return std::nullopt;
        Ipv4Address dotted{};
        if (ParseDottedIPv4(host, dotted)) return dotted;
        WSADATA data{};
        if (WSAStartup(MAKEWORD(1, 1), &data) != 0) return std::nullopt;
        std::optional<Ipv4Address> first;
        const hostent* found = gethostbyname(host.c_str());
        if (found != nullptr && found->h_addrtype == AF_INET && found->h_length == 4 && found->h_addr_list[0]) {
            Ipv4Address out{};
            // The record belongs to the library, so the address is copied out before WSACleanup.
            std::memcpy(out.data(), found->h_addr_list[0], 4);
            first = out;
        }
        WSACleanup();
        return first;
    }
};

}  // namespace

const HostResolver& SystemResolver() {
    static const Winsock11Resolver resolver;
    return resolver;
}

}  // namespace platform
