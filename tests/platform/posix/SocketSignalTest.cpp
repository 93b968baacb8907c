#include "platform/Socket.h"

#include <pthread.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "support/ScriptedPeer.h"

namespace {

// Empty but needed: by default SIGUSR1 ends the process, and an ignored signal would not interrupt
// poll.
void IgnoreSignal(int) {}

// SIGUSR1 interrupts the calling thread's waits every 60 ms, at most `times` times, until the
// wait is over.
class Interruptions {
public:
    explicit Interruptions(int times) {
        struct sigaction action {};
        action.sa_handler = IgnoreSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGUSR1, &action, &previous_);
        const pthread_t waiter = pthread_self();
        signaller_ = std::thread([this, waiter, times] {
            for (int i = 0; i < times && waiting_; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(60));
                if (waiting_) pthread_kill(waiter, SIGUSR1);
            }
        });
    }
    ~Interruptions() {
        Over();
        sigaction(SIGUSR1, &previous_, nullptr);
    }
    void Over() {
        waiting_ = false;
        if (signaller_.joinable()) signaller_.join();
    }

private:
    struct sigaction previous_ {};
    std::atomic<bool> waiting_{true};
    std::thread signaller_;
};

// A signal wakes poll early; the wait must still last its whole limit, or a read times out too soon.
TEST(Socket, ASignalDoesNotShortenALimitedWait) {
    testsupport::ScriptedPeer peer("C: GO\n!close\n");
    const platform::Result<platform::SocketId> opened = platform::SocketOpenTcp();
    ASSERT_TRUE(opened);
    const platform::SocketId socket = opened.Value();
    ASSERT_TRUE(platform::SocketConnect(socket, "127.0.0.1", peer.Port()));
    {
        Interruptions signals(5);
        const auto start = std::chrono::steady_clock::now();
        const platform::Result<bool> readable = platform::SocketWaitReadable(socket, 400);
        ASSERT_TRUE(readable);
        EXPECT_FALSE(readable.Value());
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
    }
    ASSERT_TRUE(platform::SocketSend(socket, "GO\r\n", 4));
    EXPECT_EQ(peer.Finish(), "");
    EXPECT_TRUE(platform::SocketClose(socket));
}

// A signal must not start a limited wait afresh either: a writer whose peer has stopped reading
// would otherwise wait as long as signals keep coming.
TEST(Socket, ASignalDoesNotLengthenAWaitForRoomToWrite) {
    const platform::Result<platform::SocketId> openedListener = platform::SocketOpenTcp();
    ASSERT_TRUE(openedListener);
    const platform::SocketId listener = openedListener.Value();
    ASSERT_TRUE(platform::SocketBind(listener, "127.0.0.1", 0));
    ASSERT_TRUE(platform::SocketListen(listener, 1));
    const platform::Result<platform::SocketEndpoint> local = platform::SocketLocalAddress(listener);
    ASSERT_TRUE(local);
    // Never accepted, never read: the connection's buffers fill and stay full.
    const platform::Result<platform::SocketId> opened = platform::SocketOpenTcp();
    ASSERT_TRUE(opened);
    const platform::SocketId socket = opened.Value();
    ASSERT_TRUE(platform::SocketConnect(socket, local.Value().IP, local.Value().Port));
    ASSERT_TRUE(platform::SocketSetNonBlocking(socket, true));
    const std::string block(65536, 'x');
    platform::Result<std::size_t> sent = std::size_t{0};
    do {
        sent = platform::SocketSend(socket, block.data(), block.size());
    } while (sent && sent.Value() > 0);
    ASSERT_FALSE(sent);
    ASSERT_EQ(sent.Error().Code, platform::sockerr::WouldBlock);

    Interruptions signals(12);
    const auto start = std::chrono::steady_clock::now();
    const platform::Result<bool> writable = platform::SocketWaitWritable(socket, 400);
    ASSERT_TRUE(writable);
    EXPECT_FALSE(writable.Value());
    const auto waited = std::chrono::steady_clock::now() - start;
    signals.Over();
    EXPECT_GE(waited, std::chrono::milliseconds(400));
    // Started afresh after each of the signals, the wait would end after 720 ms at the soonest.
    EXPECT_LT(waited, std::chrono::milliseconds(700));
    EXPECT_TRUE(platform::SocketClose(socket));
    EXPECT_TRUE(platform::SocketClose(listener));
}

}  // namespace
