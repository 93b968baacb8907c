/*
 * Tells a socket's TCP phase and its TCP_NODELAY setting through Winsock. The phase is inferred
 * from getpeername, which succeeds once the connection has a peer.
 */
#include "support/SocketState.h"

#include <winsock2.h>

namespace testsupport {

TcpPhase TcpPhaseOf(platform::SocketId socket) {
    sockaddr_in peer{};
    int length = sizeof peer;
    if (getpeername(static_cast<SOCKET>(socket), reinterpret_cast<sockaddr*>(&peer), &length) == 0)
        return TcpPhase::Established;
    // WSAENOTCONN also comes from a socket that never began to connect, so Connecting has meaning
    // only after a connect was started.
    return WSAGetLastError() == WSAENOTCONN ? TcpPhase::Connecting : TcpPhase::Other;
}

bool NoDelayIsOn(platform::SocketId socket) {
    BOOL on = FALSE;
    int length = sizeof on;
    return getsockopt(static_cast<SOCKET>(socket), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<char*>(&on), &length) == 0 &&
           on != FALSE;
}

}  // namespace testsupport
