#pragma once
// The socket handler: resolves the host, then allocates, binds and connects a TCP socket to each of
// its addresses in turn until one answers, then moves its bytes.
// Writes are gathered into pieces of up to GatherBytes and go out at the latest before the next
// read or at the close: a system call for every 78-byte line of a message costs more than the
// rest of the sending, and under Wine each one is a round trip to its server besides.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "transport/IdIOHandler.h"
#include "transport/IdSocketHandle.h"
#include "transport/IdSocksInfo.h"

class TIdIOHandlerSocket : public TIdIOHandler {
public:
    explicit TIdIOHandlerSocket(TIdBaseComponent* owner = nullptr);
    ~TIdIOHandlerSocket() override;

    // False sets the TCP no-delay option before connecting.
    bool UseNagle = true;
    TIdSocksInfo& SocksInfo();

    // One step of the connect wait: at most ms, over as soon as the connect thread has ended, which
    // waitForThread (true when it has) does. Tests replace it to count the steps.
    std::function<void(int ms, const std::function<bool(int ms)>& waitForThread)> ConnectWaitSleep;

    // Null until Open.
    TIdSocketHandle* Binding() const noexcept { return binding_.get(); }

    void CloseHandle() override;
    void ConnectSocket(const std::string& host, int port, int timeout, const std::string& boundIP,
                       int boundPort) override;
    // Final, so that the write path asks it without a virtual call.
    bool Connected() const final;
    void Open() override;
    bool WaitReadable(int limitMs) override;
    std::int64_t ReceiveBytes(void* buffer, std::int64_t count) override;
    std::int64_t SendBytes(const void* buffer, std::int64_t count) override;
    const platform::SysError& LastError() const override { return lastError_; }
    void SetSendTimeout(int limitMs) override { sendLimitMs_ = limitMs; }
    bool PeerIsLoopback() const override;

    static constexpr int ConnectWaitStep = 125;
    static constexpr std::size_t GatherBytes = 16 * 1024;

protected:
    // The layers a subclass puts between the gathering and the socket. SendOut hands over every
    // byte or returns false with lastError_ set; ReceiveSome is one receive as ReceiveBytes gives it.
    virtual bool SendOut(const char* bytes, std::size_t count);
    virtual bool WaitForData(int limitMs);
    virtual std::int64_t ReceiveSome(void* buffer, std::int64_t count);
    // Before a read: what was written must be out. A flush that found the peer taking nothing
    // raises EIdWriteTimeout, as the write would have; another failure is handed out by the next
    // receive.
    void FlushBeforeRead();
    // Sends out what is gathered; false with lastError_ set. Nothing stays gathered either way.
    bool Flush();
    // What is gathered goes nowhere (the session it was for has broken).
    void DiscardUnsent() noexcept { unsent_.clear(); }
    int SendLimitMs() const noexcept { return sendLimitMs_; }

    platform::SysError lastError_;

private:
    // The addresses to try, in order.
    std::vector<std::string> ResolveHost(const std::string& host);
    // timeout: a limit in ms, which the wait lowers by the time it spent, or -2 for none.
    void WaitForConnectThread(int& timeout);

    std::unique_ptr<TIdSocketHandle> binding_;
    std::unique_ptr<TIdSocksInfo> socksInfo_;
    std::string unsent_;  // written, not yet sent out
    int sendLimitMs_ = 0;
    platform::SysError pendingError_;  // a failed flush before a read (code 0: none), handed out by the next receive
    bool closing_ = false;
};
