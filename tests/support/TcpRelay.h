#pragma once
// A TCP relay on 127.0.0.1 between one client and a server port: it records every byte as a
// listener on the wire sees it, and can cut the connection, or stop taking the client's bytes, once
// the client has sent so many.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "platform/Socket.h"
#include "support/LoopbackListeners.h"

namespace support {

class TcpRelay {
public:
    enum class Fault { Cut, Stall };
    // afterClientBytes < 0: neither.
    explicit TcpRelay(int serverPort, std::int64_t afterClientBytes = -1, Fault fault = Fault::Cut);
    ~TcpRelay();
    TcpRelay(const TcpRelay&) = delete;
    TcpRelay& operator=(const TcpRelay&) = delete;

    int Port() const noexcept { return port_; }
    std::string ClientBytes() const;  // from the client to the server
    std::string ServerBytes() const;  // from the server to the client
    // Whether the fault came about.
    bool WasCut() const noexcept { return cut_.load(); }

private:
    void Run();
    // One way of the connection until it ends, the relay ends or the fault comes.
    void Pump(platform::SocketId from, platform::SocketId to, std::string& record, bool fromClient);

    int serverPort_;
    std::int64_t cutAfter_;
    Fault fault_;
    testsupport::SocketLibrary library_;
    platform::SocketId listener_ = platform::NoSocket;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::string fromClient_;
    std::string fromServer_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> cut_{false};
    std::atomic<bool> ended_{false};  // one way has ended the relay
    std::atomic<std::int64_t> lastActivityMs_{0};
    std::thread thread_;
};

}  // namespace support
