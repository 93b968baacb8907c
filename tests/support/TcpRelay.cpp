#include "support/TcpRelay.h"

#include <chrono>
#include <stdexcept>

namespace support {
namespace {

using platform::NoSocket;
using platform::SocketId;

// Waits are cut this short so that the loops soon look at their stop flags again.
constexpr int SliceMs = 20;
constexpr std::chrono::milliseconds IdleLimit(30000);  // a relay left alone ends by itself

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

TcpRelay::TcpRelay(int serverPort, std::int64_t afterClientBytes, Fault fault)
    : serverPort_(serverPort), cutAfter_(afterClientBytes), fault_(fault) {
    const platform::Result<SocketId> listener = platform::SocketOpenTcp();
    if (!listener) throw std::runtime_error("relay: cannot listen");
    listener_ = listener.Value();
    const bool listening = platform::SocketBind(listener_, "127.0.0.1", 0) && platform::SocketListen(listener_, 4);
    const platform::Result<platform::SocketEndpoint> local =
        listening ? platform::SocketLocalAddress(listener_) : platform::SocketError(platform::sockerr::InvalidArgument);
    if (!local) {
        static_cast<void>(platform::SocketClose(listener_));
        throw std::runtime_error("relay: cannot listen");
    }
    port_ = local.Value().Port;
    thread_ = std::thread([this] { Run(); });
}

TcpRelay::~TcpRelay() {
    stop_ = true;
    thread_.join();
    static_cast<void>(platform::SocketClose(listener_));
}

std::string TcpRelay::ClientBytes() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return fromClient_;
}

std::string TcpRelay::ServerBytes() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return fromServer_;
}

void TcpRelay::Pump(SocketId from, SocketId to, std::string& record, bool fromClient) {
    char buffer[65536];
    while (!stop_ && !ended_) {
        const platform::Result<bool> ready = platform::SocketWaitReadable(from, SliceMs);
        if (!ready) break;
        if (!ready.Value()) {
            if (NowMs() - lastActivityMs_ > IdleLimit.count()) break;
            continue;
        }
        const platform::Result<std::size_t> received = platform::SocketReceive(from, buffer, sizeof buffer);
        if (!received || received.Value() == 0) {
            static_cast<void>(platform::SocketShutdownSend(to));
            return;
        }
        const std::size_t n = received.Value();
        lastActivityMs_ = NowMs();
        std::size_t recorded;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            record.append(buffer, n);
            recorded = record.size();
        }
        for (std::size_t sent = 0; sent < n;) {
            const platform::Result<std::size_t> m = platform::SocketSend(to, buffer + sent, n - sent);
            if (!m || m.Value() == 0) return;
            sent += m.Value();
        }
        if (fromClient && cutAfter_ >= 0 && static_cast<std::int64_t>(recorded) >= cutAfter_) {
            cut_ = true;
            // Both sides lose the line at once, with bytes unread: the client sees a reset.
            if (fault_ == Fault::Cut) break;
            // Or the client's bytes pile up unread until the relay is told to end.
            while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(SliceMs));
            break;
        }
    }
    ended_ = true;
}

void TcpRelay::Run() {
    SocketId client = NoSocket;
    for (auto waited = std::chrono::milliseconds(0); client == NoSocket && !stop_ && waited < IdleLimit;
         waited += std::chrono::milliseconds(SliceMs)) {
        const platform::Result<bool> waiting = platform::SocketWaitReadable(listener_, SliceMs);
        if (!waiting || !waiting.Value()) continue;
        if (const platform::Result<SocketId> accepted = platform::SocketAccept(listener_)) client = accepted.Value();
    }
    if (client == NoSocket) return;
    const platform::Result<SocketId> opened = platform::SocketOpenTcp();
    if (!opened || !platform::SocketConnect(opened.Value(), "127.0.0.1", serverPort_)) {
        if (opened) static_cast<void>(platform::SocketClose(opened.Value()));
        static_cast<void>(platform::SocketClose(client));
        return;
    }
    const SocketId server = opened.Value();
    lastActivityMs_ = NowMs();
    // One thread a way: the platform waits on one socket at a time.
    std::thread down([&] { Pump(server, client, fromServer_, false); });
    Pump(client, server, fromClient_, true);
    down.join();
    if (cut_ && fault_ == Fault::Cut) {
        static_cast<void>(platform::SocketResetOnClose(client));
        static_cast<void>(platform::SocketResetOnClose(server));
    }
    static_cast<void>(platform::SocketClose(client));
    static_cast<void>(platform::SocketClose(server));
}

}  // namespace support
