/*
 * Runs one blocking connect on a second thread while the owner waits with a limit. Whichever side
 * sets terminated_ first settles the outcome: the thread when its connect returns, or the owner
 * giving up through TryTerminate. The separate finished_ is set by the thread alone, at its very
 * end, and stops the owner's wake-up loop.
 */
#include "transport/IdConnectThread.h"

#include <chrono>
#include <utility>

#include "transport/IdException.h"

TIdConnectThread::TIdConnectThread(platform::SocketId socket, std::string ip, int port)
    : socket_(socket), ip_(std::move(ip)), port_(port) {}

TIdConnectThread::~TIdConnectThread() {
    // Never wait on a connect that nobody gave up on yet: wake it first.
    if (thread_.joinable() && TryTerminate()) InterruptAndWait();
    WaitFor();
}

void TIdConnectThread::InterruptAndWait() {
    while (thread_.joinable() && !finished_.load(std::memory_order_acquire)) {
        static_cast<void>(platform::SocketInterrupt(socket_));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    WaitFor();
}

void TIdConnectThread::Start() { thread_ = std::thread([this] { Execute(); }); }

void TIdConnectThread::WaitFor() {
    if (thread_.joinable()) thread_.join();
}

bool TIdConnectThread::TryTerminate() noexcept {
    bool expected = false;
    return terminated_.compare_exchange_strong(expected, true, std::memory_order_acq_rel);
}

void TIdConnectThread::Execute() {
    if (const platform::Result<void> connected = platform::SocketConnect(socket_, ip_, port_); !connected) {
        const int code = connected.Error().Code;
        // These come from the waiting side having given the socket up already.
        if (code != platform::sockerr::BadFile && code != platform::sockerr::NotSocket)
            failureMessage_ = EIdSocketError::MessageOf(connected.Error());
    }
    {
        // Setting the flag under the mutex keeps the notification from falling between a waiter's
        // test of it and its going to sleep; such a waiter would sleep out its whole limit.
        const std::lock_guard<std::mutex> guard(mutex_);
        terminated_.store(true, std::memory_order_release);
    }
    ended_.notify_all();
    finished_.store(true, std::memory_order_release);
}

bool TIdConnectThread::WaitForTerminated(int ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    return ended_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return Terminated(); });
}
