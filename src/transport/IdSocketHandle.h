#pragma once
// One TCP socket with its local and peer address; the socket handler owns it.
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

    // One platform call each; -1 leaves the code in LastError().
    std::int64_t Receive(void* buffer, std::int64_t count);
    // Every byte, or false with the code in LastError(): WouldBlock when the peer took nothing for
    // limitMs (0: without limit).
    bool SendAll(const void* buffer, std::int64_t count, int limitMs);
    int LastError() const noexcept { return lastError_; }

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
    int lastError_ = 0;
    platform::SendProgress sendProgress_;
};
