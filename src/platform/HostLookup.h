#pragma once
// Name lookup for the reachability check: a host name or dotted address to its first IPv4 address.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

using Ipv4Address = std::array<std::uint8_t, 4>;

std::string DottedAddress(const Ipv4Address& address);

class HostResolver {
public:
    virtual ~HostResolver() = default;
    // The first address the lookup gives; nothing when it gives none. A dotted address is itself.
    virtual std::optional<Ipv4Address> FirstAddress(const std::string& host) const = 0;
};

const HostResolver& SystemResolver();

}  // namespace platform
