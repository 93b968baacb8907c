#include "platform/Socket.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <future>
#include <string>
#include <thread>

#include "support/LoopbackListeners.h"
#include "support/ScriptedPeer.h"

namespace {

namespace se = platform::sockerr;

int TcpState(int socket) {
    tcp_info info{};
    socklen_t length = sizeof info;
    return getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &length) == 0 ? info.tcpi_state : -1;
}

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
    platform::SocketId socket_ = platform::NoSocket;
};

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

TEST_F(SocketFixture, SendAfterShutdownAndAfterAResetHaveTheirCodes) {
    testsupport::ScriptedPeer peer("C: GO\n!reset\n");
    Open();
    ASSERT_EQ(platform::SocketConnect(socket_, "127.0.0.1", peer.Port()), 0);
    ASSERT_EQ(platform::SocketSend(socket_, "GO\r\n", 4), 4);
    EXPECT_EQ(peer.Finish(), "");
    char buffer[16];
    EXPECT_EQ(platform::SocketReceive(socket_, buffer, sizeof buffer), -1);
    EXPECT_EQ(platform::LastSocketError(), se::ConnectionReset);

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
}

void IgnoreSignal(int) {}

// A signal wakes poll early; the wait must still last its whole limit, or a read times out too soon.
TEST_F(SocketFixture, ASignalDoesNotShortenALimitedWait) {
    struct sigaction action {};
    struct sigaction previous {};
    action.sa_handler = IgnoreSignal;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);
    testsupport::ScriptedPeer peer("C: GO\n!close\n");
    Open();
    ASSERT_EQ(platform::SocketConnect(socket_, "127.0.0.1", peer.Port()), 0);
    const pthread_t waiter = pthread_self();
    std::atomic<bool> waiting{true};
    std::thread signaller([&] {
        for (int i = 0; i < 5 && waiting; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            if (waiting) pthread_kill(waiter, SIGUSR1);
        }
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(platform::SocketWaitReadable(socket_, 400), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
    waiting = false;
    signaller.join();
    sigaction(SIGUSR1, &previous, nullptr);
    ASSERT_EQ(platform::SocketSend(socket_, "GO\r\n", 4), 4);
    EXPECT_EQ(peer.Finish(), "");
}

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
    while (TcpState(socket_) != TCP_SYN_SENT && std::chrono::steady_clock::now() - entered < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(TcpState(socket_), TCP_SYN_SENT);
    EXPECT_EQ(connecting.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    const auto start = std::chrono::steady_clock::now();
    platform::SocketInterrupt(socket_);
    ASSERT_EQ(connecting.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // Without the wake-up the connect would go on retrying its handshake for a minute or more.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3000));
    EXPECT_NE(connecting.get(), 0);
}

}  // namespace
