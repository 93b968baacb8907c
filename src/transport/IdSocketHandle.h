#pragma once
// One TCP socket with its local and peer address; the socket handler owns it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Socket.h"

class TIdSocketHandle {
public:
    TIdSocketHandle() = default;
    ~TIdSocketHandle();
    TIdSocketHandle(const TIdSocketHandle&) = delete;
    TIdSocketHandle& operator=(const TIdSocketHandle&) = delete;

    bool HandleAllocated() const noexcept { return allocated_; }
    platform::SocketId Handle() const noexcept { return handle_; }

    // Closes any socket still held first; raises EIdInvalidSocket.
    void AllocateSocket(platform::IpFamily family = platform::IpFamily::V4);
    platform::IpFamily Family() const noexcept { return family_; }
    // An empty ip binds any local address of the socket's family. Raises EIdCouldNotBindSocket
    // when the address is in use, else EIdSocketError.
    void Bind(const std::string& ip, int port);
    void SetPeer(const std::string& ip, int port);
    // A blocking connect to the peer; raises EIdSocketError.
    void Connect();
    void SetNoDelay();
    void UpdateBindingLocal();
    void UpdateBindingPeer();

    // One platform call: the count, 0 when the peer closed.
    platform::Result<std::size_t> Receive(void* buffer, std::int64_t count);
    // Every byte; WouldBlock when the peer took nothing for limitMs (0: without limit).
    platform::Result<void> SendAll(const void* buffer, std::int64_t count, int limitMs);

    // Mark not allocated, shut down the sending direction, close.
    void CloseSocket();
    // Forget the socket without closing it (for a handle that holds none).
    void Reset() noexcept;

    std::string IP;
    int Port = 0;
    std::string PeerIP;
    int PeerPort = 0;

private:
    platform::SocketId handle_ = platform::NoSocket;
    bool allocated_ = false;
    platform::IpFamily family_ = platform::IpFamily::V4;
    platform::SendProgress sendProgress_;
};
