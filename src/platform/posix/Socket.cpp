/*
 * Offers TCP sockets over Linux system calls and reports their failures in the Winsock numbering,
 * which Fail makes from errno right after the failed call. Waits go through WaitStoppable, so that
 * another thread can end them, and come down to one poll in WaitFor. Calls cut short by a signal
 * are mostly repeated with what is left of their limit. SocketSendAll does the most here: it hands
 * over a whole buffer and gives up when the peer acknowledges nothing for too long.
 */
#include "platform/Socket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "platform/WaitStop.h"
#include "platform/internal/SocketAddress.h"
#include "platform/posix/Retry.h"

namespace platform {

namespace {

using internal::MakeAddress;

int MapErrno(int error) {
    switch (error) {
        case EINTR: return sockerr::Interrupted;
        case EBADF: return sockerr::BadFile;
        case EACCES:
        case EPERM: return sockerr::AccessDenied;
        case EFAULT: return sockerr::BadAddress;
        case EINVAL: return sockerr::InvalidArgument;
        case EMFILE:
        case ENFILE: return sockerr::TooManyFiles;
        // On Linux EWOULDBLOCK is the same number, so a case of its own would not compile.
        case EAGAIN: return sockerr::WouldBlock;
        case EINPROGRESS: return sockerr::InProgress;
        case EALREADY: return sockerr::AlreadyInProgress;
        case ENOTSOCK: return sockerr::NotSocket;
        case EDESTADDRREQ: return sockerr::DestinationRequired;
        case EMSGSIZE: return sockerr::MessageSize;
        case EPROTOTYPE: return sockerr::ProtocolType;
        case ENOPROTOOPT: return sockerr::ProtocolOption;
        case EPROTONOSUPPORT: return sockerr::ProtocolNotSupported;
        case ESOCKTNOSUPPORT: return sockerr::SocketTypeNotSupported;
        case EOPNOTSUPP: return sockerr::OperationNotSupported;
        case EPFNOSUPPORT: return sockerr::FamilyNotSupported;
        case EAFNOSUPPORT: return sockerr::AddressFamilyNotSupported;
        case EADDRINUSE: return sockerr::AddressInUse;
        case EADDRNOTAVAIL: return sockerr::AddressNotAvailable;
        case ENETDOWN: return sockerr::NetworkDown;
        case ENETUNREACH: return sockerr::NetworkUnreachable;
        case ENETRESET: return sockerr::NetworkReset;
        case ECONNABORTED: return sockerr::ConnectionAborted;
        case ECONNRESET: return sockerr::ConnectionReset;
        case ENOBUFS:
        case ENOMEM: return sockerr::NoBuffers;
        case EISCONN: return sockerr::AlreadyConnected;
        case ENOTCONN: return sockerr::NotConnected;
        // A send after our own shutdown, or after the peer reset the line, is EPIPE here.
        case EPIPE:
        case ESHUTDOWN: return sockerr::Shutdown;
        case ETOOMANYREFS: return sockerr::TooManyReferences;
        case ETIMEDOUT: return sockerr::TimedOut;
        case ECONNREFUSED: return sockerr::ConnectionRefused;
        case ELOOP: return sockerr::Loop;
        case ENAMETOOLONG: return sockerr::NameTooLong;
        case EHOSTDOWN: return sockerr::HostDown;
        case EHOSTUNREACH: return sockerr::HostUnreachable;
        case ENOTEMPTY: return sockerr::NotEmpty;
        // An errno outside the table passes through with its Linux number.
        default: return error;
    }
}

// The failed call's errno in the Winsock numbering, with its text.
SysError Fail() { return SocketError(MapErrno(errno)); }

class PosixNameLookup final : public NameLookup {
public:
    Result<std::vector<std::string>> Lookup(const std::string& name) const override {
        return internal::ResolveAll(name);
    }
};

}  // namespace

Result<SocketId> SocketOpenTcp(IpFamily family) {
    // SOCK_CLOEXEC keeps the socket out of programs that this process starts; an inherited copy
    // would hold the connection open after our close.
    const int fd = socket(family == IpFamily::V6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) return Fail();
    return SocketId{fd};
}

Result<void> SocketBind(SocketId socket, std::string_view ip, int port) {
    internal::SocketAddress address;
    // Text that makes no address is refused here, before any system call.
    if (!MakeAddress(ip, port, address)) return SocketError(sockerr::AddressNotAvailable);
    if (bind(socket, address.Get(), address.Length) < 0) return Fail();
    return {};
}

// On a blocking socket this returns once the connection stands or has failed. On a non-blocking
// one, a connect still under way comes back as the InProgress error.
Result<void> SocketConnect(SocketId socket, std::string_view ip, int port) {
    internal::SocketAddress address;
    if (!MakeAddress(ip, port, address)) return SocketError(sockerr::AddressNotAvailable);
    if (connect(socket, address.Get(), address.Length) == 0) return {};
    if (errno != EINTR) return Fail();
    // An interrupted connect goes on in the background; wait for its outcome like a blocking one.
    pollfd p{static_cast<int>(socket), POLLOUT, 0};
    if (posix::RetryInterrupted([&] { return poll(&p, 1, -1); }) < 0) return Fail();
    // Being writable says just that the attempt is over; SO_ERROR tells how it ended.
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) < 0) return Fail();
    if (error == 0) return {};
    // Fail reads errno, so the outcome is put there to be mapped like that of a direct connect.
    errno = error;
    return Fail();
}

Result<void> SocketSetNoDelay(SocketId socket) {
    const int on = 1;
    // Turns off Nagle's algorithm: small writes go out at once instead of waiting for earlier data
    // to be acknowledged.
    if (setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) < 0) return Fail();
    return {};
}

namespace {

// True when the event came, false when the limit passed first.
Result<bool> WaitFor(SocketId socket, short event, int limitMs) {
    pollfd p{static_cast<int>(socket), event, 0};
    const int rc = posix::RetryInterrupted(Deadline(limitMs), [&](int leftMs) { return poll(&p, 1, leftMs); });
    if (rc < 0) return Fail();
    if (rc > 0 && (p.revents & POLLNVAL) != 0) return SocketError(sockerr::NotSocket);
    // poll also wakes for an error or a hangup, and that counts as the event: the caller's next
    // call on the socket then reports what happened.
    return rc > 0;
}

// Another thread may stop the wait (WaitStopScope): it goes in slices then.
Result<bool> WaitStoppable(SocketId socket, short event, int limitMs) {
    // The first function waits for one slice, the second gives the result of a stopped wait: the
    // Interrupted error, distinct from the false of a passed limit.
    return WaitInSlices(limitMs, [socket, event](int ms) { return WaitFor(socket, event, ms); },
                        [] { return Result<bool>(SocketError(sockerr::Interrupted)); });
}

}  // namespace

Result<bool> SocketWaitReadable(SocketId socket, int limitMs) { return WaitStoppable(socket, POLLIN, limitMs); }

// May return fewer bytes than asked; 0 for a non-empty buffer means that the peer has finished
// sending.
Result<std::size_t> SocketReceive(SocketId socket, void* buffer, std::size_t count) {
    const ssize_t n = posix::RetryInterrupted([&] { return recv(socket, buffer, count, 0); });
    if (n < 0) return Fail();
    return static_cast<std::size_t>(n);
}

// May take fewer bytes than given, and the caller sends the rest; SocketSendAll does that by
// itself.
Result<std::size_t> SocketSend(SocketId socket, const void* buffer, std::size_t count) {
    // MSG_NOSIGNAL: a closed peer must give an error code, not end the process.
    const ssize_t n = posix::RetryInterrupted([&] { return send(socket, buffer, count, MSG_NOSIGNAL); });
    if (n < 0) return Fail();
    return static_cast<std::size_t>(n);
}

namespace {

// What the peer has acknowledged, on the count of bytes handed over; without the send queue's
// count, every byte handed over counts.
std::int64_t TakenByPeer(SocketId socket, std::int64_t handed) {
    int queued = 0;
    if (ioctl(static_cast<int>(socket), SIOCOUTQ, &queued) < 0) return handed;
    // SIOCOUTQ counts the bytes not yet acknowledged, sent or not: with 100000 handed over and
    // 30000 queued, the peer has taken 70000.
    return handed - queued;
}

}  // namespace

// The caller keeps progress from one call to the next on the same socket, since Handed has to
// match all that the send queue may still hold. After an error part of the buffer may already be
// on its way, and progress.Handed includes it. An empty buffer succeeds at once.
Result<void> SocketSendAll(SocketId socket, const void* buffer, std::size_t count, int limitMs, SendProgress& progress) {
    using Clock = std::chrono::steady_clock;
    const char* bytes = static_cast<const char*>(buffer);
    while (count > 0) {
        // MSG_NOSIGNAL: a closed peer must give an error code, not end the process.
        const ssize_t n = posix::RetryInterrupted([&] { return send(socket, bytes, count, MSG_NOSIGNAL | MSG_DONTWAIT); });
        if (n > 0) {
            bytes += n;
            count -= static_cast<std::size_t>(n);
            // Counted at once, so that TakenByPeer sets the queue against every byte handed over
            // so far.
            progress.Handed += n;
            continue;
        }
        // MSG_DONTWAIT makes send return on a full buffer even when the socket is blocking, so
        // these two codes mean waiting, not failure.
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return Fail();
        // The buffer is full. The limit runs from the last byte the peer acknowledged, which a
        // look every quarter of a second notices even when the room it frees is too little to
        // wake the poll.
        const Clock::time_point now = Clock::now();
        const std::int64_t taken = TakenByPeer(socket, progress.Handed);
        // The first look starts the clock; later ones restart it just when the acknowledged count
        // has grown.
        if (!progress.Looked || taken > progress.Taken) {
            progress.Looked = true;
            progress.Taken = taken;
            progress.TakenAt = now;
        }
        // With a limit of 0 or less, wait stays -1 and no time limit is applied here.
        int wait = -1;
        if (limitMs > 0) {
            const int left = Deadline(progress.TakenAt + std::chrono::milliseconds(limitMs)).LeftMs();
            if (left == 0) return SocketError(sockerr::WouldBlock);
            // With 5000 ms left the wait is 250 ms, with 100 ms left it is 100, so the limit is
            // not overrun by a whole look.
            wait = std::min(left, 250);
        }
        // A wait that passes without room is no error: the loop tries to send again and looks at
        // the acknowledged count anew. A stop or a failed poll ends the call.
        if (const Result<bool> room = WaitStoppable(socket, POLLOUT, wait); !room) return room.Error();
    }
    return {};
}

namespace {

Result<void> Done(int rc) {
    if (rc < 0) return Fail();
    return {};
}

}  // namespace

// The peer reads the end of the stream after the data already sent; receiving from it still works.
Result<void> SocketShutdownSend(SocketId socket) { return Done(shutdown(socket, SHUT_WR)); }

// Ends both directions, which wakes a thread blocked in a receive on this socket. The descriptor
// stays open until SocketClose, so its number cannot pass to another file meanwhile.
Result<void> SocketInterrupt(SocketId socket) { return Done(shutdown(socket, SHUT_RDWR)); }

// Not repeated after a signal: Linux has released the descriptor by then, and a second close could
// hit one that another thread has just opened.
Result<void> SocketClose(SocketId socket) { return Done(close(socket)); }

Result<SocketEndpoint> SocketLocalAddress(SocketId socket) {
    internal::SocketAddress address;
    // The length goes in as the room available and comes back as the size of the address.
    address.Length = sizeof address.Storage;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&address.Storage), &address.Length) < 0) return Fail();
    return internal::ReadEndpoint(address);
}

Result<SocketEndpoint> SocketPeerAddress(SocketId socket) {
    internal::SocketAddress address;
    address.Length = sizeof address.Storage;
    if (getpeername(socket, reinterpret_cast<sockaddr*>(&address.Storage), &address.Length) < 0) return Fail();
    return internal::ReadEndpoint(address);
}

Result<std::string> LocalHostName() {
    char name[HOST_NAME_MAX + 1] = {};
    // The last byte is left out of the size and stays zero, so the name is terminated whatever its
    // length.
    if (gethostname(name, sizeof name - 1) < 0) return Fail();
    return std::string(name);
}

const NameLookup& SystemNameLookup() {
    static const PosixNameLookup lookup;
    return lookup;
}

Result<void> SocketListen(SocketId socket, int backlog) { return Done(listen(static_cast<int>(socket), backlog)); }

Result<SocketId> SocketAccept(SocketId listener) {
    // The accepted socket does not inherit the listener's close-on-exec flag, so it is asked for
    // again. The peer's address is left to SocketPeerAddress.
    const int fd = posix::RetryInterrupted([&] { return accept4(static_cast<int>(listener), nullptr, nullptr, SOCK_CLOEXEC); });
    if (fd < 0) return Fail();
    return SocketId{fd};
}

Result<void> SocketSetNonBlocking(SocketId socket, bool nonBlocking) {
    const int fd = static_cast<int>(socket);
    // The present flags are read first, so that the change touches O_NONBLOCK alone.
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0) return Fail();
    return Done(fcntl(fd, F_SETFL, nonBlocking ? flags | O_NONBLOCK : flags & ~O_NONBLOCK));
}

Result<bool> SocketWaitWritable(SocketId socket, int limitMs) { return WaitStoppable(socket, POLLOUT, limitMs); }

Result<void> SocketResetOnClose(SocketId socket) {
    // Lingering on with a time of 0: the later close drops unsent data and resets the connection
    // instead of ending it in order.
    const linger abort{1, 0};
    return Done(setsockopt(static_cast<int>(socket), SOL_SOCKET, SO_LINGER, &abort, sizeof abort));
}

}  // namespace platform
