/*
 * Sends real echoes through the ICMP library and looks up host names, both on this machine, then
 * repeats them to see that the number of open handles stays the same.
 */
#include "platform/IcmpEcho.h"

#include <gtest/gtest.h>

#include "platform/HostLookup.h"
#include "support/LoopbackListeners.h"

namespace {

const platform::Ipv4Address Loopback{127, 0, 0, 1};

TEST(Win32Echo, TheIcmpLibraryAnswersOnLoopback) {
    const platform::EchoReply reply = platform::SystemIcmpEcho().Echo(Loopback, 32, 5000);
    EXPECT_EQ(reply.Way, "ICMP library");
    EXPECT_GE(reply.RoundTripMs, 0) << "as root Wine sends the echo; an unprivileged user gets error 5";
    EXPECT_LT(reply.RoundTripMs, 1000);
}

TEST(Win32Echo, RepeatedEchoesAndLookupsLeaveNoHandleBehind) {
    // The first calls may load libraries that keep handles open for good, so one round goes before
    // the count.
    platform::SystemIcmpEcho().Echo(Loopback, 32, 5000);
    platform::SystemResolver().FirstAddress("localhost");
    const int handles = testsupport::OpenHandleCount();
    // Ten rounds, so even a single handle lost in each would show as ten.
    for (int i = 0; i < 10; ++i) {
        platform::SystemIcmpEcho().Echo(Loopback, 32, 5000);
        platform::SystemResolver().FirstAddress("localhost");
    }
    EXPECT_EQ(testsupport::OpenHandleCount(), handles);
}

TEST(Win32Lookup, ADottedAddressIsItselfAndLocalhostIsLoopback) {
    EXPECT_EQ(platform::SystemResolver().FirstAddress("192.0.2.10"), (platform::Ipv4Address{192, 0, 2, 10}));
    EXPECT_EQ(platform::SystemResolver().FirstAddress("localhost"), Loopback);
    // An empty name gives no address, though some systems would take it for the machine itself.
    EXPECT_EQ(platform::SystemResolver().FirstAddress(""), std::nullopt);
}

}  // namespace
