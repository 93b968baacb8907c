#pragma once
// Does a TCP port accept a connection: the connection is closed as soon as it is made.
#include <cstdint>
#include <stop_token>

#include "platform/HostLookup.h"
#include "platform/SysError.h"

namespace platform {

class TcpProbe {
public:
    virtual ~TcpProbe() = default;
    // The connect time in whole milliseconds, or why there was none: refused, unanswered within
    // timeoutMs (the system's time-out code) or stopped (its code for a cancelled operation).
    virtual Result<int> ConnectMs(const IpAddress& to, std::uint16_t port, int timeoutMs, std::stop_token stop) const = 0;
};

const TcpProbe& SystemTcpProbe();

}  // namespace platform
