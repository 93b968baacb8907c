#pragma once
// TCP over IPv4 and IPv6 as the mail transport needs it. Error codes follow the Windows Sockets numbering on
// every system, so that an error reads the same text wherever the program runs.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/IpAddress.h"

namespace platform {

namespace sockerr {
constexpr int Interrupted = 10004, BadFile = 10009, AccessDenied = 10013, BadAddress = 10014,
              InvalidArgument = 10022, TooManyFiles = 10024, WouldBlock = 10035, InProgress = 10036,
              AlreadyInProgress = 10037, NotSocket = 10038, DestinationRequired = 10039, MessageSize = 10040,
              ProtocolType = 10041, ProtocolOption = 10042, ProtocolNotSupported = 10043,
              SocketTypeNotSupported = 10044, OperationNotSupported = 10045, FamilyNotSupported = 10046,
              AddressFamilyNotSupported = 10047, AddressInUse = 10048, AddressNotAvailable = 10049,
              NetworkDown = 10050, NetworkUnreachable = 10051, NetworkReset = 10052, ConnectionAborted = 10053,
              ConnectionReset = 10054, NoBuffers = 10055, AlreadyConnected = 10056, NotConnected = 10057,
              Shutdown = 10058, TooManyReferences = 10059, TimedOut = 10060, ConnectionRefused = 10061,
              Loop = 10062, NameTooLong = 10063, HostDown = 10064, HostUnreachable = 10065, NotEmpty = 10066,
              HostNotFound = 11001;
}  // namespace sockerr

// Wide enough for a Winsock SOCKET, a pointer-sized handle.
using SocketId = std::intptr_t;
constexpr SocketId NoSocket = -1;

// The system's socket library, counted: every start that succeeded is matched by one stop. The
// socket stack starts it with its first component and stops it with its last; where the system
// needs no start, both do nothing.
bool SocketLibraryStart();
void SocketLibraryStop();

// The code of the calling thread's last failed socket call.
int LastSocketError();

// Each call returns -1 (NoSocket) on failure and leaves its code for LastSocketError().
// Addresses are numeric, of the socket's family: dotted IPv4 or IPv6 text.
SocketId SocketOpenTcp(IpFamily family = IpFamily::V4);
int SocketBind(SocketId socket, std::string_view ip, int port);  // empty address: any local IPv4 one
int SocketConnect(SocketId socket, std::string_view ip, int port);  // blocks until done
int SocketSetNoDelay(SocketId socket);
// 1 when readable, 0 when the limit passed first, -1 on failure; a negative limit waits without end.
int SocketWaitReadable(SocketId socket, int limitMs);
// 0 from a receive means the peer closed.
std::int64_t SocketReceive(SocketId socket, void* buffer, std::size_t count);
std::int64_t SocketSend(SocketId socket, const void* buffer, std::size_t count);
// What the sends on one socket have seen of the peer's progress, kept by the caller from one
// SocketSendAll to the next: a full buffer left by one send is no fresh start for the next.
struct SendProgress {
    std::int64_t Handed = 0;  // bytes handed to the socket
    bool Looked = false;  // Taken and TakenAt hold a look taken while a send waited for room
    std::int64_t Taken = 0;  // what the peer had taken then, on the same count
    std::chrono::steady_clock::time_point TakenAt{};  // when it was last seen taking more
};

// Hands over every byte, waiting while the socket takes no more: 0 when all went, -1 on failure.
// Fails with WouldBlock once the peer has taken no byte for limitMs (0: waits without limit).
// Bytes that only reached this side's own send buffer are no progress where the system tells
// what the peer has acknowledged (Linux); elsewhere room that a wait for it found counts.
int SocketSendAll(SocketId socket, const void* buffer, std::size_t count, int limitMs, SendProgress& progress);
int SocketShutdownSend(SocketId socket);
// Wakes a connect blocked on the socket in another thread, which then fails; the socket stays
// reserved until SocketClose, so it cannot be reused under that call.
int SocketInterrupt(SocketId socket);
int SocketClose(SocketId socket);
bool SocketLocalAddress(SocketId socket, std::string& ip, int& port);
bool SocketPeerAddress(SocketId socket, std::string& ip, int& port);

// The serving side, for the test counterparts (scripted peers, listeners that refuse or stall).
int SocketListen(SocketId socket, int backlog);
// Blocks until a connection comes (SocketWaitReadable on the listener tells when one waits).
SocketId SocketAccept(SocketId listener);
// A connect on a non-blocking socket returns at once, failing with WouldBlock or InProgress
// while the handshake goes on; SocketWaitWritable tells when it is done.
int SocketSetNonBlocking(SocketId socket, bool nonBlocking);
// 1 when writable, 0 when the limit passed first, -1 on failure.
int SocketWaitWritable(SocketId socket, int limitMs);
// The close that follows sends a reset instead of the orderly end.
int SocketResetOnClose(SocketId socket);

std::string LocalHostName();

// Four decimal numbers from 0 to 255 separated by "."; leading zeros keep the number decimal.
bool ParseDottedIPv4(std::string_view text, std::array<std::uint8_t, 4>& octets);
inline bool IsDottedIPv4(std::string_view text) {
    std::array<std::uint8_t, 4> octets{};
    return ParseDottedIPv4(text, octets);
}
std::string DottedIPv4(const std::array<std::uint8_t, 4>& octets);

struct NameLookupResult {
    int Error = 0;  // 0, or the socket error code (HostNotFound when the name is unknown)
    std::vector<std::string> Addresses;  // every address of both families, numeric, in the system's order
};

// Name lookup is a seam: tests put their own in place so that no result depends on the machine's resolver.
class NameLookup {
public:
    virtual ~NameLookup() = default;
    virtual NameLookupResult Lookup(const std::string& name) const = 0;
};

const NameLookup& SystemNameLookup();

}  // namespace platform
