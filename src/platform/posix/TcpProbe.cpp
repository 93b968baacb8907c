#include "platform/TcpProbe.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/internal/SocketAddress.h"
#include "platform/posix/Retry.h"
#include "platform/posix/UniqueFd.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// How often a wait looks whether it was asked to stop.
constexpr int StopCheckMs = 20;

class SystemProbe final : public TcpProbe {
public:
    Result<int> ConnectMs(const IpAddress& to, std::uint16_t port, int timeoutMs, std::stop_token stop) const override {
        if (stop.stop_requested()) return ErrnoError(ECANCELED);
        if (timeoutMs <= 0) return ErrnoError(ETIMEDOUT);
        internal::SocketAddress address;
        if (!internal::MakeAddress(IpAddressText(to), port, address)) return ErrnoError(EAFNOSUPPORT);
        posix::UniqueFd fd(socket(address.Storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP));
        if (!fd.Valid()) return ErrnoError(errno);

        const auto start = Clock::now();
        const auto deadline = start + std::chrono::milliseconds(timeoutMs);
        if (connect(fd.Get(), address.Get(), address.Length) == 0) return Elapsed(start);
        if (errno != EINPROGRESS) return ErrnoError(errno);
        while (!stop.stop_requested()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return ErrnoError(ETIMEDOUT);
            pollfd p{fd.Get(), POLLOUT, 0};
            const Deadline slice(static_cast<int>(std::min<long long>(left, StopCheckMs)));
            const int ready = posix::RetryInterrupted(slice, [&](int leftMs) { return poll(&p, 1, leftMs); });
            if (ready < 0) return ErrnoError(errno);
            if (ready == 0) continue;
            int error = 0;
            socklen_t len = sizeof error;
            if (getsockopt(fd.Get(), SOL_SOCKET, SO_ERROR, &error, &len) != 0) return ErrnoError(errno);
            if (error != 0) return ErrnoError(error);
            return Elapsed(start);
        }
        return ErrnoError(ECANCELED);
    }

private:
    // Rounds down, so a connection made within a millisecond gives 0, which is still success.
    static int Elapsed(Clock::time_point start) {
        return static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
    }
};

}  // namespace

const TcpProbe& SystemTcpProbe() {
    static const SystemProbe probe;
    return probe;
}

}  // namespace platform
