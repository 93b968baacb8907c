#pragma once
// Does the mail server answer: an ICMP echo and, for servers that drop echo requests, a TCP connection
// to the SMTP port in the same time window.
#include <cstdint>
#include <string>

#include "platform/HostLookup.h"
#include "platform/IcmpEcho.h"
#include "platform/TcpProbe.h"

namespace delivery {

constexpr int EchoDataBytes = 32;
constexpr int EchoTimeoutMs = 5000;
// The echo gets this much time alone before the SMTP port is tried, so a server that answers echo
// requests normally sees no extra connection.
constexpr int EchoHeadStartMs = 1000;
constexpr std::uint16_t SmtpPort = 25;

struct ReachabilityServices {
    const platform::HostResolver* Resolver = &platform::SystemResolver();
    const platform::IcmpEcho* Echo = &platform::SystemIcmpEcho();
    const platform::TcpProbe* Probe = &platform::SystemTcpProbe();
    std::uint16_t Port = SmtpPort;  // tests point it at a listener of their own
};

// The round-trip time in whole milliseconds (0 for an answer under 1 ms), the connect time when only
// the SMTP port answers, or -1. Raises nothing and leaves nothing open.
int PingHost(const std::string& host);
int PingHost(const std::string& host, std::uint16_t port);
int PingHost(const std::string& host, const ReachabilityServices& services);

}  // namespace delivery
