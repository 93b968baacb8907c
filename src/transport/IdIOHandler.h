#pragma once
// What a connection needs of the layer that moves its bytes.
#include <cstdint>
#include <string>

#include "platform/SysError.h"
#include "transport/IdComponent.h"

class TIdIOHandler : public TIdComponent {
public:
    using TIdComponent::TIdComponent;

    virtual void AfterAccept() {}
    virtual void CloseHandle() = 0;
    // Timeout in ms: positive limits the connect, 0 and -1 do not, -2 uses the connect thread unlimited.
    virtual void ConnectSocket(const std::string& host, int port, int timeout, const std::string& boundIP,
                               int boundPort) = 0;
    virtual bool Connected() const = 0;
    virtual void Open() = 0;
    // False when the limit (ms, 0 = none) passed first or the wait failed.
    virtual bool WaitReadable(int limitMs) = 0;
    // One platform call each: the count, 0 when the peer closed, -1 on failure (see LastError).
    virtual std::int64_t ReceiveBytes(void* buffer, std::int64_t count) = 0;
    // The count, or -1 on failure (see LastError). A handler may gather the bytes and put them on
    // the wire later, at the latest before the next wait or receive and at the close.
    virtual std::int64_t SendBytes(const void* buffer, std::int64_t count) = 0;
    // Why the last receive or send failed: the socket error code and its text.
    virtual const platform::SysError& LastError() const = 0;
    // A send that makes no progress for this long (ms, 0 = none) fails with WouldBlock.
    virtual void SetSendTimeout(int /*limitMs*/) {}
    // Whether the connection goes to an address of this machine (127.0.0.0/8, ::1), so that what it
    // carries never crosses a network. A transport that cannot tell says no.
    virtual bool PeerIsLoopback() const { return false; }
};
