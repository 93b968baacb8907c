#include "platform/TcpProbe.h"

#include <winsock2.h>

#include <algorithm>
#include <chrono>

#include "platform/Socket.h"
#include "platform/internal/SocketAddress.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// How often a wait looks whether it was asked to stop.
constexpr int StopCheckMs = 20;

class SystemProbe final : public TcpProbe {
public:
    int ConnectMs(const IpAddress& to, std::uint16_t port, int timeoutMs, std::stop_token stop) const override {
        if (timeoutMs <= 0 || stop.stop_requested()) return -1;
        if (!SocketLibraryStart()) return -1;
        const int result = Probe(to, port, timeoutMs, stop);
        SocketLibraryStop();
        return result;
    }

private:
    static int Probe(const IpAddress& to, std::uint16_t port, int timeoutMs, const std::stop_token& stop) {
        internal::SocketAddress address;
        if (!internal::MakeAddress(IpAddressText(to), port, address)) return -1;
        const SOCKET s = socket(address.Storage.ss_family, SOCK_STREAM, IPPROTO_TCP);
        if (s == INVALID_SOCKET) return -1;
        const int result = Connect(s, address, timeoutMs, stop);
        closesocket(s);
        return result;
    }

    static int Connect(SOCKET s, const internal::SocketAddress& address, int timeoutMs, const std::stop_token& stop) {
        u_long nonBlocking = 1;
        if (ioctlsocket(s, FIONBIO, &nonBlocking) != 0) return -1;

        const auto start = Clock::now();
        const auto deadline = start + std::chrono::milliseconds(timeoutMs);
        if (connect(s, address.Get(), address.Length) == 0) return Elapsed(start);
        if (WSAGetLastError() != WSAEWOULDBLOCK) return -1;
        while (!stop.stop_requested()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return -1;
            const long slice = static_cast<long>(std::min<long long>(left, StopCheckMs));
            fd_set writable, failed;
            FD_ZERO(&writable);
            FD_ZERO(&failed);
            FD_SET(s, &writable);
            FD_SET(s, &failed);
            timeval limit{0, slice * 1000};
            const int ready = select(0, nullptr, &writable, &failed, &limit);
            if (ready == SOCKET_ERROR) return -1;
            if (ready == 0) continue;
            // A refused connect shows in the failure set.
            return FD_ISSET(s, &writable) ? Elapsed(start) : -1;
        }
        return -1;
    }

    static int Elapsed(Clock::time_point start) {
        return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
    }
};

}  // namespace

const TcpProbe& SystemTcpProbe() {
    static const SystemProbe probe;
    return probe;
}

}  // namespace platform
