#include "transport/IdSocketHandle.h"

#include <cstddef>

#include "transport/IdException.h"

TIdSocketHandle::~TIdSocketHandle() { CloseSocket(); }

void TIdSocketHandle::AllocateSocket(platform::IpFamily family) {
    CloseSocket();
    const platform::SocketId socket = platform::SocketOpenTcp(family);
    if (socket == platform::NoSocket) throw EIdInvalidSocket();
    handle_ = socket;
    allocated_ = true;
    family_ = family;
    sendProgress_ = {};
}

void TIdSocketHandle::Bind(const std::string& ip, int port) {
    const std::string any = family_ == platform::IpFamily::V6 ? "::" : "";
    if (platform::SocketBind(handle_, ip.empty() ? any : ip, port) == 0) return;
    const int code = platform::LastSocketError();
    if (code == platform::sockerr::AddressInUse) throw EIdCouldNotBindSocket();
    throw EIdSocketError(code);
}

void TIdSocketHandle::SetPeer(const std::string& ip, int port) {
    PeerIP = ip;
    PeerPort = port;
}

void TIdSocketHandle::Connect() {
    if (platform::SocketConnect(handle_, PeerIP, PeerPort) != 0) throw EIdSocketError(platform::LastSocketError());
}

void TIdSocketHandle::SetNoDelay() {
    if (platform::SocketSetNoDelay(handle_) != 0) throw EIdSocketError(platform::LastSocketError());
}

void TIdSocketHandle::UpdateBindingLocal() {
    if (!platform::SocketLocalAddress(handle_, IP, Port)) throw EIdSocketError(platform::LastSocketError());
}

void TIdSocketHandle::UpdateBindingPeer() {
    if (!platform::SocketPeerAddress(handle_, PeerIP, PeerPort)) throw EIdSocketError(platform::LastSocketError());
}

std::int64_t TIdSocketHandle::Receive(void* buffer, std::int64_t count) {
    const std::int64_t n = platform::SocketReceive(handle_, buffer, static_cast<std::size_t>(count));
    if (n < 0) lastError_ = platform::LastSocketError();
    return n;
}

bool TIdSocketHandle::SendAll(const void* buffer, std::int64_t count, int limitMs) {
    if (platform::SocketSendAll(handle_, buffer, static_cast<std::size_t>(count), limitMs, sendProgress_) == 0)
        return true;
    lastError_ = platform::LastSocketError();
    return false;
}

void TIdSocketHandle::CloseSocket() {
    if (!allocated_) return;
    allocated_ = false;
    // Failures here change nothing for the caller: the socket is gone either way.
    platform::SocketShutdownSend(handle_);
    platform::SocketClose(handle_);
    handle_ = platform::NoSocket;
}

void TIdSocketHandle::Reset() noexcept {
    handle_ = platform::NoSocket;
    allocated_ = false;
}
