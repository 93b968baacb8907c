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
    // ms, 0 = none; set again only when it changes (inline, as it is asked before every write).
    void SetSendTimeout(int limitMs) {
        if (allocated_ && limitMs != sendTimeout_) ApplySendTimeout(limitMs);
    }
    void UpdateBindingLocal();
    void UpdateBindingPeer();

    // One platform call each; -1 leaves the code in LastError().
    std::int64_t Receive(void* buffer, std::int64_t count);
    // Inline: one call less between a line of the data phase and the system.
    std::int64_t Send(const void* buffer, std::int64_t count) {
        const std::int64_t n = platform::SocketSend(handle_, buffer, static_cast<std::size_t>(count));
        if (n < 0) lastError_ = platform::LastSocketError();
        return n;
    }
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
    void ApplySendTimeout(int limitMs);

    platform::SocketId handle_ = platform::NoSocket;
    bool allocated_ = false;
    platform::IpFamily family_ = platform::IpFamily::V4;
    int lastError_ = 0;
    int sendTimeout_ = 0;
};
