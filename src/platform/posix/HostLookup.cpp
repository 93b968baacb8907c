/*
 * Resolves a host name to its first IPv4 address through the system's resolver. Every failure,
 * whatever its reason, comes back as nullopt.
 */
#include "platform/HostLookup.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <memory>

namespace platform {

namespace {

struct AddrInfoFree {
    void operator()(addrinfo* ai) const noexcept { freeaddrinfo(ai); }
};

class SystemHostResolver final : public HostResolver {
public:
    std::optional<Ipv4Address> FirstAddress(const std::string& host) const override {
        // The C call would stop at an embedded zero byte and look up a shorter name than the one
        // given.
        if (host.empty() || host.find('\0') != std::string::npos) return std::nullopt;
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* raw = nullptr;
        if (getaddrinfo(host.c_str(), nullptr, &hints, &raw) != 0 || raw == nullptr) return std::nullopt;
        // Owns the list from here, so each return below frees it.
        const std::unique_ptr<addrinfo, AddrInfoFree> list(raw);
        for (const addrinfo* ai = list.get(); ai != nullptr; ai = ai->ai_next) {
            if (ai->ai_family != AF_INET || ai->ai_addrlen < sizeof(sockaddr_in)) continue;
            sockaddr_in sin{};
            // Copied out rather than cast, which avoids alignment and aliasing trouble; the four
            // bytes stay in network order.
            std::memcpy(&sin, ai->ai_addr, sizeof sin);
            Ipv4Address out{};
            std::memcpy(out.data(), &sin.sin_addr.s_addr, 4);
            return out;
        }
        return std::nullopt;
    }
};

}  // namespace

const HostResolver& SystemResolver() {
    static const SystemHostResolver resolver;
    return resolver;
}

}  // namespace platform
