/*
 * Exercises the platform's socket functions on real sockets, with test servers on the loopback
 * addresses as peers, and checks the reading of dotted IPv4 text and the refusal of malformed host
 * names. Tests that need a socket share a fixture: Open stores the one that TearDown closes, while
 * a socket from OpenAnother is left to the test. Failures are compared by code and text together.
 * The last test blocks a connect in a second thread and wakes it from the first.
 */
#include "platform/Socket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "support/LoopbackListeners.h"
#include "support/ScriptedPeer.h"
#include "support/SocketState.h"
#include "support/Wine.h"

namespace {

namespace se = platform::sockerr;

}  // namespace

namespace platform {
// Stands in the namespace of SysError because GoogleTest finds a PrintTo through the type's own
// namespace; failed comparisons then show code and text.
void PrintTo(const SysError& error, std::ostream* os) { *os << error.Code << " \"" << error.Text << "\""; }
}  // namespace platform

namespace {

// Canonical is compared only where Valid is true.
struct DottedCase {
    const char* Text;
    bool Valid;
    const char* Canonical;
};

TEST(Socket, DottedAddressesAreFourDecimalNumbersUpTo255) {
    const DottedCase cases[] = {
        {"127.0.0.1", true, "127.0.0.1"},
        {"0.0.0.0", true, "0.0.0.0"},
        {"255.255.255.255", true, "255.255.255.255"},
        {"010.001.0.1", true, "10.1.0.1"},  // decimal, never octal
        {"0000000000127.0.0.1", true, "127.0.0.1"},
        {"256.0.0.1", false, ""},
        {"1.2.3", false, ""},
        {"1.2.3.4.5", false, ""},
        {"1..3.4", false, ""},
        {".1.2.3", false, ""},
        {"1.2.3.", false, ""},
        {"1.2.3.4 ", false, ""},
        {"-1.2.3.4", false, ""},
        {"0x7f.0.0.1", false, ""},
        {"localhost", false, ""},
        {"", false, ""},
    };
    for (const DottedCase& c : cases) {
        // Fresh for each row, so that no octets of an earlier address can make a later one pass.
        std::array<std::uint8_t, 4> octets{};
        EXPECT_EQ(platform::ParseDottedIPv4(c.Text, octets), c.Valid) << c.Text;
        if (c.Valid) {
            EXPECT_EQ(platform::DottedIPv4(octets), c.Canonical) << c.Text;
        }
    }
}

// The system's lookup reads a name up to its first NUL: "localhost\0.example.org" would be localhost.
TEST(Socket, ANameWithAControlCharacterIsNotLookedUp) {
    // The first name is built with a length, since a string made from the bare literal would stop
    // at the NUL and be plain "localhost". The last one holds no control character, only a leading
    // space, and is refused with the same error.
    for (const std::string& name : {std::string("localhost\0.example.org", 23), std::string("localhost\n"),
                                    std::string("localhost\r"), std::string(" localhost")}) {
        const auto found = platform::SystemNameLookup().Lookup(name);
        ASSERT_FALSE(found) << name;
        EXPECT_EQ(found.Error(), platform::SocketError(se::HostNotFound)) << name;
    }
}

class SocketFixture : public testing::Test {
protected:
    // Runs before the fixture's members are destroyed, so library_ still exists while the socket
    // is closed.
    void TearDown() override {
        if (socket_ != platform::NoSocket) static_cast<void>(platform::SocketClose(socket_));
    }
    // Meant for one call in a test: a second would overwrite the handle that TearDown closes.
    platform::SocketId Open() {
        socket_ = OpenAnother();
        return socket_;
    }
    // A socket of the test's own to close.
    static platform::SocketId OpenAnother(platform::IpFamily family = platform::IpFamily::V4) {
        const platform::Result<platform::SocketId> socket = platform::SocketOpenTcp(family);
        // EXPECT, not ASSERT, because ASSERT cannot be used in a function that returns a value.
        // The caller gets NoSocket after a failure.
        EXPECT_TRUE(socket);
        return socket ? socket.Value() : platform::NoSocket;
    }
    // False with no failure recorded means that the limit passed quietly; a wait that itself fails
    // also marks the test as failed.
    static bool Readable(platform::SocketId socket, int limitMs) {
        const platform::Result<bool> readable = platform::SocketWaitReadable(socket, limitMs);
        EXPECT_TRUE(readable);
        return readable && readable.Value();
    }
    testsupport::SocketLibrary library_;
    platform::SocketId socket_ = platform::NoSocket;
};

// A password may go in the clear to a server on this machine only: ::1 counts as much as 127.0.0.1.
TEST_F(SocketFixture, APeerOnEitherLoopbackAddressIsLoopback) {
    for (const char* address : {"127.0.0.1", "::1"}) {
        SCOPED_TRACE(address);
        // A machine without IPv6 loopback still checks the IPv4 address.
        if (std::string(address) == "::1" && !testsupport::HasIPv6Loopback()) continue;
        testsupport::ScriptedPeer peer("S: 220\n", {}, address);
        // The socket has to be of the address's own family, as an IPv4 socket cannot connect to
        // ::1.
        const platform::SocketId socket = OpenAnother(platform::ParseIpAddress(address)->Family);
        ASSERT_TRUE(platform::SocketConnect(socket, address, peer.Port()));
        EXPECT_TRUE(platform::SocketPeerIsLoopback(socket));
        const platform::Result<platform::SocketEndpoint> peerAddress = platform::SocketPeerAddress(socket);
        ASSERT_TRUE(peerAddress);
        EXPECT_EQ(peerAddress.Value().IP, address);
        EXPECT_TRUE(platform::SocketClose(socket));
        EXPECT_EQ(peer.Finish(), "");
    }
}

// The code in the Windows Sockets numbering on every system, and the same text for it.
TEST_F(SocketFixture, ErrorsUseTheWindowsSocketsCodesAndTheirTexts) {
    // One port serves for two errors: it is taken, so a bind to it fails, yet nothing accepts
    // there, so a connect is refused.
    testsupport::RefusingPort refusing;
    Open();
    const platform::Result<void> connected = platform::SocketConnect(socket_, "127.0.0.1", refusing.Port());
    ASSERT_FALSE(connected);
    EXPECT_EQ(connected.Error(), (platform::SysError{se::ConnectionRefused, "Connection refused."}));

    // A fresh socket for the bind, as socket_ has already been through a failed connect.
    const platform::SocketId second = OpenAnother();
    const platform::Result<void> bound = platform::SocketBind(second, "127.0.0.1", refusing.Port());
    ASSERT_FALSE(bound);
    EXPECT_EQ(bound.Error(), (platform::SysError{se::AddressInUse, "Address already in use."}));
    // An address that is none is refused before the system sees it.
    const platform::Result<void> nowhere = platform::SocketConnect(second, "127.0.0.256", 25);
    ASSERT_FALSE(nowhere);
    EXPECT_EQ(nowhere.Error(), (platform::SysError{se::AddressNotAvailable, "Cannot assign requested address."}));
    EXPECT_TRUE(platform::SocketClose(second));
}

TEST_F(SocketFixture, AReceiveAfterAResetHasItsCode) {
    if (support::RunningUnderWine())
        GTEST_SKIP() << "under Wine a read from a connection the peer reset ends as if the peer had closed "
                        "(0 bytes) instead of failing with 10054";
    // The peer waits for GO before it resets, so that the connect and the send can succeed and the
    // error is left for the receive.
    testsupport::ScriptedPeer peer("C: GO\n!reset\n");
    Open();
    ASSERT_TRUE(platform::SocketConnect(socket_, "127.0.0.1", peer.Port()));
    ASSERT_TRUE(platform::SocketSend(socket_, "GO\r\n", 4));
    // Lets the script finish, reset included, before the receive is tried.
    EXPECT_EQ(peer.Finish(), "");
    char buffer[16];
    const platform::Result<std::size_t> received = platform::SocketReceive(socket_, buffer, sizeof buffer);
    ASSERT_FALSE(received);
    EXPECT_EQ(received.Error(), (platform::SysError{se::ConnectionReset, "Connection reset by peer."}));
}

TEST_F(SocketFixture, ASendAfterShutdownHasItsCode) {
    const platform::SocketId other = OpenAnother();
    testsupport::ScriptedPeer quiet("!eof\n");
    ASSERT_TRUE(platform::SocketConnect(other, "127.0.0.1", quiet.Port()));
    // Ends only the sending direction. The peer sees that as the client's close, which its !eof
    // step waits for, while the descriptor stays open for the send below.
    ASSERT_TRUE(platform::SocketShutdownSend(other));
    const platform::Result<std::size_t> sent = platform::SocketSend(other, "x", 1);
    ASSERT_FALSE(sent);
    EXPECT_EQ(sent.Error(), (platform::SysError{se::Shutdown, "Cannot send or receive after socket is closed."}));
    EXPECT_TRUE(platform::SocketClose(other));
    EXPECT_EQ(quiet.Finish(), "");
}

TEST_F(SocketFixture, WaitReadableHonoursItsLimit) {
    // The peer says nothing until asked, so the limited wait cannot meet data however slow this thread is.
    testsupport::ScriptedPeer peer("C: GO\nS: 220\n");
    Open();
    ASSERT_TRUE(platform::SocketConnect(socket_, "127.0.0.1", peer.Port()));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Readable(socket_, 100));
    // The wait must not give up early either: false after less than 100 ms would be wrong.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    const platform::Result<std::size_t> sent = platform::SocketSend(socket_, "GO\r\n", 4);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent.Value(), 4u);
    // The script answers GO with its 220, so this wait, given -1 in place of a limit, has data to
    // end on.
    EXPECT_TRUE(Readable(socket_, -1));
    const platform::Result<platform::SocketEndpoint> peerAddress = platform::SocketPeerAddress(socket_);
    ASSERT_TRUE(peerAddress);
    EXPECT_EQ(peerAddress.Value().IP, "127.0.0.1");
    EXPECT_EQ(peerAddress.Value().Port, peer.Port());
    EXPECT_TRUE(platform::SocketPeerIsLoopback(socket_));
}

// With no peer to ask about the answer is no, so a missing connection never counts as one to this
// machine.
TEST(Socket, ThePeerOfNoSocketIsNoLoopback) { EXPECT_FALSE(platform::SocketPeerIsLoopback(platform::NoSocket)); }

// The descriptor of a connect blocked in another thread must not be closed under it; the
// interrupt wakes the connect and keeps the descriptor until the caller closes it.
TEST_F(SocketFixture, InterruptWakesAConnectThatWouldNeverComplete) {
    testsupport::FullBacklogListener listener;
    Open();
    // The future is declared after the listener and so destroyed before it, and its destructor
    // waits for the thread. Even when an ASSERT leaves the test early, the connect has therefore
    // ended before the listener goes and TearDown closes socket_.
    auto connecting = std::async(std::launch::async, [&] {
        const platform::Result<void> connected = platform::SocketConnect(socket_, "127.0.0.1", listener.Port());
        // 0 stands for a connect that succeeded, so the last check can tell it from any error.
        return connected ? 0 : connected.Error().Code;
    });
    // Interrupt only once the handshake is under way, else the connect could begin after the wake-up.
    const auto entered = std::chrono::steady_clock::now();
    using testsupport::TcpPhase;
    while (testsupport::TcpPhaseOf(socket_) != TcpPhase::Connecting &&
           std::chrono::steady_clock::now() - entered < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The loop above also ends after 10 seconds without the phase being reached; interrupting then
    // would prove nothing.
    ASSERT_EQ(testsupport::TcpPhaseOf(socket_), TcpPhase::Connecting);
    // Shows that the connect is really stuck, so that its end further down can be put down to the
    // interrupt.
    EXPECT_EQ(connecting.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(platform::SocketInterrupt(socket_));
    // Bounded, so that a connect that was not woken fails here instead of blocking in get() below.
    ASSERT_EQ(connecting.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // Without the wake-up the connect would go on retrying its handshake for a minute or more.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3000));
    // Only failure is required; which code an interrupted connect gives is left open.
    EXPECT_NE(connecting.get(), 0);
}

}  // namespace
