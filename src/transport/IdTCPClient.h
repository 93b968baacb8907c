#pragma once
// A connection that opens itself to Host:Port.
#include <string>

#include "transport/IdTCPConnection.h"

class TIdTCPClient : public TIdTCPConnection {
public:
    explicit TIdTCPClient(TIdBaseComponent* owner = nullptr);

    const std::string& Host() const noexcept { return host_; }
    virtual void SetHost(const std::string& host) { host_ = host; }
    int Port() const noexcept { return port_; }
    virtual void SetPort(int port) { port_ = port; }

    std::string BoundIP;  // empty: any local address
    int BoundPort = 0;  // 0: any local port
    TNotifyEvent OnConnected;

    // Timeout in ms: positive limits the connect, 0 and -1 do not, -2 uses the connect thread unlimited.
    // On failure the socket is dropped and the error raised unchanged; a new call may follow.
    virtual void ConnectToHost(int timeout);

protected:
    virtual void DoOnConnected();

private:
    std::string host_;
    int port_ = 0;
};
