#include "platform/Socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/WaitStop.h"
#include "platform/internal/SocketAddress.h"

namespace platform {

namespace {

using internal::MakeAddress;
using internal::ReadAddress;

SOCKET S(SocketId socket) { return static_cast<SOCKET>(socket); }

int Fail() { return -1; }  // Winsock keeps the code for WSAGetLastError

// Winsock has no way to wake a connect blocked in another thread but closing the socket, and
// that frees the handle for reuse under the waiting call. So a connect waits on two events: its
// own completion and the socket's wake event, which SocketInterrupt sets.
// Winsock cannot tell whether a socket is non-blocking either, so that is kept here too.
class SocketStates {
public:
    // The socket's wake event, made at the first need; nullptr when none can be made.
    HANDLE WakeEvent(SocketId socket) {
        std::lock_guard<std::mutex> guard(lock_);
        HANDLE& event = states_[socket].Wake;
        if (event == nullptr) event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        return event;
    }
    bool NonBlocking(SocketId socket) {
        std::lock_guard<std::mutex> guard(lock_);
        const auto it = states_.find(socket);
        return it != states_.end() && it->second.NonBlocking;
    }
    void SetNonBlocking(SocketId socket, bool nonBlocking) {
        std::lock_guard<std::mutex> guard(lock_);
        states_[socket].NonBlocking = nonBlocking;
    }
    void Forget(SocketId socket) {
        std::lock_guard<std::mutex> guard(lock_);
        const auto it = states_.find(socket);
        if (it == states_.end()) return;
        if (it->second.Wake != nullptr) CloseHandle(it->second.Wake);
        states_.erase(it);
    }

private:
    struct State {
        HANDLE Wake = nullptr;
        bool NonBlocking = false;
    };
    std::mutex lock_;
    std::map<SocketId, State> states_;
};

SocketStates& States() {
    static SocketStates states;
    return states;
}

// For the calls that may come before any component started the library.
class ScopedLibrary {
public:
    ScopedLibrary() { started_ = SocketLibraryStart(); }
    ~ScopedLibrary() {
        if (started_) SocketLibraryStop();
    }
    ScopedLibrary(const ScopedLibrary&) = delete;
    ScopedLibrary& operator=(const ScopedLibrary&) = delete;

private:
    bool started_ = false;
};

class WinsockNameLookup final : public NameLookup {
public:
    NameLookupResult Lookup(const std::string& name) const override {
        const ScopedLibrary library;
        return internal::ResolveAll(name);
    }
};

int ClampedCount(std::size_t count) { return count > INT_MAX ? INT_MAX : static_cast<int>(count); }

}  // namespace

bool SocketLibraryStart() {
    WSADATA data{};
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

void SocketLibraryStop() { WSACleanup(); }

int LastSocketError() { return WSAGetLastError(); }

SocketId SocketOpenTcp(IpFamily family) {
    // Not inherited: a child process must not keep our connection open.
    const SOCKET s = WSASocketW(family == IpFamily::V6 ? AF_INET6 : AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    return s == INVALID_SOCKET ? NoSocket : static_cast<SocketId>(s);
}

int SocketBind(SocketId socket, std::string_view ip, int port) {
    internal::SocketAddress address;
    if (!MakeAddress(ip, port, address)) {
        WSASetLastError(sockerr::AddressNotAvailable);
        return -1;
    }
    return bind(S(socket), address.Get(), address.Length) == SOCKET_ERROR ? Fail() : 0;
}

int SocketConnect(SocketId socket, std::string_view ip, int port) {
    internal::SocketAddress address;
    if (!MakeAddress(ip, port, address)) {
        WSASetLastError(sockerr::AddressNotAvailable);
        return -1;
    }
    if (States().NonBlocking(socket)) {
        return connect(S(socket), address.Get(), address.Length) == SOCKET_ERROR ? Fail()
                                                                                                             : 0;
    }
    const HANDLE wake = States().WakeEvent(socket);
    const WSAEVENT done = WSACreateEvent();
    if (wake == nullptr || done == WSA_INVALID_EVENT) {
        if (done != WSA_INVALID_EVENT) WSACloseEvent(done);
        WSASetLastError(sockerr::NoBuffers);
        return -1;
    }
    int error = 0;
    if (WaitForSingleObject(wake, 0) == WAIT_OBJECT_0) {
        error = sockerr::Interrupted;
    } else if (WSAEventSelect(S(socket), done, FD_CONNECT) == SOCKET_ERROR) {
        error = WSAGetLastError();
    } else {
        if (connect(S(socket), address.Get(), address.Length) == SOCKET_ERROR) {
            error = WSAGetLastError();
            if (error == WSAEWOULDBLOCK) {
                const HANDLE events[2] = {done, wake};
                const DWORD which = WaitForMultipleObjects(2, events, FALSE, INFINITE);
                WSANETWORKEVENTS happened{};
                if (which == WAIT_OBJECT_0 && WSAEnumNetworkEvents(S(socket), done, &happened) == 0) {
                    error = (happened.lNetworkEvents & FD_CONNECT) != 0 ? happened.iErrorCode[FD_CONNECT_BIT]
                                                                       : sockerr::Interrupted;
                } else {
                    error = sockerr::Interrupted;
                }
            }
        }
        // Back to a plain blocking socket for the line I/O.
        WSAEventSelect(S(socket), nullptr, 0);
        u_long blocking = 0;
        ioctlsocket(S(socket), FIONBIO, &blocking);
    }
    WSACloseEvent(done);
    if (error == 0) return 0;
    WSASetLastError(error);
    return -1;
}

int SocketSetNoDelay(SocketId socket) {
    const BOOL on = TRUE;
    return setsockopt(S(socket), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on) ==
                   SOCKET_ERROR
               ? Fail()
               : 0;
}

static int WaitReadableOnce(SocketId socket, int limitMs) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(S(socket), &readable);
    timeval limit{limitMs / 1000, (limitMs % 1000) * 1000};
    const int rc = select(0, &readable, nullptr, nullptr, limitMs < 0 ? nullptr : &limit);
    if (rc == SOCKET_ERROR) return Fail();
    return rc > 0 ? 1 : 0;
}

int SocketWaitReadable(SocketId socket, int limitMs) {
    return WaitInSlices(limitMs, [socket](int ms) { return WaitReadableOnce(socket, ms); }, [] {
        WSASetLastError(sockerr::Interrupted);
        return -1;
    });
}

std::int64_t SocketReceive(SocketId socket, void* buffer, std::size_t count) {
    const int n = recv(S(socket), static_cast<char*>(buffer), ClampedCount(count), 0);
    return n == SOCKET_ERROR ? Fail() : n;
}

std::int64_t SocketSend(SocketId socket, const void* buffer, std::size_t count) {
    const int n = send(S(socket), static_cast<const char*>(buffer), ClampedCount(count), 0);
    if (n != SOCKET_ERROR) return n;
    // Winsock reports a send that ran out of its time as timed out; the callers know it as a send
    // that could make no progress.
    if (WSAGetLastError() == WSAETIMEDOUT) WSASetLastError(sockerr::WouldBlock);
    return Fail();
}

namespace {

// Non-blocking for the time of one call, so that a send returns what fits instead of waiting
// without a limit of its own (Wine applies no send time-out to a blocking send).
class NonBlockingScope {
public:
    explicit NonBlockingScope(SocketId socket) : socket_(socket), switched_(!States().NonBlocking(socket)) {
        u_long on = 1;
        if (switched_ && ioctlsocket(S(socket_), FIONBIO, &on) == SOCKET_ERROR) failed_ = true;
    }
    ~NonBlockingScope() {
        if (!switched_ || failed_) return;
        const int error = WSAGetLastError();
        u_long off = 0;
        ioctlsocket(S(socket_), FIONBIO, &off);
        WSASetLastError(error);
    }
    NonBlockingScope(const NonBlockingScope&) = delete;
    NonBlockingScope& operator=(const NonBlockingScope&) = delete;
    bool Failed() const noexcept { return failed_; }

private:
    SocketId socket_;
    bool switched_;
    bool failed_ = false;
};

}  // namespace

// Winsock tells nothing of what the peer has acknowledged, so progress is room that a wait for it
// found: it comes back only as the peer takes data. A send after a wait that ran out is never
// tried, as the buffer may take a few bytes then that no peer took.
int SocketSendAll(SocketId socket, const void* buffer, std::size_t count, int limitMs, SendProgress& progress) {
    using Clock = std::chrono::steady_clock;
    const NonBlockingScope nonBlocking(socket);
    if (nonBlocking.Failed()) return Fail();
    const char* bytes = static_cast<const char*>(buffer);
    while (count > 0) {
        const int n = send(S(socket), bytes, ClampedCount(count), 0);
        if (n > 0) {
            bytes += n;
            count -= static_cast<std::size_t>(n);
            progress.Handed += n;
            continue;
        }
        if (n == SOCKET_ERROR && WSAGetLastError() != WSAEWOULDBLOCK) return Fail();
        const Clock::time_point now = Clock::now();
        if (!progress.Looked || progress.Handed > progress.Taken) {
            progress.Looked = true;
            progress.Taken = progress.Handed;
            progress.TakenAt = now;
        }
        int wait = -1;
        if (limitMs > 0) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                                  progress.TakenAt + std::chrono::milliseconds(limitMs) - now)
                                  .count();
            wait = left > 0 ? static_cast<int>(left) : 0;
        }
        const int rc = wait == 0 ? 0 : SocketWaitWritable(socket, wait);
        if (rc < 0) return Fail();
        if (rc == 0) {
            WSASetLastError(sockerr::WouldBlock);
            return -1;
        }
    }
    return 0;
}

int SocketShutdownSend(SocketId socket) { return shutdown(S(socket), SD_SEND) == SOCKET_ERROR ? Fail() : 0; }

int SocketInterrupt(SocketId socket) {
    const HANDLE wake = States().WakeEvent(socket);
    if (wake == nullptr || !SetEvent(wake)) {
        WSASetLastError(sockerr::NoBuffers);
        return -1;
    }
    return 0;
}

int SocketClose(SocketId socket) {
    States().Forget(socket);
    return closesocket(S(socket)) == SOCKET_ERROR ? Fail() : 0;
}

bool SocketLocalAddress(SocketId socket, std::string& ip, int& port) {
    internal::SocketAddress address;
    address.Length = sizeof address.Storage;
    if (getsockname(S(socket), reinterpret_cast<sockaddr*>(&address.Storage), &address.Length) == SOCKET_ERROR) return false;
    return ReadAddress(address.Get(), address.Length, ip, port);
}

bool SocketPeerAddress(SocketId socket, std::string& ip, int& port) {
    internal::SocketAddress address;
    address.Length = sizeof address.Storage;
    if (getpeername(S(socket), reinterpret_cast<sockaddr*>(&address.Storage), &address.Length) == SOCKET_ERROR) return false;
    return ReadAddress(address.Get(), address.Length, ip, port);
}

std::string LocalHostName() {
    const ScopedLibrary library;
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) == SOCKET_ERROR) return std::string();
    return name;
}

const NameLookup& SystemNameLookup() {
    static const WinsockNameLookup lookup;
    return lookup;
}

int SocketListen(SocketId socket, int backlog) { return listen(S(socket), backlog) == SOCKET_ERROR ? Fail() : 0; }

SocketId SocketAccept(SocketId listener) {
    const SOCKET s = accept(S(listener), nullptr, nullptr);
    if (s == INVALID_SOCKET) return NoSocket;
    // An accepted socket takes over the listener's inheritance; a child must not hold it.
    SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    return static_cast<SocketId>(s);
}

int SocketSetNonBlocking(SocketId socket, bool nonBlocking) {
    u_long value = nonBlocking ? 1 : 0;
    if (ioctlsocket(S(socket), FIONBIO, &value) == SOCKET_ERROR) return Fail();
    States().SetNonBlocking(socket, nonBlocking);
    return 0;
}

static int WaitWritableOnce(SocketId socket, int limitMs) {
    fd_set writable, failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(S(socket), &writable);
    FD_SET(S(socket), &failed);
    timeval limit{limitMs / 1000, (limitMs % 1000) * 1000};
    const int rc = select(0, nullptr, &writable, &failed, limitMs < 0 ? nullptr : &limit);
    if (rc == SOCKET_ERROR) return Fail();
    // A connect that failed is done too; its outcome shows at the next call on the socket.
    return rc > 0 ? 1 : 0;
}

int SocketWaitWritable(SocketId socket, int limitMs) {
    return WaitInSlices(limitMs, [socket](int ms) { return WaitWritableOnce(socket, ms); }, [] {
        WSASetLastError(sockerr::Interrupted);
        return -1;
    });
}

int SocketResetOnClose(SocketId socket) {
    const linger abort{1, 0};
    return setsockopt(S(socket), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort), sizeof abort) ==
                   SOCKET_ERROR
               ? Fail()
               : 0;
}

}  // namespace platform
