/*
 * Sends real echoes and name lookups through the system's own services, with loopback and literal
 * addresses as targets. The first two tests read a reply's way and round trip; the handle test
 * repeats the same calls and compares the process's handle count before and after. A missing IPv6
 * loopback or ICMPv6 library skips a test instead of failing it.
 */
#include "platform/IcmpEcho.h"

#include <gtest/gtest.h>

#include "platform/HostLookup.h"
#include "support/LoopbackListeners.h"

namespace {

const platform::IpAddress Loopback = platform::MakeIPv4({127, 0, 0, 1});

TEST(Win32Echo, TheIcmpLibraryAnswersOnLoopback) {
    const auto echoed = platform::SystemIcmpEcho().Echo(Loopback, 32, 5000);
    // A failed result holds an error and no reply, so the test has to stop here, before Value() is
    // taken.
    ASSERT_TRUE(echoed) << echoed.Error().Text;
    const platform::EchoReply& reply = echoed.Value();
    EXPECT_EQ(reply.Way, "ICMP library");
    EXPECT_GE(reply.RoundTripMs, 0) << "as root Wine sends the echo; an unprivileged user gets error 5";
    EXPECT_LT(reply.RoundTripMs, 1000);
}

// Wine has no ICMPv6 library: then no way starts and the reachability check tries the port.
TEST(Win32Echo, AnIPv6EchoAnswersOnLoopbackOrCannotStart) {
    if (!testsupport::HasIPv6Loopback()) GTEST_SKIP() << "this machine has no IPv6 loopback address ::1";
    const auto echoed = platform::SystemIcmpEcho().Echo(*platform::ParseIpAddress("::1"), 32, 5000);
    if (!echoed) GTEST_SKIP() << "the system has no ICMPv6 library: " << echoed.Error().Text;
    const platform::EchoReply& reply = echoed.Value();
    EXPECT_EQ(reply.Way, "ICMPv6 library");
    EXPECT_GE(reply.RoundTripMs, 0);
    EXPECT_LT(reply.RoundTripMs, 1000);
}

TEST(Win32Echo, RepeatedEchoesAndLookupsLeaveNoHandleBehind) {
    // One echo and one lookup run before the count, so that handles opened once and then kept
    // belong to the baseline.
    static_cast<void>(platform::SystemIcmpEcho().Echo(Loopback, 32, 5000));
    platform::SystemResolver().FirstAddress("localhost");
    const int handles = testsupport::OpenHandleCount();
    for (int i = 0; i < 10; ++i) {
        static_cast<void>(platform::SystemIcmpEcho().Echo(Loopback, 32, 5000));
        static_cast<void>(platform::SystemIcmpEcho().Echo(*platform::ParseIpAddress("::1"), 32, 5000));
        platform::SystemResolver().FirstAddress("localhost");
    }
    // Ten rounds of three calls: one handle lost per call would show as 30 more.
    EXPECT_EQ(testsupport::OpenHandleCount(), handles);
}

TEST(Win32Lookup, ADottedAddressIsItselfAndLocalhostIsLoopback) {
    EXPECT_EQ(platform::SystemResolver().FirstAddress("192.0.2.10"), platform::MakeIPv4({192, 0, 2, 10}));
    EXPECT_EQ(platform::SystemResolver().FirstAddress("2001:db8::25"), platform::ParseIpAddress("2001:db8::25"));
    EXPECT_EQ(platform::SystemResolver().FirstAddress("localhost"), Loopback);
    EXPECT_EQ(platform::SystemResolver().FirstAddress(""), std::nullopt);
}

}  // namespace
