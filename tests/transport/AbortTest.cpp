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

struct Stopped {
    std::exception_ptr Raised;
    Clock::duration Waited{};
};

// Runs step on a thread of its own under a stop scope and asks for the stop 300 ms later: what the
// step raised and how long it ran. That thread frees the client, as the mail job's own does.
template <typename Step>
Stopped StopDuring(Connected& connection, Step step) {
    std::stop_source stop;
    Stopped stopped;
    std::thread dialogue([&, token = stop.get_token()] {
        const TIdAbortScope scope(token);
        const auto start = Clock::now();
        try {
            step();
        } catch (...) {
            stopped.Raised = std::current_exception();
        }
        stopped.Waited = Clock::now() - start;
        connection.Client.reset();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop.request_stop();
    dialogue.join();
    return stopped;
}

TEST(Abort, AStopEndsAReadThatWaitsOnASilentPeerAndTheSocketCloses) {
    Connected connection("S: 220 ready\n!stall 1500\n!eof\n");
    connection.Client->ReadTimeout = 10000;  // far beyond the test's patience
    EXPECT_EQ(connection.Client->ReadLine(), "220 ready");

    const Stopped stopped = StopDuring(connection, [&] { connection.Client->ReadLine(); });

    ASSERT_TRUE(stopped.Raised);
    EXPECT_THROW(std::rethrow_exception(stopped.Raised), EIdAborted);
    // Seen within a slice, long before the peer's stall is over.
    EXPECT_LT(stopped.Waited, std::chrono::milliseconds(1000));
    // The client closed without a word.
    EXPECT_EQ(connection.Peer.Finish(), "");
}

// A peer that takes no more data: the write waits for room in the socket's buffer, and the stop ends
// that wait too.
TEST(Abort, AStopEndsAWriteThatWaitsOnAPeerThatTakesNothing) {
    Connected connection("!stall 3000\n");
    connection.Client->ReadTimeout = 10000;
    const std::string bytes(64 << 20, 'x');  // more than the buffers of both ends hold
    const Stopped stopped = StopDuring(connection, [&] {
        connection.Client->WriteBytes(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    });
    EXPECT_TRUE(stopped.Raised);
    EXPECT_LT(stopped.Waited, std::chrono::milliseconds(1500));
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
