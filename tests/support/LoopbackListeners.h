#pragma once
// Loopback endpoints that fail a connect in a known way.
#include <vector>

namespace testsupport {

// A port bound on 127.0.0.1 and not listening: a connect to it is refused. The port stays
// reserved for the object's lifetime, so no other test can take it meanwhile.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    int Port() const noexcept { return port_; }

private:
    int socket_ = -1;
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
    int listener_ = -1;
    int port_ = 0;
    std::vector<int> fillers_;
};

// Threads of this process now.
int ProcessThreadCount();

}  // namespace testsupport
