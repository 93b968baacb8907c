#pragma once
// TCP over IPv4 and IPv6 as the mail transport needs it. Every call that fails gives a SysError
// whose code is in the Windows Sockets numbering (SocketError.h), with its text.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/IpAddress.h"
#include "platform/SocketError.h"
#include "platform/SysError.h"

namespace platform {

// Wide enough for a Winsock SOCKET, a pointer-sized handle.
using SocketId = std::intptr_t;
constexpr SocketId NoSocket = -1;

// The system's socket library, counted: every start that succeeded is matched by one stop. The
// socket stack starts it with its first component and stops it with its last; where the system
// needs no start, both do nothing.
Result<void> SocketLibraryStart();
void SocketLibraryStop();

// Addresses are numeric, of the socket's family: dotted IPv4 or IPv6 text.
Result<SocketId> SocketOpenTcp(IpFamily family = IpFamily::V4);
Result<void> SocketBind(SocketId socket, std::string_view ip, int port);  // empty address: any local IPv4 one
Result<void> SocketConnect(SocketId socket, std::string_view ip, int port);  // blocks until done
Result<void> SocketSetNoDelay(SocketId socket);
// True when readable, false when the limit passed first; a negative limit waits without end.
Result<bool> SocketWaitReadable(SocketId socket, int limitMs);
// 0 from a receive means the peer closed.
Result<std::size_t> SocketReceive(SocketId socket, void* buffer, std::size_t count);
Result<std::size_t> SocketSend(SocketId socket, const void* buffer, std::size_t count);
// What the sends on one socket have seen of the peer's progress, kept by the caller from one
// SocketSendAll to the next: a full buffer left by one send is no fresh start for the next.
struct SendProgress {
    std::int64_t Handed = 0;  // bytes handed to the socket
    bool Looked = false;  // Taken and TakenAt hold a look taken while a send waited for room
    std::int64_t Taken = 0;  // what the peer had taken then, on the same count
    std::chrono::steady_clock::time_point TakenAt{};  // when it was last seen taking more
};

// Hands over every byte, waiting while the socket takes no more.
// Fails with WouldBlock once the peer has taken no byte for limitMs (0: waits without limit).
// Bytes that only reached this side's own send buffer are no progress where the system tells
// what the peer has acknowledged (Linux); elsewhere room that a wait for it found counts.
Result<void> SocketSendAll(SocketId socket, const void* buffer, std::size_t count, int limitMs, SendProgress& progress);
Result<void> SocketShutdownSend(SocketId socket);
// Wakes a connect blocked on the socket in another thread, which then fails; the socket stays
// reserved until SocketClose, so it cannot be reused under that call.
Result<void> SocketInterrupt(SocketId socket);
Result<void> SocketClose(SocketId socket);

// One end of a connection: a numeric address and a port.
struct SocketEndpoint {
    std::string IP;
    int Port = 0;
};
Result<SocketEndpoint> SocketLocalAddress(SocketId socket);
Result<SocketEndpoint> SocketPeerAddress(SocketId socket);
// Whether the connected socket's peer is an address of this machine itself (IsLoopbackAddress);
// false when it cannot be told.
bool SocketPeerIsLoopback(SocketId socket);

// The serving side, for the test counterparts (scripted peers, listeners that refuse or stall).
Result<void> SocketListen(SocketId socket, int backlog);
// Blocks until a connection comes (SocketWaitReadable on the listener tells when one waits).
Result<SocketId> SocketAccept(SocketId listener);
// A connect on a non-blocking socket returns at once, failing with WouldBlock or InProgress
// while the handshake goes on; SocketWaitWritable tells when it is done.
Result<void> SocketSetNonBlocking(SocketId socket, bool nonBlocking);
// True when writable, false when the limit passed first.
Result<bool> SocketWaitWritable(SocketId socket, int limitMs);
// The close that follows sends a reset instead of the orderly end.
Result<void> SocketResetOnClose(SocketId socket);

Result<std::string> LocalHostName();

// Four decimal numbers from 0 to 255 separated by "."; leading zeros keep the number decimal.
bool ParseDottedIPv4(std::string_view text, std::array<std::uint8_t, 4>& octets);
inline bool IsDottedIPv4(std::string_view text) {
    std::array<std::uint8_t, 4> octets{};
    return ParseDottedIPv4(text, octets);
}
std::string DottedIPv4(const std::array<std::uint8_t, 4>& octets);

// Name lookup is a seam: tests put their own in place so that no result depends on the machine's resolver.
class NameLookup {
public:
    virtual ~NameLookup() = default;
    // Every address of both families, numeric, in the system's order, never none; HostNotFound
    // when the name is unknown.
    virtual Result<std::vector<std::string>> Lookup(const std::string& name) const = 0;
};

const NameLookup& SystemNameLookup();

}  // namespace platform
