#pragma once
// Does a TCP port accept a connection: the connection is closed as soon as it is made.
#include <cstdint>
#include <stop_token>

#include "platform/HostLookup.h"

namespace platform {

class TcpProbe {
public:
    virtual ~TcpProbe() = default;
    // The connect time in whole milliseconds, or -1 when refused, unanswered within timeoutMs or stopped.
    virtual int ConnectMs(const IpAddress& to, std::uint16_t port, int timeoutMs, std::stop_token stop) const = 0;
};

const TcpProbe& SystemTcpProbe();

}  // namespace platform
