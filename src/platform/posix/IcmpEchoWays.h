#pragma once
// The ways a Linux machine sends an echo. It may refuse the unprivileged echo socket and raw
// sockets, so the system's ping program is the last way.
#include <memory>
#include <string>
#include <vector>

#include "platform/IcmpEcho.h"

namespace platform {

enum class EchoMethod { DatagramSocket, RawSocket, PingProgram };

// The name an EchoReply carries as its Way.
std::string EchoMethodName(EchoMethod method);

// Tries the given ways in that order, taking the first that can start; the system's echo tries
// the echo socket, then a raw socket, then the ping program.
std::unique_ptr<IcmpEcho> MakeIcmpEcho(std::vector<EchoMethod> methods);

}  // namespace platform
