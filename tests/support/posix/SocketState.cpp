/*
 * Asks the kernel which phase a socket's TCP connection is in and whether TCP_NODELAY is set on
 * it.
 */
#include "support/SocketState.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace testsupport {

TcpPhase TcpPhaseOf(platform::SocketId socket) {
    tcp_info info{};
    socklen_t length = sizeof info;
    // A failed query gives Other, as do the states of a connection that is closing.
    if (getsockopt(static_cast<int>(socket), IPPROTO_TCP, TCP_INFO, &info, &length) != 0) return TcpPhase::Other;
    if (info.tcpi_state == TCP_SYN_SENT) return TcpPhase::Connecting;
    if (info.tcpi_state == TCP_ESTABLISHED) return TcpPhase::Established;
    return TcpPhase::Other;
}

bool NoDelayIsOn(platform::SocketId socket) {
    int on = 0;
    socklen_t length = sizeof on;
    // A failed query counts as off.
    return getsockopt(static_cast<int>(socket), IPPROTO_TCP, TCP_NODELAY, &on, &length) == 0 && on != 0;
}

}  // namespace testsupport
