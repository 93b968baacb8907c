#include "delivery/Reachability.h"

#include <gtest/gtest.h>

#include "platform/IcmpEcho.h"
#include "platform/Socket.h"
#include "platform/TcpProbe.h"
#include "support/LoopbackListeners.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

namespace {

using delivery::PingHost;
using delivery::ReachabilityServices;
using Clock = std::chrono::steady_clock;

class NoAddress final : public platform::HostResolver {
public:
    std::optional<platform::IpAddress> FirstAddress(const std::string& host) const override {
        asked = host;
        return std::nullopt;
    }
    mutable std::string asked;
};

// An echo with a fixed outcome after a fixed delay, counting its calls.
class FixedEcho final : public platform::IcmpEcho {
public:
    FixedEcho(int ms, std::chrono::milliseconds delay = {}) : ms_(ms), delay_(delay) {}
    platform::Result<platform::EchoReply> Echo(const platform::IpAddress& to, int dataBytes,
                                               int timeoutMs) const override {
        ++calls;
        lastTo = to;
        lastDataBytes = dataBytes;
        lastTimeoutMs = timeoutMs;
        std::this_thread::sleep_for(delay_);
        return platform::EchoReply{ms_, "raw socket"};
    }
    mutable std::atomic<int> calls{0};
    mutable platform::IpAddress lastTo{};
    mutable int lastDataBytes = 0, lastTimeoutMs = 0;

private:
    int ms_;
    std::chrono::milliseconds delay_;
};

class RecordingProbe final : public platform::TcpProbe {
public:
    platform::Result<int> ConnectMs(const platform::IpAddress&, std::uint16_t port, int timeoutMs,
                                    std::stop_token) const override {
        ++calls;
        lastPort = port;
        lastTimeoutMs = timeoutMs;
        return platform::SysError{1, "refused"};
    }
    mutable std::atomic<int> calls{0};
    mutable std::atomic<int> lastPort{0}, lastTimeoutMs{0};
};

// A loopback listener standing in for the SMTP port.
class Listener {
public:
    explicit Listener(const std::string& address = "127.0.0.1") {
        const platform::Result<platform::SocketId> opened = platform::SocketOpenTcp(platform::ParseIpAddress(address)->Family);
        if (!opened) throw std::runtime_error("cannot listen on loopback");
        fd_ = opened.Value();
        const bool listening = platform::SocketBind(fd_, address, 0) && platform::SocketListen(fd_, 4);
        const platform::Result<platform::SocketEndpoint> local =
            listening ? platform::SocketLocalAddress(fd_) : platform::SocketError(platform::sockerr::InvalidArgument);
        if (!local) throw std::runtime_error("cannot listen on loopback");
        port_ = static_cast<std::uint16_t>(local.Value().Port);
    }
    ~Listener() { Close(); }
    void Close() {
        if (fd_ != platform::NoSocket) static_cast<void>(platform::SocketClose(fd_));
        fd_ = platform::NoSocket;
    }
    std::uint16_t Port() const { return port_; }
    // Whether a connection came in; if so, whether the peer had already closed it.
    bool Accepted(bool* closedByPeer) const {
        const platform::Result<bool> waiting = platform::SocketWaitReadable(fd_, 0);
        if (!waiting || !waiting.Value()) return false;
        const platform::Result<platform::SocketId> accepted = platform::SocketAccept(fd_);
        if (!accepted) return false;
        const platform::SocketId conn = accepted.Value();
        char byte;
        const platform::Result<bool> readable = platform::SocketWaitReadable(conn, 1000);
        if (readable && readable.Value()) {
            const platform::Result<std::size_t> n = platform::SocketReceive(conn, &byte, 1);
            *closedByPeer = n && n.Value() == 0;
        } else {
            *closedByPeer = false;
        }
        static_cast<void>(platform::SocketClose(conn));
        return true;
    }

private:
    // Held as a member so that it exists before the constructor body opens the socket and is
    // released only after the destructor body has closed it.
    testsupport::SocketLibrary library_;
    platform::SocketId fd_ = platform::NoSocket;
    std::uint16_t port_ = 0;
};

TEST(PingHost, NameWithoutAddressGivesMinusOneAndSendsNothing) {
    NoAddress resolver;
    FixedEcho echo(1);
    RecordingProbe probe;
    ReachabilityServices services;
    services.Resolver = &resolver;
    services.Echo = &echo;
    services.Probe = &probe;
    EXPECT_EQ(PingHost("mail.example.invalid", services), -1);
    EXPECT_EQ(resolver.asked, "mail.example.invalid");
    EXPECT_EQ(echo.calls, 0);
    EXPECT_EQ(probe.calls, 0);
}

TEST(PingHost, EchoesTheDottedAddressWith32BytesAnd5Seconds) {
    FixedEcho echo(7);
    RecordingProbe probe;
    ReachabilityServices services;
    services.Echo = &echo;
    services.Probe = &probe;
    EXPECT_EQ(PingHost("127.0.0.9", services), 7);
    EXPECT_EQ(echo.lastTo, platform::MakeIPv4({127, 0, 0, 9}));
    EXPECT_EQ(echo.lastDataBytes, 32);
    EXPECT_EQ(echo.lastTimeoutMs, 5000);
}

// Zero is a valid answer time and must not be mistaken for failure, which is negative. The
// listener would accept a connection, so an empty queue proves that no port was tried.
TEST(PingHost, AnswerUnderAMillisecondIsZeroAndNoPortIsTried) {
    Listener smtp;
    FixedEcho echo(0);
    ReachabilityServices services;
    services.Echo = &echo;
    services.Port = smtp.Port();
    EXPECT_EQ(PingHost("127.0.0.1", services), 0);
    bool closed = false;
    EXPECT_FALSE(smtp.Accepted(&closed)) << "a server that answers the echo sees no connection";
}

TEST(PingHost, EchoesAnIPv6AddressAtItself) {
    FixedEcho echo(3);
    RecordingProbe probe;
    ReachabilityServices services;
    services.Echo = &echo;
    services.Probe = &probe;
    EXPECT_EQ(PingHost("2001:db8::25", services), 3);
    EXPECT_EQ(echo.lastTo, platform::ParseIpAddress("2001:db8::25"));
}

// The real check needs an echo that this machine lets out, or a server on the mail port.
TEST(PingHost, RealEchoToLoopback) {
    for (const char* host : {"127.0.0.1", "::1"}) {
        SCOPED_TRACE(host);
        const bool v6 = std::string(host) == "::1";
        if (v6 && !testsupport::HasIPv6Loopback()) continue;
        const platform::IpAddress loopback = *platform::ParseIpAddress(host);
        // Wine has no ICMPv6 library, so there the port alone would answer.
        if (!platform::SystemIcmpEcho().Echo(loopback, 32, 1000) &&
            !platform::SystemTcpProbe().ConnectMs(loopback, 25, 1000, {})) {
            if (!v6)
                GTEST_SKIP() << "this machine allows no ICMP echo (no datagram or raw socket, no ping program) and "
                                "nothing listens on port 25";
            continue;
        }
        const auto start = Clock::now();
        const int ms = PingHost(host);
        EXPECT_GE(ms, 0);
        EXPECT_LT(ms, 1000);
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
    }
}

// A server that drops echo requests is still found on its SMTP port, over IPv6 too.
TEST(PingHost, WithoutEchoAnswerAnAcceptingIPv6SmtpPortCounts) {
    if (!testsupport::HasIPv6Loopback()) GTEST_SKIP() << "this machine has no IPv6 loopback address ::1";
    Listener smtp("::1");
    FixedEcho echo(-1);
    ReachabilityServices services;
    services.Echo = &echo;
    services.Port = smtp.Port();
    EXPECT_GE(PingHost("::1", services), 0);
    bool closed = false;
    EXPECT_TRUE(smtp.Accepted(&closed));
}

// Only the echo and the port are replaced, so the default probe makes a real connection to the
// listener.
TEST(PingHost, WithoutEchoAnswerAnAcceptingSmtpPortCounts) {
    Listener smtp;
    FixedEcho echo(-1);
    ReachabilityServices services;
    services.Echo = &echo;
    services.Port = smtp.Port();
    const auto start = Clock::now();
    const int ms = PingHost("127.0.0.1", services);
    EXPECT_GE(ms, 0);
    EXPECT_LT(ms, 1000);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2)) << "a failed echo does not wait for the head start";
    bool closed = false;
    ASSERT_TRUE(smtp.Accepted(&closed));
    EXPECT_TRUE(closed) << "the connection is closed at once";
}

TEST(PingHost, WithoutEchoAnswerARefusingPortGivesMinusOne) {
    Listener gone;
    // The number is taken while the socket is open, then the socket is closed, which leaves a port
    // on which this test no longer listens.
    const std::uint16_t port = gone.Port();
    gone.Close();
    FixedEcho echo(-1);
    ReachabilityServices services;
    services.Echo = &echo;
    services.Port = port;
    EXPECT_EQ(PingHost("127.0.0.1", services), -1);
}

TEST(PingHost, RepeatedChecksLeaveNoSocketOrThreadBehind) {
    Listener smtp;
    FixedEcho noAnswer(-1);
    ReachabilityServices fallback;
    fallback.Echo = &noAnswer;
    fallback.Port = smtp.Port();
    // Counted after the listener is open, so its own socket belongs to the baseline.
    const int handles = testsupport::OpenHandleCount();
    const int threads = testsupport::ProcessThreadCount();
    for (int i = 0; i < 5; ++i) {
        EXPECT_GE(PingHost("127.0.0.1", fallback), 0);
        bool closed = false;
        // Taking the connection off the queue in each round matters: the listener asked for a
        // backlog of 4, while the loop connects 5 times.
        EXPECT_TRUE(smtp.Accepted(&closed));
        EXPECT_GE(PingHost("127.0.0.1"), 0);
    }
    EXPECT_EQ(testsupport::OpenHandleCount(), handles);
    // A joined thread may show for a moment longer while the system clears it away.
    for (int i = 0; i < 100 && testsupport::ProcessThreadCount() != threads; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Compared again after at most 100 waits of 10 ms, about a second, so a thread that really
    // stays behind still fails the test.
    EXPECT_EQ(testsupport::ProcessThreadCount(), threads);
}

TEST(PingHost, PortTryStartsAfterTheHeadStartAndKeepsTheSameDeadline) {
    FixedEcho echo(-1, std::chrono::milliseconds(3000));  // an echo that waits, then gets nothing
    RecordingProbe probe;
    ReachabilityServices services;
    services.Echo = &echo;
    services.Probe = &probe;
    services.Port = 2525;
    EXPECT_EQ(PingHost("127.0.0.1", services), -1);
    EXPECT_EQ(probe.calls, 1);
    EXPECT_EQ(probe.lastPort, 2525);
    // Started about 1000 ms in, so about 4000 ms of the 5000 are left for it. A try that waited for
    // the echo would have 2000 left; the margin above that allows a late wake-up on a loaded machine.
    EXPECT_LE(probe.lastTimeoutMs, 4000);
    EXPECT_GT(probe.lastTimeoutMs, 3000);
}

// A port that never answers: the try waits until it is told to stop or its time is up. It looks in
// short sleeps, as the product does, since Wine now and then loses a condition variable's wake-up.
class HangingProbe final : public platform::TcpProbe {
public:
    platform::Result<int> ConnectMs(const platform::IpAddress&, std::uint16_t, int timeoutMs,
                                    std::stop_token stop) const override {
        started = true;
        const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!stop.stop_requested() && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        stopped = stop.stop_requested();
        return platform::SysError{1, "unanswered"};
    }
    mutable std::atomic<bool> started{false}, stopped{false};
};

// An echo that answers only once the port try runs, however late a loaded machine starts it.
class EchoOnceTheTryRuns final : public platform::IcmpEcho {
public:
    explicit EchoOnceTheTryRuns(const HangingProbe& probe) : probe_(probe) {}
    platform::Result<platform::EchoReply> Echo(const platform::IpAddress&, int, int) const override {
        const auto end = Clock::now() + std::chrono::milliseconds(4000);
        while (!probe_.started && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        answeredAt = Clock::now();
        return platform::EchoReply{1300, "raw socket"};
    }
    mutable Clock::time_point answeredAt{};

private:
    const HangingProbe& probe_;
};

// The echo answers while the port try is still hanging, so its 1300 must be the result. Without a
// stop request the probe would sit out its remaining time, well beyond the 1000 ms allowed here.
// The probe is declared before the echo, which holds a reference to it.
TEST(PingHost, LateEchoAnswerStopsThePortTry) {
    HangingProbe probe;
    EchoOnceTheTryRuns echo(probe);
    ReachabilityServices services;
    services.Echo = &echo;
    services.Probe = &probe;
    EXPECT_EQ(PingHost("127.0.0.1", services), 1300);
    EXPECT_LT(Clock::now() - echo.answeredAt, std::chrono::milliseconds(1000)) << "the answer does not wait for the port";
    EXPECT_TRUE(probe.started);
    EXPECT_TRUE(probe.stopped);
}

}  // namespace
