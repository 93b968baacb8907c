#include "support/LoopbackListeners.h"

#include <stdexcept>
#include <string>

#include "platform/Socket.h"

namespace testsupport {

namespace {

using platform::SocketId;

SocketId BoundSocket(int& port, std::string_view address = "127.0.0.1") {
    const auto family = platform::ParseIpAddress(address);
    const SocketId socket = platform::SocketOpenTcp(family ? family->Family : platform::IpFamily::V4);
    std::string ip;
    if (socket == platform::NoSocket || platform::SocketBind(socket, address, port) != 0 ||
        !platform::SocketLocalAddress(socket, ip, port)) {
        const int error = platform::LastSocketError();
        if (socket != platform::NoSocket) platform::SocketClose(socket);
        throw std::runtime_error("loopback socket: error " + std::to_string(error));
    }
    return socket;
}

// True when a non-blocking connect to port stays incomplete for waitMs.
bool ConnectStaysPending(int port, int waitMs, SocketId& socket) {
    socket = platform::SocketOpenTcp();
    if (socket == platform::NoSocket || platform::SocketSetNonBlocking(socket, true) != 0)
        throw std::runtime_error("loopback socket");
    if (platform::SocketConnect(socket, "127.0.0.1", port) == 0) return false;
    const int error = platform::LastSocketError();
    if (error != platform::sockerr::InProgress && error != platform::sockerr::WouldBlock)
        throw std::runtime_error("loopback connect: error " + std::to_string(error));
    return platform::SocketWaitWritable(socket, waitMs) == 0;
}

}  // namespace

SocketLibrary::SocketLibrary() : started_(platform::SocketLibraryStart()) {}

SocketLibrary::~SocketLibrary() {
    if (started_) platform::SocketLibraryStop();
}

bool HasIPv6Loopback() {
    const SocketLibrary library;
    const SocketId socket = platform::SocketOpenTcp(platform::IpFamily::V6);
    if (socket == platform::NoSocket) return false;
    const bool bound = platform::SocketBind(socket, "::1", 0) == 0;
    platform::SocketClose(socket);
    return bound;
}

RefusingPort::RefusingPort(std::string_view address, int port) : port_(port) { socket_ = BoundSocket(port_, address); }

RefusingPort::~RefusingPort() { platform::SocketClose(socket_); }

FullBacklogListener::FullBacklogListener() {
    listener_ = BoundSocket(port_);
    if (platform::SocketListen(listener_, 0) != 0) throw std::runtime_error("listen");
    for (int attempt = 0; attempt < 16; ++attempt) {
        SocketId socket = platform::NoSocket;
        const bool pending = ConnectStaysPending(port_, 300, socket);
        fillers_.push_back(socket);
        if (pending) return;
    }
    throw std::runtime_error("the listen queue never filled");
}

void FullBacklogListener::MakeRoom() {
    for (const SocketId socket : fillers_) platform::SocketClose(socket);
    fillers_.clear();
    while (platform::SocketWaitReadable(listener_, 0) == 1) {
        const SocketId accepted = platform::SocketAccept(listener_);
        if (accepted == platform::NoSocket) break;
        platform::SocketClose(accepted);
    }
}

FullBacklogListener::~FullBacklogListener() {
    for (const SocketId socket : fillers_) platform::SocketClose(socket);
    platform::SocketClose(listener_);
}

}  // namespace testsupport
