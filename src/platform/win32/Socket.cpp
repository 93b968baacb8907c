#include "platform/Socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/Deadline.h"
#include "platform/WaitStop.h"
#include "platform/internal/SocketAddress.h"

namespace platform {

namespace {

using internal::MakeAddress;

SOCKET S(SocketId socket) { return static_cast<SOCKET>(socket); }

// The failed call's code, Winsock's own numbering, with its text.
SysError Fail() { return SocketError(WSAGetLastError()); }

Result<void> Done(int rc) {
    if (rc == SOCKET_ERROR) return Fail();
    return {};
}

// Winsock has no way to wake a connect blocked in another thread but closing the socket, and
// that frees the handle for reuse under the waiting call. So a connect waits on two events: its
// own completion and the socket's wake event, which SocketInterrupt sets.
// Winsock cannot tell whether a socket is non-blocking either, so that is kept here too.
class SocketStates {
public:
    // The socket's wake event, made at the first need; nullptr when none can be made.
    HANDLE WakeEvent(SocketId socket) {
        // The connecting and the interrupting thread may both come first; under the lock one makes
        // the event and the other gets the same one.
        std::lock_guard<std::mutex> guard(lock_);
        HANDLE& event = states_[socket].Wake;
        // Manual reset and unset at first: once set it stays set, so an interrupt that comes
        // before the connect is not lost.
        if (event == nullptr) event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        return event;
    }
    bool NonBlocking(SocketId socket) {
        std::lock_guard<std::mutex> guard(lock_);
        const auto it = states_.find(socket);
        // A socket without an entry was never switched through SocketSetNonBlocking and counts as
        // blocking.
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
    // Keyed by the handle's value, which Windows may hand out again after a close, so an entry
    // must not outlive its socket.
    std::map<SocketId, State> states_;
};

SocketStates& States() {
    static SocketStates states;
    return states;
}

// For the calls that may come before any component started the library.
class ScopedLibrary {
public:
    ScopedLibrary() { started_ = SocketLibraryStart().Ok(); }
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
    Result<std::vector<std::string>> Lookup(const std::string& name) const override {
        const ScopedLibrary library;
        return internal::ResolveAll(name);
    }
};

// recv and send take an int. A larger request is cut to INT_MAX, and the returned count tells the
// caller how much was done.
int ClampedCount(std::size_t count) { return count > INT_MAX ? INT_MAX : static_cast<int>(count); }

}  // namespace

Result<void> SocketLibraryStart() {
    WSADATA data{};
    // The start gives its code itself; WSAGetLastError needs a started library.
    if (const int rc = WSAStartup(MAKEWORD(2, 2), &data); rc != 0) return SocketError(rc);
    return {};
}

void SocketLibraryStop() { WSACleanup(); }

Result<SocketId> SocketOpenTcp(IpFamily family) {
    // Not inherited: a child process must not keep our connection open.
    const SOCKET s = WSASocketW(family == IpFamily::V6 ? AF_INET6 : AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) return Fail();
    return static_cast<SocketId>(s);
}

Result<void> SocketBind(SocketId socket, std::string_view ip, int port) {
    internal::SocketAddress address;
    if (!MakeAddress(ip, port, address)) return SocketError(sockerr::AddressNotAvailable);
    return Done(bind(S(socket), address.Get(), address.Length));
}

Result<void> SocketConnect(SocketId socket, std::string_view ip, int port) {
    internal::SocketAddress address;
    if (!MakeAddress(ip, port, address)) return SocketError(sockerr::AddressNotAvailable);
    if (States().NonBlocking(socket)) return Done(connect(S(socket), address.Get(), address.Length));
    const HANDLE wake = States().WakeEvent(socket);
    const WSAEVENT done = WSACreateEvent();
    if (wake == nullptr || done == WSA_INVALID_EVENT) {
        if (done != WSA_INVALID_EVENT) WSACloseEvent(done);
        return SocketError(sockerr::NoBuffers);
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
    if (error == 0) return {};
    return SocketError(error);
}

Result<void> SocketSetNoDelay(SocketId socket) {
    const BOOL on = TRUE;
    return Done(setsockopt(S(socket), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on));
}

static Result<bool> WaitReadableOnce(SocketId socket, int limitMs) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(S(socket), &readable);
    timeval limit{limitMs / 1000, (limitMs % 1000) * 1000};
    const int rc = select(0, &readable, nullptr, nullptr, limitMs < 0 ? nullptr : &limit);
    if (rc == SOCKET_ERROR) return Fail();
    return rc > 0;
}

static Result<bool> Stopped() { return SocketError(sockerr::Interrupted); }

Result<bool> SocketWaitReadable(SocketId socket, int limitMs) {
    return WaitInSlices(limitMs, [socket](int ms) { return WaitReadableOnce(socket, ms); }, Stopped);
}

Result<std::size_t> SocketReceive(SocketId socket, void* buffer, std::size_t count) {
    const int n = recv(S(socket), static_cast<char*>(buffer), ClampedCount(count), 0);
    if (n == SOCKET_ERROR) return Fail();
    return static_cast<std::size_t>(n);
}

Result<std::size_t> SocketSend(SocketId socket, const void* buffer, std::size_t count) {
    const int n = send(S(socket), static_cast<const char*>(buffer), ClampedCount(count), 0);
    if (n != SOCKET_ERROR) return static_cast<std::size_t>(n);
    // Winsock reports a send that ran out of its time as timed out; the callers know it as a send
    // that could make no progress.
    if (WSAGetLastError() == WSAETIMEDOUT) return SocketError(sockerr::WouldBlock);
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
        u_long off = 0;
        ioctlsocket(S(socket_), FIONBIO, &off);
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
Result<void> SocketSendAll(SocketId socket, const void* buffer, std::size_t count, int limitMs, SendProgress& progress) {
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
        if (limitMs > 0) wait = Deadline(progress.TakenAt + std::chrono::milliseconds(limitMs)).LeftMs();
        if (wait == 0) return SocketError(sockerr::WouldBlock);
        const Result<bool> room = SocketWaitWritable(socket, wait);
        if (!room) return room.Error();
        if (!room.Value()) return SocketError(sockerr::WouldBlock);
    }
    return {};
}

Result<void> SocketShutdownSend(SocketId socket) { return Done(shutdown(S(socket), SD_SEND)); }

Result<void> SocketInterrupt(SocketId socket) {
    const HANDLE wake = States().WakeEvent(socket);
    if (wake == nullptr || !SetEvent(wake)) return SocketError(sockerr::NoBuffers);
    return {};
}

Result<void> SocketClose(SocketId socket) {
    States().Forget(socket);
    return Done(closesocket(S(socket)));
}

Result<SocketEndpoint> SocketLocalAddress(SocketId socket) {
    internal::SocketAddress address;
    address.Length = sizeof address.Storage;
    if (getsockname(S(socket), reinterpret_cast<sockaddr*>(&address.Storage), &address.Length) == SOCKET_ERROR) return Fail();
    return internal::ReadEndpoint(address);
}

Result<SocketEndpoint> SocketPeerAddress(SocketId socket) {
    internal::SocketAddress address;
    address.Length = sizeof address.Storage;
    if (getpeername(S(socket), reinterpret_cast<sockaddr*>(&address.Storage), &address.Length) == SOCKET_ERROR) return Fail();
    return internal::ReadEndpoint(address);
}

Result<std::string> LocalHostName() {
    const ScopedLibrary library;
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) == SOCKET_ERROR) return Fail();
    return std::string(name);
}

const NameLookup& SystemNameLookup() {
    static const WinsockNameLookup lookup;
    return lookup;
}

Result<void> SocketListen(SocketId socket, int backlog) { return Done(listen(S(socket), backlog)); }

Result<SocketId> SocketAccept(SocketId listener) {
    const SOCKET s = accept(S(listener), nullptr, nullptr);
    if (s == INVALID_SOCKET) return Fail();
    // An accepted socket takes over the listener's inheritance; a child must not hold it.
    SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    return static_cast<SocketId>(s);
}

Result<void> SocketSetNonBlocking(SocketId socket, bool nonBlocking) {
    u_long value = nonBlocking ? 1 : 0;
    if (ioctlsocket(S(socket), FIONBIO, &value) == SOCKET_ERROR) return Fail();
    States().SetNonBlocking(socket, nonBlocking);
    return {};
}

static Result<bool> WaitWritableOnce(SocketId socket, int limitMs) {
    fd_set writable, failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(S(socket), &writable);
    FD_SET(S(socket), &failed);
    timeval limit{limitMs / 1000, (limitMs % 1000) * 1000};
    const int rc = select(0, nullptr, &writable, &failed, limitMs < 0 ? nullptr : &limit);
    if (rc == SOCKET_ERROR) return Fail();
    // A connect that failed is done too; its outcome shows at the next call on the socket.
    return rc > 0;
}

Result<bool> SocketWaitWritable(SocketId socket, int limitMs) {
    return WaitInSlices(limitMs, [socket](int ms) { return WaitWritableOnce(socket, ms); }, Stopped);
}

Result<void> SocketResetOnClose(SocketId socket) {
    const linger abort{1, 0};
    return Done(setsockopt(S(socket), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort), sizeof abort));
}

}  // namespace platform
