#pragma once
// One ICMP echo request and its round-trip time. The machine may refuse the unprivileged echo socket
// and raw sockets, so the system's ping program is the last way.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/HostLookup.h"

namespace platform {

enum class EchoMethod { DatagramSocket, RawSocket, PingProgram };

std::string EchoMethodName(EchoMethod method);

struct EchoReply {
    int RoundTripMs = -1;               // whole milliseconds, -1 without an answer
    std::optional<EchoMethod> Method;   // the way the request went out; nothing when none could start
};

class IcmpEcho {
public:
    virtual ~IcmpEcho() = default;
    virtual EchoReply Echo(const Ipv4Address& to, int dataBytes, int timeoutMs) const = 0;
};

// Tries the echo socket, then a raw socket, then the ping program, taking the first that can start.
const IcmpEcho& SystemIcmpEcho();
// The same, restricted to the given ways, in that order.
std::unique_ptr<IcmpEcho> MakeIcmpEcho(std::vector<EchoMethod> methods);

}  // namespace platform
