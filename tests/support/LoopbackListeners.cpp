/*
 * Sets up loopback sockets whose connects are refused or stay unanswered. Both kinds begin with
 * one bound socket whose real port is read back: one is left without listening, the other listens
 * while the code's own connects fill its queue. The socket library must be started before the
 * first socket call and stopped after the last close, which the classes get by holding a
 * SocketLibrary as their first member. A setup that fails raises std::runtime_error.
 */
#include "support/LoopbackListeners.h"

#include <stdexcept>
#include <string>

#include "platform/Socket.h"

namespace testsupport {

namespace {

using platform::SocketId;

// A failure of the socket calls the listeners are built on; nothing of a test can go on then.
[[noreturn]] void Fail(const std::string& what, const platform::SysError& error) {
    throw std::runtime_error(what + ": error " + std::to_string(error.Code) + " " + error.Text);
}

// port goes in and out: 0 lets the system choose a free port, and the number it chose replaces the
// 0. The caller owns the returned socket.
SocketId BoundSocket(int& port, std::string_view address = "127.0.0.1") {
    const auto family = platform::ParseIpAddress(address);
    const platform::Result<SocketId> socket = platform::SocketOpenTcp(family ? family->Family : platform::IpFamily::V4);
    if (!socket) Fail("loopback socket", socket.Error());
    const platform::Result<void> bound = platform::SocketBind(socket.Value(), address, port);
    const platform::Result<platform::SocketEndpoint> local =
        bound ? platform::SocketLocalAddress(socket.Value()) : platform::Result<platform::SocketEndpoint>(bound.Error());
    if (!local) {
        // Closed first, because Fail throws and nobody else holds the socket yet.
        static_cast<void>(platform::SocketClose(socket.Value()));
        Fail("loopback socket", local.Error());
    }
    port = local.Value().Port;
    return socket.Value();
}

// True when a non-blocking connect to port stays incomplete for waitMs.
bool ConnectStaysPending(int port, int waitMs, SocketId& socket) {
    const platform::Result<SocketId> opened = platform::SocketOpenTcp();
    if (!opened) Fail("loopback socket", opened.Error());
    // Set before the connect, so that the caller holds the socket whether it returns true or
    // false.
    socket = opened.Value();
    if (const platform::Result<void> set = platform::SocketSetNonBlocking(socket, true); !set)
        Fail("loopback socket", set.Error());
    const platform::Result<void> connected = platform::SocketConnect(socket, "127.0.0.1", port);
    if (connected) return false;
    const int error = connected.Error().Code;
    // Either code means that the connect goes on in the background; which one comes depends on the
    // platform.
    if (error != platform::sockerr::InProgress && error != platform::sockerr::WouldBlock)
        Fail("loopback connect", connected.Error());
    const platform::Result<bool> done = platform::SocketWaitWritable(socket, waitMs);
    return done && !done.Value();
}

}  // namespace

SocketLibrary::SocketLibrary() : started_(platform::SocketLibraryStart().Ok()) {}

SocketLibrary::~SocketLibrary() {
    // Only a start that succeeded is balanced by a stop.
    if (started_) platform::SocketLibraryStop();
}

bool HasIPv6Loopback() {
    const SocketLibrary library;
    const platform::Result<SocketId> socket = platform::SocketOpenTcp(platform::IpFamily::V6);
    if (!socket) return false;
    // An IPv6 socket may open on a machine that lacks ::1, so the bind gives the answer.
    const bool bound = platform::SocketBind(socket.Value(), "::1", 0).Ok();
    static_cast<void>(platform::SocketClose(socket.Value()));
    return bound;
}

RefusingPort::RefusingPort(std::string_view address, int port) : port_(port) { socket_ = BoundSocket(port_, address); }

RefusingPort::~RefusingPort() { static_cast<void>(platform::SocketClose(socket_)); }

FullBacklogListener::FullBacklogListener() {
    listener_ = BoundSocket(port_);
    if (const platform::Result<void> listening = platform::SocketListen(listener_, 0); !listening)
        Fail("listen", listening.Error());
    // How many connects a queue of length 0 still completes differs between systems, so connects
    // are added until one hangs: if two complete, the third is the pending one and fillers_ holds
    // three.
    for (int attempt = 0; attempt < 16; ++attempt) {
        SocketId socket = platform::NoSocket;
        const bool pending = ConnectStaysPending(port_, 300, socket);
        fillers_.push_back(socket);
        if (pending) return;
    }
    throw std::runtime_error("the listen queue never filled");
}

void FullBacklogListener::MakeRoom() {
    // The fillers go first; the loop then accepts what they left in the queue, polling with a wait
    // of 0 until nothing is there.
    for (const SocketId socket : fillers_) static_cast<void>(platform::SocketClose(socket));
    fillers_.clear();
    for (;;) {
        const platform::Result<bool> waiting = platform::SocketWaitReadable(listener_, 0);
        if (!waiting || !waiting.Value()) break;
        const platform::Result<SocketId> accepted = platform::SocketAccept(listener_);
        if (!accepted) break;
        static_cast<void>(platform::SocketClose(accepted.Value()));
    }
}

FullBacklogListener::~FullBacklogListener() {
    for (const SocketId socket : fillers_) static_cast<void>(platform::SocketClose(socket));
    static_cast<void>(platform::SocketClose(listener_));
}

}  // namespace testsupport
