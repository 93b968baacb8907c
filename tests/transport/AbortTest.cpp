// A stop asked for by another thread ends a dialogue that waits on a silent peer, on the
// dialogue's own thread, which closes its socket as on any failure.
#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <stop_token>
#include <thread>

#include "Connected.h"
#include "transport/IdAbort.h"

namespace {

using Clock = std::chrono::steady_clock;

TEST(Abort, AStopEndsAReadThatWaitsOnASilentPeerAndTheSocketCloses) {
    Connected connection("S: 220 ready\n!stall 1500\n!eof\n");
    connection.Client->ReadTimeout = 10000;  // far beyond the test's patience
    EXPECT_EQ(connection.Client->ReadLine(), "220 ready");

    std::stop_source stop;
    std::exception_ptr raised;
    Clock::duration waited{};
    std::thread dialogue([&, token = stop.get_token()] {
        const TIdAbortScope scope(token);
        const auto start = Clock::now();
        try {
            connection.Client->ReadLine();
        } catch (...) {
            raised = std::current_exception();
        }
        waited = Clock::now() - start;
        connection.Client.reset();  // its own thread frees it, as the mail job does
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop.request_stop();
    dialogue.join();

    ASSERT_TRUE(raised);
    EXPECT_THROW(std::rethrow_exception(raised), EIdAborted);
    // Seen within a slice, long before the peer's stall is over.
    EXPECT_LT(waited, std::chrono::milliseconds(1000));
    // The client closed without a word.
    EXPECT_EQ(connection.Peer.Finish(), "");
}

// A peer that takes no more data: the write waits for room in the socket's buffer, and the stop ends
// that wait too.
TEST(Abort, AStopEndsAWriteThatWaitsOnAPeerThatTakesNothing) {
    Connected connection("!stall 3000\n");
    connection.Client->ReadTimeout = 10000;
    const std::string bytes(64 << 20, 'x');  // more than the buffers of both ends hold
    std::stop_source stop;
    std::exception_ptr raised;
    Clock::duration waited{};
    std::thread dialogue([&, token = stop.get_token()] {
        const TIdAbortScope scope(token);
        const auto start = Clock::now();
        try {
            connection.Client->WriteBytes(bytes.data(), static_cast<std::int64_t>(bytes.size()));
        } catch (...) {
            raised = std::current_exception();
        }
        waited = Clock::now() - start;
        connection.Client.reset();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop.request_stop();
    dialogue.join();
    EXPECT_TRUE(raised);
    EXPECT_LT(waited, std::chrono::milliseconds(1500));
}

TEST(Abort, WithoutAScopeOrAStopAWaitIsTheUsualOne) {
    Connected connection("S: 220 ready\n!stall 400\nS: 250 late\n!eof\n");
    connection.Client->ReadTimeout = 5000;
    EXPECT_EQ(connection.Client->ReadLine(), "220 ready");
    std::stop_source never;
    const TIdAbortScope scope(never.get_token());
    EXPECT_EQ(connection.Client->ReadLine(), "250 late");
    EXPECT_EQ(connection.Finish(), "");
}

}  // namespace
