#include "transport/IdSocketHandle.h"

#include <cstddef>

#include "transport/IdException.h"

TIdSocketHandle::~TIdSocketHandle() { CloseSocket(); }

void TIdSocketHandle::AllocateSocket(platform::IpFamily family) {
    CloseSocket();
    const platform::Result<platform::SocketId> socket = platform::SocketOpenTcp(family);
    if (!socket) throw EIdInvalidSocket();
    handle_ = socket.Value();
    allocated_ = true;
    family_ = family;
    sendProgress_ = {};
}

void TIdSocketHandle::Bind(const std::string& ip, int port) {
    const std::string any = family_ == platform::IpFamily::V6 ? "::" : "";
    const platform::Result<void> bound = platform::SocketBind(handle_, ip.empty() ? any : ip, port);
    if (bound) return;
    if (bound.Error().Code == platform::sockerr::AddressInUse) throw EIdCouldNotBindSocket();
    throw EIdSocketError(bound.Error());
}

void TIdSocketHandle::SetPeer(const std::string& ip, int port) {
    PeerIP = ip;
    PeerPort = port;
}

namespace {

void Check(const platform::Result<void>& done) {
    if (!done) throw EIdSocketError(done.Error());
}

}  // namespace

void TIdSocketHandle::Connect() { Check(platform::SocketConnect(handle_, PeerIP, PeerPort)); }

void TIdSocketHandle::SetNoDelay() { Check(platform::SocketSetNoDelay(handle_)); }

void TIdSocketHandle::UpdateBindingLocal() {
    const platform::Result<platform::SocketEndpoint> local = platform::SocketLocalAddress(handle_);
    if (!local) throw EIdSocketError(local.Error());
    IP = local.Value().IP;
    Port = local.Value().Port;
}

void TIdSocketHandle::UpdateBindingPeer() {
    const platform::Result<platform::SocketEndpoint> peer = platform::SocketPeerAddress(handle_);
    if (!peer) throw EIdSocketError(peer.Error());
    PeerIP = peer.Value().IP;
    PeerPort = peer.Value().Port;
}

platform::Result<std::size_t> TIdSocketHandle::Receive(void* buffer, std::int64_t count) {
    return platform::SocketReceive(handle_, buffer, static_cast<std::size_t>(count));
}

platform::Result<void> TIdSocketHandle::SendAll(const void* buffer, std::int64_t count, int limitMs) {
    return platform::SocketSendAll(handle_, buffer, static_cast<std::size_t>(count), limitMs, sendProgress_);
}

void TIdSocketHandle::CloseSocket() {
    if (!allocated_) return;
    allocated_ = false;
    // Failures here change nothing for the caller: the socket is gone either way.
    static_cast<void>(platform::SocketShutdownSend(handle_));
    static_cast<void>(platform::SocketClose(handle_));
    handle_ = platform::NoSocket;
}

void TIdSocketHandle::Reset() noexcept {
    handle_ = platform::NoSocket;
    allocated_ = false;
}
