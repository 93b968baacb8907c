#pragma once
// Loopback endpoints that fail a connect in a known way.
#include <string_view>
#include <vector>

#include "platform/Socket.h"

namespace testsupport {

// Holds the system's socket library started, for tests that use sockets without a component.
class SocketLibrary {
public:
    SocketLibrary();
    ~SocketLibrary();
    SocketLibrary(const SocketLibrary&) = delete;
    SocketLibrary& operator=(const SocketLibrary&) = delete;

private:
    bool started_;
};

// Whether this machine has the IPv6 loopback address ::1 to listen on.
bool HasIPv6Loopback();

// A port bound on 127.0.0.1 (or the address given, at the port given) and not listening: a connect
// to it is refused. The port stays reserved for the object's lifetime, so no other test can take it
// meanwhile.
class RefusingPort {
public:
    explicit RefusingPort(std::string_view address = "127.0.0.1", int port = 0);
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    int Port() const noexcept { return port_; }

private:
    SocketLibrary library_;
    platform::SocketId socket_ = platform::NoSocket;
    int port_ = 0;
};

// A listener on 127.0.0.1 that never accepts and whose queue is full: a further connect is never
// completed, its handshake stays unanswered until the connecting side gives up.
class FullBacklogListener {
public:
    FullBacklogListener();
    ~FullBacklogListener();
    FullBacklogListener(const FullBacklogListener&) = delete;
    FullBacklogListener& operator=(const FullBacklogListener&) = delete;
    int Port() const noexcept { return port_; }
    // Empties the queue and drops the waiting fillers: the next handshake that arrives completes.
    void MakeRoom();

private:
    SocketLibrary library_;
    platform::SocketId listener_ = platform::NoSocket;
    int port_ = 0;
    std::vector<platform::SocketId> fillers_;
};

// Threads of this process now.
int ProcessThreadCount();
// Open descriptors (handles, on Windows) of this process now.
int OpenHandleCount();
// The most memory this process has held so far.
long PeakMemoryKiB();

}  // namespace testsupport
