#pragma once
// Runs one blocking connect on its own thread so that the caller can give up after a time-out.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "platform/Socket.h"

class TIdConnectThread {
public:
    // Created suspended; Start runs the connect to ip:port on the socket.
    TIdConnectThread(platform::SocketId socket, std::string ip, int port);
    // Waits for the thread's end.
    ~TIdConnectThread();
    TIdConnectThread(const TIdConnectThread&) = delete;
    TIdConnectThread& operator=(const TIdConnectThread&) = delete;

    void Start();
    void WaitFor();
    // Wakes the connect until the thread has ended, then waits for it. The thread may not have
    // entered its connect yet when this starts, so one wake-up is not enough.
    void InterruptAndWait();

    // Set by the thread as its last act.
    bool Terminated() const noexcept { return terminated_.load(std::memory_order_acquire); }
    // Waits at most ms for the thread to set its flag; true when it has.
    bool WaitForTerminated(int ms);
    // True when this call set the flag, i.e. the thread had not finished yet.
    bool TryTerminate() noexcept;

    // Empty unless the connect failed; read only once Terminated() was seen true.
    const std::string& FailureMessage() const noexcept { return failureMessage_; }

private:
    void Execute();

    platform::SocketId socket_;
    std::string ip_;
    int port_;
    std::string failureMessage_;
    std::atomic<bool> terminated_{false};
    std::mutex mutex_;
    std::condition_variable ended_;
    std::atomic<bool> finished_{false};
    std::thread thread_;
};
