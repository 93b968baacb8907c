/*
 * Checks that a limited wait on a silent socket lasts its full time while another thread keeps
 * interrupting it with signals. The peer is a script that waits for the client's GO, so nothing
 * arrives before the wait is over.
 */
#include "platform/Socket.h"

#include <pthread.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include "support/ScriptedPeer.h"

namespace {

// Empty but needed: by default SIGUSR1 ends the process, and an ignored signal would not interrupt
// poll.
void IgnoreSignal(int) {}

// A signal wakes poll early; the wait must still last its whole limit, or a read times out too soon.
TEST(Socket, ASignalDoesNotShortenALimitedWait) {
    struct sigaction action {};
    struct sigaction previous {};
    action.sa_handler = IgnoreSignal;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);
    testsupport::ScriptedPeer peer("C: GO\n!close\n");
    const platform::SocketId socket = platform::SocketOpenTcp();
    ASSERT_NE(socket, platform::NoSocket);
    ASSERT_EQ(platform::SocketConnect(socket, "127.0.0.1", peer.Port()), 0);
    const pthread_t waiter = pthread_self();
    std::atomic<bool> waiting{true};
    std::thread signaller([&] {
        // Five signals 60 ms apart come at about 60 to 300 ms, inside the 400 ms wait.
        for (int i = 0; i < 5 && waiting; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            if (waiting) pthread_kill(waiter, SIGUSR1);
        }
    });
    const auto start = std::chrono::steady_clock::now();
    // Zero means that the time ran out with nothing to read.
    EXPECT_EQ(platform::SocketWaitReadable(socket, 400), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
    waiting = false;
    // Joined before the old handler returns, as a late SIGUSR1 could then end the test program.
    signaller.join();
    sigaction(SIGUSR1, &previous, nullptr);
    ASSERT_EQ(platform::SocketSend(socket, "GO\r\n", 4), 4);
    EXPECT_EQ(peer.Finish(), "");
    platform::SocketClose(socket);
}

}  // namespace
