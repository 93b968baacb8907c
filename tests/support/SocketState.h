#pragma once
// What the system tells about a socket, for tests that must wait for a phase of the handshake.
#include "platform/Socket.h"

namespace testsupport {

enum class TcpPhase { Connecting, Established, Other };

// Where the system cannot tell a pending handshake from none, a socket without a peer counts as
// connecting.
TcpPhase TcpPhaseOf(platform::SocketId socket);
bool NoDelayIsOn(platform::SocketId socket);

}  // namespace testsupport
