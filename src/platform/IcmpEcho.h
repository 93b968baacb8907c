#pragma once
// One ICMP echo request (ICMPv6 for an IPv6 address) and its round-trip time.
#include <string>

#include "platform/HostLookup.h"
#include "platform/SysError.h"

namespace platform {

struct EchoReply {
    int RoundTripMs = -1;  // whole milliseconds, -1 without an answer
    std::string Way;       // the way the request went out
};

class IcmpEcho {
public:
    virtual ~IcmpEcho() = default;
    // What came of the request, or why no way to send it could start (of the last way tried).
    virtual Result<EchoReply> Echo(const IpAddress& to, int dataBytes, int timeoutMs) const = 0;
};

// The machine's own echo.
const IcmpEcho& SystemIcmpEcho();

}  // namespace platform
