#include "platform/posix/IcmpEchoWays.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace platform {
// Found by the test framework beside the type.
void PrintTo(EchoMethod m, std::ostream* os) { *os << EchoMethodName(m); }
}  // namespace platform

namespace {

using platform::EchoMethod;

const platform::IpAddress Loopback = platform::MakeIPv4({127, 0, 0, 1});
const platform::IpAddress V6Loopback = *platform::ParseIpAddress("::1");

// Used for messages alone. If the file cannot be read both words stay empty and the result is a
// single space.
std::string PingGroupRange() {
    std::ifstream in("/proc/sys/net/ipv4/ping_group_range");
    std::string low, high;
    in >> low >> high;
    return low + " " + high;
}

bool HasV6Loopback() {
    std::ifstream in("/proc/net/if_inet6");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("00000000000000000000000000000001", 0) == 0) return true;
    }
    return false;
}

TEST(IcmpEcho, TheMachinesEchoAnswersOnLoopback) {
    for (const platform::IpAddress& to : {Loopback, V6Loopback}) {
        if (to == V6Loopback && !HasV6Loopback()) continue;
        SCOPED_TRACE(platform::IpAddressText(to));
        const auto echoed = platform::SystemIcmpEcho().Echo(to, 32, 5000);
        ASSERT_TRUE(echoed) << "no way to send an echo on this machine: " << echoed.Error().Text;
        const platform::EchoReply& reply = echoed.Value();
        const std::string& way = reply.Way;
        RecordProperty("echo_method_" + platform::IpAddressText(to), way);
        std::cout << "echo to " << platform::IpAddressText(to) << " went out through the " << way
                  << " (ping_group_range " << PingGroupRange() << ")\n";
        EXPECT_GE(reply.RoundTripMs, 0);
        EXPECT_LT(reply.RoundTripMs, 1000);
    }
}

class EachWay : public testing::TestWithParam<EchoMethod> {};

// Every way that this machine allows gives a real answer over both families; the others report
// that they could not start.
TEST_P(EachWay, AnswersOnLoopbackOrCannotStart) {
    const auto echo = platform::MakeIcmpEcho({GetParam()});
    for (const platform::IpAddress& to : {Loopback, V6Loopback}) {
        if (to == V6Loopback && !HasV6Loopback()) continue;
        SCOPED_TRACE(platform::IpAddressText(to));
        const auto echoed = echo->Echo(to, 32, 5000);
        if (!echoed) {
            EXPECT_NE(echoed.Error().Code, 0);
            GTEST_SKIP() << platform::EchoMethodName(GetParam()) << " not allowed here (ping_group_range "
                         << PingGroupRange() << "): " << echoed.Error().Text;
        }
        const platform::EchoReply& reply = echoed.Value();
        EXPECT_EQ(reply.Way, platform::EchoMethodName(GetParam()));
        EXPECT_GE(reply.RoundTripMs, 0);
        EXPECT_LT(reply.RoundTripMs, 1000);
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, EachWay,
                         testing::Values(EchoMethod::DatagramSocket, EchoMethod::RawSocket, EchoMethod::PingProgram),
                         [](const auto& info) {
                             switch (info.param) {
                                 case EchoMethod::DatagramSocket: return std::string("EchoSocket");
                                 case EchoMethod::RawSocket: return std::string("RawSocket");
                                 case EchoMethod::PingProgram: return std::string("PingProgram");
                             }
                             return std::string("Unknown");
                         });

// The iterator's own descriptor on the folder is counted too. It is there in each call, so it
// cancels out when two counts are compared.
int OpenDescriptors() {
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

TEST(IcmpEcho, RepeatedEchoesLeaveNothingBehind) {
    const int before = OpenDescriptors();
    for (EchoMethod way : {EchoMethod::DatagramSocket, EchoMethod::RawSocket, EchoMethod::PingProgram}) {
        const auto echo = platform::MakeIcmpEcho({way});
        for (int i = 0; i < 5; ++i) {
            static_cast<void>(echo->Echo(Loopback, 32, 5000));
            if (HasV6Loopback()) static_cast<void>(echo->Echo(V6Loopback, 32, 5000));
        }
    }
    EXPECT_EQ(OpenDescriptors(), before);
    errno = 0;
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "a ping program was left unreaped";
    EXPECT_EQ(errno, ECHILD);
}

}  // namespace
