#pragma once
// An I/O handler that fails as told, for socket failures that loopback cannot produce on demand.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>

#include "platform/SocketError.h"
#include "transport/IdException.h"
#include "transport/IdIOHandler.h"

namespace testsupport {

class FailingHandler : public TIdIOHandler {
public:
    struct Receive {
        std::string Bytes;  // empty with Error 0: the peer closed
        int Error = 0;
    };
    std::deque<Receive> Receives;  // none left: the wait times out
    std::size_t MaxSend = 1 << 30;  // bytes one send takes
    int FailSendsFrom = -1;  // the send call (from 0) from which every send fails
    int SendError = 0;
    std::string Sent;
    int Closes = 0;

    void CloseHandle() override {
        if (open_) ++Closes;
        open_ = false;
    }
    void ConnectSocket(const std::string&, int, int, const std::string&, int) override { open_ = true; }
    bool Connected() const override { return open_; }
    void Open() override {}
    bool WaitReadable(int) override {
        if (!open_) throw EIdConnClosedGracefully();
        return !Receives.empty();
    }
    std::int64_t ReceiveBytes(void* buffer, std::int64_t count) override {
        Receive next = Receives.front();
        Receives.pop_front();
        if (next.Error != 0) {
            lastError_ = platform::SocketError(next.Error);
            return -1;
        }
        const std::size_t n = std::min(next.Bytes.size(), static_cast<std::size_t>(count));
        std::memcpy(buffer, next.Bytes.data(), n);
        if (n < next.Bytes.size()) Receives.push_front({next.Bytes.substr(n), 0});
        return static_cast<std::int64_t>(n);
    }
    std::int64_t SendBytes(const void* buffer, std::int64_t count) override {
        const int call = sends_++;
        if (FailSendsFrom >= 0 && call >= FailSendsFrom) {
            lastError_ = platform::SocketError(SendError);
            return -1;
        }
        const std::size_t n = std::min(MaxSend, static_cast<std::size_t>(count));
        Sent.append(static_cast<const char*>(buffer), n);
        return static_cast<std::int64_t>(n);
    }
    const platform::SysError& LastError() const override { return lastError_; }

private:
    bool open_ = false;
    platform::SysError lastError_;
    int sends_ = 0;
};

}  // namespace testsupport
