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
        std::array<std::uint8_t, 4> octets{};
        EXPECT_EQ(platform::ParseDottedIPv4(c.Text, octets), c.Valid) << c.Text;
        if (c.Valid) {
            EXPECT_EQ(platform::DottedIPv4(octets), c.Canonical) << c.Text;
        }
    }
}

// The system's lookup reads a name up to its first NUL: "localhost\0.example.org" would be localhost.
TEST(Socket, ANameWithAControlCharacterIsNotLookedUp) {
    for (const std::string& name : {std::string("localhost\0.example.org", 23), std::string("localhost\n"),
                                    std::string("localhost\r"), std::string(" localhost")}) {
        EXPECT_EQ(platform::SystemNameLookup().Lookup(name).Error, se::HostNotFound) << name;
    }
}

class SocketFixture : public testing::Test {
protected:
    void TearDown() override {
        if (socket_ != platform::NoSocket) platform::SocketClose(socket_);
    }
    platform::SocketId Open() {
        socket_ = platform::SocketOpenTcp();
        EXPECT_NE(socket_, platform::NoSocket);
        return socket_;
    }
    testsupport::SocketLibrary library_;
    platform::SocketId socket_ = platform::NoSocket;
};

// A password may go in the clear to a server on this machine only: ::1 counts as much as 127.0.0.1.
TEST_F(SocketFixture, APeerOnEitherLoopbackAddressIsLoopback) {
    for (const char* address : {"127.0.0.1", "::1"}) {
        SCOPED_TRACE(address);
        if (std::string(address) == "::1" && !testsupport::HasIPv6Loopback()) continue;
        testsupport::ScriptedPeer peer("S: 220\n", {}, address);
        const platform::SocketId socket = platform::SocketOpenTcp(platform::ParseIpAddress(address)->Family);
        ASSERT_EQ(platform::SocketConnect(socket, address, peer.Port()), 0);
        EXPECT_TRUE(platform::SocketPeerIsLoopback(socket));
        std::string ip;
        int port = 0;
        EXPECT_TRUE(platform::SocketPeerAddress(socket, ip, port));
        EXPECT_EQ(ip, address);
        platform::SocketClose(socket);
        EXPECT_EQ(peer.Finish(), "");
    }
}

TEST_F(SocketFixture, ErrorsUseTheWindowsSocketsCodes) {
    testsupport::RefusingPort refusing;
    Open();
    EXPECT_EQ(platform::SocketConnect(socket_, "127.0.0.1", refusing.Port()), -1);
    EXPECT_EQ(platform::LastSocketError(), se::ConnectionRefused);

    const platform::SocketId second = platform::SocketOpenTcp();
    EXPECT_EQ(platform::SocketBind(second, "127.0.0.1", refusing.Port()), -1);
    EXPECT_EQ(platform::LastSocketError(), se::AddressInUse);
    platform::SocketClose(second);
}

TEST_F(SocketFixture, AReceiveAfterAResetHasItsCode) {
    if (support::RunningUnderWine())
        GTEST_SKIP() << "under Wine a read from a connection the peer reset ends as if the peer had closed "
                        "(0 bytes) instead of failing with 10054";
    testsupport::ScriptedPeer peer("C: GO\n!reset\n");
    Open();
    ASSERT_EQ(platform::SocketConnect(socket_, "127.0.0.1", peer.Port()), 0);
    ASSERT_EQ(platform::SocketSend(socket_, "GO\r\n", 4), 4);
    EXPECT_EQ(peer.Finish(), "");
    char buffer[16];
    EXPECT_EQ(platform::SocketReceive(socket_, buffer, sizeof buffer), -1);
    EXPECT_EQ(platform::LastSocketError(), se::ConnectionReset);
}

TEST_F(SocketFixture, ASendAfterShutdownHasItsCode) {
    const platform::SocketId other = platform::SocketOpenTcp();
    testsupport::ScriptedPeer quiet("!eof\n");
    ASSERT_EQ(platform::SocketConnect(other, "127.0.0.1", quiet.Port()), 0);
    ASSERT_EQ(platform::SocketShutdownSend(other), 0);
    EXPECT_EQ(platform::SocketSend(other, "x", 1), -1);
    EXPECT_EQ(platform::LastSocketError(), se::Shutdown);
    platform::SocketClose(other);
    EXPECT_EQ(quiet.Finish(), "");
}

TEST_F(SocketFixture, WaitReadableHonoursItsLimit) {
    // The peer says nothing until asked, so the limited wait cannot meet data however slow this thread is.
    testsupport::ScriptedPeer peer("C: GO\nS: 220\n");
    Open();
    ASSERT_EQ(platform::SocketConnect(socket_, "127.0.0.1", peer.Port()), 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(platform::SocketWaitReadable(socket_, 100), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    ASSERT_EQ(platform::SocketSend(socket_, "GO\r\n", 4), 4);
    EXPECT_EQ(platform::SocketWaitReadable(socket_, -1), 1);
    std::string ip;
    int port = 0;
    ASSERT_TRUE(platform::SocketPeerAddress(socket_, ip, port));
    EXPECT_EQ(ip, "127.0.0.1");
    EXPECT_EQ(port, peer.Port());
    EXPECT_TRUE(platform::SocketPeerIsLoopback(socket_));
}

TEST(Socket, ThePeerOfNoSocketIsNoLoopback) { EXPECT_FALSE(platform::SocketPeerIsLoopback(platform::NoSocket)); }

// The descriptor of a connect blocked in another thread must not be closed under it; the
// interrupt wakes the connect and keeps the descriptor until the caller closes it.
TEST_F(SocketFixture, InterruptWakesAConnectThatWouldNeverComplete) {
    testsupport::FullBacklogListener listener;
    Open();
    auto connecting = std::async(std::launch::async, [&] {
        const int rc = platform::SocketConnect(socket_, "127.0.0.1", listener.Port());
        return rc == 0 ? 0 : platform::LastSocketError();
    });
    // Interrupt only once the handshake is under way, else the connect could begin after the wake-up.
    const auto entered = std::chrono::steady_clock::now();
    using testsupport::TcpPhase;
    while (testsupport::TcpPhaseOf(socket_) != TcpPhase::Connecting &&
           std::chrono::steady_clock::now() - entered < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(testsupport::TcpPhaseOf(socket_), TcpPhase::Connecting);
    EXPECT_EQ(connecting.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    const auto start = std::chrono::steady_clock::now();
    platform::SocketInterrupt(socket_);
    ASSERT_EQ(connecting.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // Without the wake-up the connect would go on retrying its handshake for a minute or more.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3000));
    EXPECT_NE(connecting.get(), 0);
}

}  // namespace
