#pragma once
// The socket handler: resolves the host, then allocates, binds and connects a TCP socket to each of
// its addresses in turn until one answers, then moves its bytes.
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
    int LastError() const override;
    void SetSendTimeout(int limitMs) override;

    static constexpr int ConnectWaitStep = 125;

private:
    // The addresses to try, in order.
    std::vector<std::string> ResolveHost(const std::string& host);
    // timeout: a limit in ms, which the wait lowers by the time it spent, or -2 for none.
    void WaitForConnectThread(int& timeout);

    std::unique_ptr<TIdSocketHandle> binding_;
    std::unique_ptr<TIdSocksInfo> socksInfo_;
};
