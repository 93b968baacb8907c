#pragma once
// Name lookup for the reachability check: a host name or numeric address to its first address.
#include <optional>
#include <string>

#include "platform/IpAddress.h"

namespace platform {

class HostResolver {
public:
    virtual ~HostResolver() = default;
    // The first address the lookup gives, of either family; nothing when it gives none. A numeric
    // address is itself.
    virtual std::optional<IpAddress> FirstAddress(const std::string& host) const = 0;
};

const HostResolver& SystemResolver();

}  // namespace platform
