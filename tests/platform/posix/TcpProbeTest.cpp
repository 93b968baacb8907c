#include "platform/TcpProbe.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/SystemText.h"
#include "platform/posix/UniqueFd.h"

namespace {

// A loopback port bound but not listening: a connect to it is refused at once.
struct ClosedPort {
    ClosedPort() : fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
    }
    platform::posix::UniqueFd fd;
    std::uint16_t port = 0;
};

TEST(TcpProbe, SaysWhyNoConnectionWasMade) {
    const ClosedPort closed;
    ASSERT_NE(closed.port, 0);
    const platform::IpAddress loopback = *platform::ParseIpAddress("127.0.0.1");

    const auto refused = platform::SystemTcpProbe().ConnectMs(loopback, closed.port, 1000, {});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.Error(), (platform::SysError{ECONNREFUSED, platform::SystemErrorText(ECONNREFUSED)}));

    std::stop_source stop;
    stop.request_stop();
    const auto stopped = platform::SystemTcpProbe().ConnectMs(loopback, closed.port, 1000, stop.get_token());
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.Error().Code, ECANCELED);
}

}  // namespace
