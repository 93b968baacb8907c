#include "platform/TcpProbe.h"

#include <winsock2.h>

#include <algorithm>
#include <chrono>

#include "platform/Socket.h"
#include "platform/internal/SocketAddress.h"
#include "platform/win32/Win32Error.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// How often a wait looks whether it was asked to stop.
constexpr int StopCheckMs = 20;

// Winsock's own numbers; the system words them as it does any error.
SysError WinsockError(int code) { return win32::Win32Error(static_cast<unsigned long>(code)); }
SysError LastWinsockError() { return WinsockError(WSAGetLastError()); }

class SystemProbe final : public TcpProbe {
public:
    Result<int> ConnectMs(const IpAddress& to, std::uint16_t port, int timeoutMs, std::stop_token stop) const override {
        if (stop.stop_requested()) return WinsockError(WSA_OPERATION_ABORTED);
        if (timeoutMs <= 0) return WinsockError(WSAETIMEDOUT);
        if (!SocketLibraryStart()) return WinsockError(WSASYSNOTREADY);
        Result<int> result = Probe(to, port, timeoutMs, stop);
        SocketLibraryStop();
        return result;
    }

private:
    static Result<int> Probe(const IpAddress& to, std::uint16_t port, int timeoutMs, const std::stop_token& stop) {
        internal::SocketAddress address;
        if (!internal::MakeAddress(IpAddressText(to), port, address)) return WinsockError(WSAEAFNOSUPPORT);
        const SOCKET s = socket(address.Storage.ss_family, SOCK_STREAM, IPPROTO_TCP);
        if (s == INVALID_SOCKET) return LastWinsockError();
        Result<int> result = Connect(s, address, timeoutMs, stop);
        closesocket(s);
        return result;
    }

    static Result<int> Connect(SOCKET s, const internal::SocketAddress& address, int timeoutMs,
                               const std::stop_token& stop) {
        u_long nonBlocking = 1;
        if (ioctlsocket(s, FIONBIO, &nonBlocking) != 0) return LastWinsockError();

        const auto start = Clock::now();
        const auto deadline = start + std::chrono::milliseconds(timeoutMs);
        if (connect(s, address.Get(), address.Length) == 0) return Elapsed(start);
        if (const int error = WSAGetLastError(); error != WSAEWOULDBLOCK) return WinsockError(error);
        while (!stop.stop_requested()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return WinsockError(WSAETIMEDOUT);
            const long slice = static_cast<long>(std::min<long long>(left, StopCheckMs));
            fd_set writable, failed;
            FD_ZERO(&writable);
            FD_ZERO(&failed);
            FD_SET(s, &writable);
            FD_SET(s, &failed);
            timeval limit{0, slice * 1000};
            const int ready = select(0, nullptr, &writable, &failed, &limit);
            if (ready == SOCKET_ERROR) return LastWinsockError();
            if (ready == 0) continue;
            if (FD_ISSET(s, &writable)) return Elapsed(start);
            // A refused connect shows in the failure set, its reason in the socket's error.
            int error = 0;
            int len = sizeof error;
            if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &len) != 0 || error == 0)
                error = WSAECONNREFUSED;
            return WinsockError(error);
        }
        return WinsockError(WSA_OPERATION_ABORTED);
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
