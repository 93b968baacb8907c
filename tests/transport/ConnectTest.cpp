/*
 * Checks how a client connects: which addresses it tries and reports, how failures are raised, and
 * how long it waits. Names are answered by a fake lookup, and the far ends are loopback sockets
 * that answer from a script, refuse, or leave the handshake hanging in a full queue. Most tests go
 * through the client; those about the wait drive the socket handler directly and replace its sleep
 * with a hook that records the steps. The tests of real elapsed time come last and take several
 * seconds.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include "support/FakeNameLookup.h"
#include "support/LoopbackListeners.h"
#include "support/ScriptedPeer.h"
#include "support/SocketState.h"
#include "transport/IdException.h"
#include "transport/IdIOHandlerSocket.h"
#include "transport/IdStack.h"
#include "transport/IdTCPClient.h"

namespace {

using Clock = std::chrono::steady_clock;
using testsupport::FakeNameLookup;
using testsupport::ScriptedPeer;

// Cuts off to whole milliseconds, so 4499.9 ms counts as 4499 and a lower bound in a test is not
// met by rounding up.
long long MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Puts the fake lookup in place for each test, with mail.test leading to the loopback address. A
// test adds further names to lookup_.Addresses before it connects.
class ConnectTest : public testing::Test {
protected:
    ConnectTest() : scoped_(lookup_) { lookup_.Addresses["mail.test"] = {"127.0.0.1"}; }

    // The status texts a connect reports, in order.
    std::vector<std::string> Statuses() const { return statuses_; }
    // The handler writes into the fixture, and texts pile up until a test clears statuses_; loops
    // over several cases have to do so themselves.
    void Watch(TIdTCPClient& client) {
        client.OnStatus = [this](TIdBaseComponent*, TIdStatus, const std::string& text) { statuses_.push_back(text); };
    }

    // Members are built in the order they are declared, so lookup_ must stay above scoped_, which
    // is constructed from it.
    FakeNameLookup lookup_;
    TIdScopedNameLookup scoped_;
    std::vector<std::string> statuses_;
};

struct RefusedCase {
    const char* Name;
    int Timeout;
    bool ThroughThread;  // the failure comes back as the connect thread's message
};

// GoogleTest finds this by its name and prints the case by its label instead of its raw bytes.
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.Name; }

class RefusedConnect : public ConnectTest, public testing::WithParamInterface<RefusedCase> {};

// The catch clause that takes the failure shows the path it came by: a blocking connect raises the
// socket error with its code, a connect on a thread raises a connect exception with the same
// message. Afterwards the same client must connect to a peer that answers.
TEST_P(RefusedConnect, RaisesTheRefusalAndCanConnectAgain) {
    const RefusedCase& c = GetParam();
    testsupport::RefusingPort refusing;
    TIdTCPClient client;
    client.SetHost("127.0.0.1");
    client.SetPort(refusing.Port());
    const std::string message = "Socket Error # 10061\r\nConnection refused.";
    try {
        client.ConnectToHost(c.Timeout);
        // Reached only when nothing was raised; without it a connect that went through would pass
        // the test.
        FAIL() << "connected to a refusing port";
    } catch (const EIdSocketError& e) {
        EXPECT_FALSE(c.ThroughThread);
        EXPECT_EQ(e.ErrorCode(), 10061);
        EXPECT_EQ(e.Message(), message);
    } catch (const EIdConnectException& e) {
        EXPECT_TRUE(c.ThroughThread);
        EXPECT_EQ(e.Message(), message);
    }
    EXPECT_FALSE(client.IsConnected());
    EXPECT_NE(client.IOHandler(), nullptr) << "the handler stays until CloseConnection";

    // Same client and same handler, now with another port: a refusal must leave nothing behind
    // that blocks the next connect.
    ScriptedPeer peer("S: 220 ready\n");
    client.SetPort(peer.Port());
    client.ConnectToHost(c.Timeout);
    EXPECT_TRUE(client.IsConnected());
    EXPECT_EQ(client.ReadLine(), "220 ready");
    client.CloseConnection();
    EXPECT_EQ(peer.Finish(), "");
}

// Among the values tried, 0, -1 and -5 connect on the calling thread, while 4500 and -2 use the
// connect thread, -2 without a limit.
INSTANTIATE_TEST_SUITE_P(Timeouts, RefusedConnect,
                         testing::Values(RefusedCase{"Blocking0", 0, false}, RefusedCase{"BlockingMinus1", -1, false},
                                         RefusedCase{"BelowMinus2IsBlocking", -5, false},
                                         RefusedCase{"Limited4500", 4500, true},
                                         RefusedCase{"ThreadUnlimited", -2, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A limit of 4500 sends a refusal through the connect thread, yet the failed lookup arrives as a
// plain socket error with its code. No "Connecting to" text may follow, as there is no address to
// try.
TEST_F(ConnectTest, ANameThatCannotResolveIsHostNotFound) {
    TIdTCPClient client;
    Watch(client);
    client.SetHost("nowhere.test");
    client.SetPort(25);
    try {
        client.ConnectToHost(4500);
        FAIL() << "connected to a name that does not resolve";
    } catch (const EIdSocketError& e) {
        EXPECT_EQ(e.ErrorCode(), 11001);
        EXPECT_EQ(e.Message(), "Socket Error # 11001\r\nHost not found.");
    }
    EXPECT_EQ(lookup_.Lookups, 1);
    EXPECT_EQ(Statuses(), std::vector<std::string>{"Resolving hostname nowhere.test."});
    EXPECT_FALSE(client.IsConnected());
}

struct HostCase {
    const char* Host;
    bool Resolved;  // through the name lookup, with its status report
};

TEST_F(ConnectTest, OnlyNamesAreLookedUpAndReported) {
    const HostCase cases[] = {{"mail.test", true}, {"LOCALHOST", false}, {"localhost", false}, {"127.0.0.1", false}};
    for (const HostCase& c : cases) {
        ScriptedPeer peer("S: 220\n");
        statuses_.clear();
        // The fixture's counter and texts outlive a pass of the loop, so both start afresh for
        // each host.
        lookup_.Lookups = 0;
        TIdTCPClient client;
        Watch(client);
        client.SetHost(c.Host);
        client.SetPort(peer.Port());
        client.ConnectToHost(0);
        std::vector<std::string> expected{"Connecting to 127.0.0.1.", "Connected."};
        if (c.Resolved) expected.insert(expected.begin(), std::string("Resolving hostname ") + c.Host + ".");
        EXPECT_EQ(Statuses(), expected) << c.Host;
        EXPECT_EQ(lookup_.Lookups, c.Resolved ? 1 : 0) << c.Host;
        auto* handler = dynamic_cast<TIdIOHandlerSocket*>(client.IOHandler());
        // ASSERT rather than EXPECT, since the lines below follow the pointer.
        ASSERT_NE(handler, nullptr);
        EXPECT_EQ(handler->Binding()->PeerIP, "127.0.0.1");
        EXPECT_EQ(handler->Binding()->PeerPort, peer.Port());
        EXPECT_EQ(handler->Binding()->IP, "127.0.0.1");
        // No local port was asked for, so the system picks one and only its being set can be
        // checked.
        EXPECT_GT(handler->Binding()->Port, 0);
    }
}

// A macro and not a function, because GTEST_SKIP returns from the function it stands in; inside a
// helper it would leave only the helper and the test would go on.
#define SKIP_WITHOUT_IPV6_LOOPBACK()                                                   \
    if (!testsupport::HasIPv6Loopback()) GTEST_SKIP() << "this machine has no IPv6 loopback address ::1"

// The long spelling is reported as it was given, but the binding holds the short form:
// 0:0:0:0:0:0:0:1 is announced as such and PeerIP still reads ::1.
TEST_F(ConnectTest, AnIPv6AddressIsConnectedWithoutALookup) {
    SKIP_WITHOUT_IPV6_LOOPBACK();
    for (const char* host : {"::1", "0:0:0:0:0:0:0:1"}) {
        ScriptedPeer peer("S: 220 ready\n", {}, "::1");
        statuses_.clear();
        TIdTCPClient client;
        Watch(client);
        client.SetHost(host);
        client.SetPort(peer.Port());
        client.ConnectToHost(4500);
        EXPECT_EQ(Statuses(), (std::vector<std::string>{std::string("Connecting to ") + host + ".", "Connected."}));
        EXPECT_EQ(lookup_.Lookups, 0);
        EXPECT_EQ(client.ReadLine(), "220 ready");
        auto* handler = dynamic_cast<TIdIOHandlerSocket*>(client.IOHandler());
        ASSERT_NE(handler, nullptr);
        EXPECT_EQ(handler->Binding()->PeerIP, "::1");
        EXPECT_EQ(handler->Binding()->IP, "::1");
        client.CloseConnection();
        EXPECT_EQ(peer.Finish(), "");
    }
}

// A name with an IPv6 address that refuses and an IPv4 one that answers, as a server reachable
// over one family only is.
TEST_F(ConnectTest, TheAddressesOfANameAreTriedInOrder) {
    // Without ::1 on the machine no IPv6 address could refuse or answer, so the test skips.
    SKIP_WITHOUT_IPV6_LOOPBACK();
    // Once on the calling thread and once through the connect thread; the order of the addresses
    // must be the same.
    for (const int timeout : {0, 4500}) {
        SCOPED_TRACE(timeout);
        ScriptedPeer peer("S: 220 ready\n");
        // One port number serves every address of the name, so the refusing socket takes the
        // peer's number on ::1.
        const testsupport::RefusingPort refusing("::1", peer.Port());
        lookup_.Addresses["dual.test"] = {"::1", "127.0.0.1"};
        statuses_.clear();
        TIdTCPClient client;
        Watch(client);
        client.SetHost("dual.test");
        client.SetPort(peer.Port());
        client.ConnectToHost(timeout);
        // Each address gets its own "Connecting to" text before it is tried, but "Connected."
        // comes once, for the one that answered.
        EXPECT_EQ(Statuses(), (std::vector<std::string>{"Resolving hostname dual.test.", "Connecting to ::1.",
                                                        "Connecting to 127.0.0.1.", "Connected."}));
        EXPECT_EQ(client.ReadLine(), "220 ready");
        client.CloseConnection();
        EXPECT_EQ(peer.Finish(), "");
    }
}

// A local address to bind to leaves out the addresses of the other family, so that what is raised
// is the refusal, not a bind that could never work.
TEST_F(ConnectTest, ABoundAddressTriesOnlyItsOwnFamily) {
    SKIP_WITHOUT_IPV6_LOOPBACK();
    const testsupport::RefusingPort refusing;
    // Both families are on offer; the bound IPv4 address must leave ::1 out, so the status texts
    // end after 127.0.0.1.
    lookup_.Addresses["dual.test"] = {"127.0.0.1", "::1"};
    TIdTCPClient client;
    Watch(client);
    client.SetHost("dual.test");
    client.SetPort(refusing.Port());
    client.BoundIP = "127.0.0.1";
    try {
        client.ConnectToHost(0);
        FAIL() << "connected to a refusing port";
    } catch (const EIdSocketError& e) {
        EXPECT_EQ(e.ErrorCode(), 10061);
    }
    EXPECT_EQ(Statuses(), (std::vector<std::string>{"Resolving hostname dual.test.", "Connecting to 127.0.0.1."}));
}

TEST_F(ConnectTest, WhenEveryAddressRefusesTheLastRefusalIsRaised) {
    SKIP_WITHOUT_IPV6_LOOPBACK();
    const testsupport::RefusingPort v4;
    // Takes the same port number as v4, so that both addresses of the name refuse.
    const testsupport::RefusingPort v6("::1", v4.Port());
    lookup_.Addresses["dual.test"] = {"127.0.0.1", "::1"};
    TIdTCPClient client;
    Watch(client);
    client.SetHost("dual.test");
    client.SetPort(v4.Port());
    try {
        client.ConnectToHost(4500);
        FAIL() << "connected to refusing ports";
    } catch (const EIdConnectException& e) {
        // Both refusals read the same, so the status texts below are what shows that the second
        // address was tried too.
        EXPECT_EQ(e.Message(), "Socket Error # 10061\r\nConnection refused.");
    }
    EXPECT_EQ(Statuses(), (std::vector<std::string>{"Resolving hostname dual.test.", "Connecting to 127.0.0.1.",
                                                    "Connecting to ::1."}));
    EXPECT_FALSE(client.IsConnected());
}

// The refused first address takes its step of the limit; the second has what is left.
TEST_F(ConnectTest, TheAddressesShareOneTimeOut) {
    SKIP_WITHOUT_IPV6_LOOPBACK();
    testsupport::FullBacklogListener listener;
    const testsupport::RefusingPort refusing("::1", listener.Port());
    lookup_.Addresses["dual.test"] = {"::1", "127.0.0.1"};
    TIdIOHandlerSocket handler;
    std::vector<int> sleeps;
    // Records the step and then really waits for the thread, so that the refusal of the first
    // address can come in and end its step early.
    handler.ConnectWaitSleep = [&](int ms, const std::function<bool(int)>& waitForThread) {
        sleeps.push_back(ms);
        waitForThread(ms);
    };
    handler.Open();
    EXPECT_THROW(handler.ConnectSocket("dual.test", listener.Port(), 300, "", 0), EIdConnectTimeout);
    EXPECT_EQ(sleeps, (std::vector<int>{125, 125, 50}));
    EXPECT_FALSE(handler.Connected());
}

// A second connect must be turned down before it touches the socket; the greeting read afterwards
// still comes over the first connection.
TEST_F(ConnectTest, AlreadyConnectedKeepsTheOpenConnection) {
    ScriptedPeer peer("S: 220 ready\n");
    TIdTCPClient client;
    client.SetHost("127.0.0.1");
    client.SetPort(peer.Port());
    client.ConnectToHost(4500);
    try {
        client.ConnectToHost(4500);
        FAIL() << "a second connect went through";
    } catch (const EIdAlreadyConnected& e) {
        EXPECT_EQ(e.Message(), "Already connected.");
    }
    EXPECT_TRUE(client.IsConnected());
    EXPECT_EQ(client.ReadLine(), "220 ready");
}

TEST_F(ConnectTest, ALocalAddressInUseCannotBeBound) {
    // Holds its port for the whole test, so the client's own bind to that address and port fails,
    // with an error of its own rather than the refusal.
    testsupport::RefusingPort taken;
    TIdTCPClient client;
    client.SetHost("127.0.0.1");
    client.SetPort(taken.Port());
    client.BoundIP = "127.0.0.1";
    client.BoundPort = taken.Port();
    try {
        client.ConnectToHost(0);
        FAIL() << "bound a port in use";
    } catch (const EIdCouldNotBindSocket& e) {
        EXPECT_EQ(e.Message(), "Could not bind socket. Address and port are already in use.");
    }
    EXPECT_FALSE(client.IsConnected());
}

TEST_F(ConnectTest, NagleOffSetsNoDelay) {
    ScriptedPeer peer("S: 220\n");
    // Declared before the client so that it outlives it: the client is given only a pointer, and
    // locals are destroyed in reverse order.
    TIdIOHandlerSocket handler;
    handler.UseNagle = false;
    TIdTCPClient client;
    client.SetIOHandler(&handler);
    client.SetHost("127.0.0.1");
    client.SetPort(peer.Port());
    client.ConnectToHost(0);
    EXPECT_TRUE(testsupport::NoDelayIsOn(handler.Binding()->Handle()));
    // A handler set from outside is not the client's to free, which is why CloseConnection below
    // leaves it in place, still set.
    EXPECT_FALSE(client.OwnsSocketHandler());
    client.CloseConnection();
    EXPECT_EQ(client.IOHandler(), &handler) << "a handler given to the client stays";
}

// The wait is 125 ms steps while more than a step remains, then the rest; a completed
// connect ends the steps, an unlimited wait never runs out.
struct StepCase {
    int Timeout;
    std::vector<int> Sleeps;
};

TEST_F(ConnectTest, TheConnectWaitSleepsInStepsAndTimesOut) {
    // 36 steps of 125 ms make exactly 4500. With 250 the second step is the rest, as 125 is not
    // more than a step; 126 leaves a rest of 1, and 7 is shorter than a step from the start.
    std::vector<int> all4500(36, 125);
    const StepCase cases[] = {{4500, all4500}, {300, {125, 125, 50}}, {250, {125, 125}}, {126, {125, 1}}, {125, {125}}, {7, {7}}};
    // The queue stays full through all cases, so no connect completes and each wait runs to its
    // end.
    testsupport::FullBacklogListener listener;
    for (const StepCase& c : cases) {
        TIdIOHandlerSocket handler;
        std::vector<int> sleeps;
        // Returns at once without sleeping. The steps still come out in full, since the wait adds
        // up the time it asked for and does not read a clock.
        handler.ConnectWaitSleep = [&](int ms, const std::function<bool(int)>&) { sleeps.push_back(ms); };
        handler.Open();
        EXPECT_THROW(handler.ConnectSocket("127.0.0.1", listener.Port(), c.Timeout, "", 0), EIdConnectTimeout)
            << c.Timeout;
        EXPECT_EQ(sleeps, c.Sleeps) << c.Timeout;
        EXPECT_FALSE(handler.Connected());
    }
}

// A connect that completes within a step ends the wait then, not at the step's end.
TEST_F(ConnectTest, ACompletedConnectEndsTheWaitAtOnce) {
    ScriptedPeer peer("S: 220\n");
    TIdIOHandlerSocket handler;
    std::vector<int> sleeps;
    std::vector<bool> ended;
    // waitForThread gives true when the connect thread ended within the step, and the test keeps
    // that answer.
    handler.ConnectWaitSleep = [&](int ms, const std::function<bool(int)>& waitForThread) {
        sleeps.push_back(ms);
        ended.push_back(waitForThread(ms));
    };
    handler.Open();
    for (const int timeout : {-2, 4500, 100}) {  // a second socket each time, the one before is closed
        SCOPED_TRACE(timeout);
        sleeps.clear();
        ended.clear();
        const auto start = Clock::now();
        handler.ConnectSocket("127.0.0.1", peer.Port(), timeout, "", 0);
        const long long elapsed = MsSince(start);
        EXPECT_TRUE(handler.Connected());
        // One step each: 4500 and the unlimited -2 begin with a full 125, while 100 is less than a
        // step and is asked for whole.
        EXPECT_EQ(sleeps, std::vector<int>{timeout == 100 ? 100 : 125});
        EXPECT_EQ(ended, std::vector<bool>{true}) << "the step ended with the thread";
        // The time is only written to the test report; a bound on it could fail on a loaded
        // machine.
        RecordProperty("connect_ms_" + std::to_string(timeout), std::to_string(elapsed));
    }
}

// The handshake waits in the full queue until the listener makes room; the kernel's next retry of
// the handshake then completes it. Retries come about 3 s in whether the kernel spaces them 1 s apart
// or doubles the gaps (1 s, 3 s, 7 s), so room is made between the 2 s and the 3 s retry.
TEST_F(ConnectTest, AConnectThatCompletesLateWithinTheLimitIsConnected) {
    testsupport::FullBacklogListener listener;
    TIdTCPClient client;
    client.SetHost("127.0.0.1");
    client.SetPort(listener.Port());
    // Taken before the thread starts, so that the release and the measured time count from the
    // same moment.
    const auto start = Clock::now();
    std::thread release([&] {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(2500));
        listener.MakeRoom();
    });
    // The macro also catches a failed connect, so the test always gets to the join below;
    // destroying a thread that was not joined would end the program.
    EXPECT_NO_THROW(client.ConnectToHost(4500));
    const long long elapsed = MsSince(start);
    release.join();
    EXPECT_TRUE(client.IsConnected());
    EXPECT_GE(elapsed, 2500) << "connected before the listener had room";
    // Stays 100 ms under the limit, so a connect noticed only when the whole limit had run out
    // would fail here.
    EXPECT_LT(elapsed, 4400) << "the wait must end with the step in which the connect completed";
}

TEST_F(ConnectTest, ANeverCompletingConnectTimesOutAfter4500msWithNoThreadLeft) {
    testsupport::FullBacklogListener listener;
    // Counted after the listener is set up, so that threads it may run of its own are in both
    // counts.
    const int threadsBefore = testsupport::ProcessThreadCount();
    TIdTCPClient client;
    client.SetHost("127.0.0.1");
    client.SetPort(listener.Port());
    const auto start = Clock::now();
    try {
        client.ConnectToHost(4500);
        FAIL() << "connected to a full listener";
    } catch (const EIdConnectTimeout& e) {
        EXPECT_EQ(e.Message(), "Connect timed out.");
    }
    const long long elapsed = MsSince(start);
    // 36 sleeps of 125 ms cannot take less than 4500 together.
    EXPECT_GE(elapsed, 4500);
    // The steps are counted exactly above; here a loaded machine may stretch each of the 36 sleeps.
    EXPECT_LT(elapsed, 6000);
    // The connect thread must be gone by the time the time-out is raised, not some time later.
    EXPECT_EQ(testsupport::ProcessThreadCount(), threadsBefore);
    EXPECT_FALSE(client.IsConnected());
    RecordProperty("elapsed_ms", std::to_string(elapsed));
}

}  // namespace
