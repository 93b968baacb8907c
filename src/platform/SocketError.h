#pragma once
// Socket error codes follow the Windows Sockets numbering on every system, so that an error reads
// the same text wherever the program runs.
#include "platform/SysError.h"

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
              HostNotFound = 11001, TryAgain = 11002;
}  // namespace sockerr

// A socket error code with the program's own text for it ("Connection refused."), the same on
// every system; a code without a text has an empty one.
SysError SocketError(int code);

}  // namespace platform
