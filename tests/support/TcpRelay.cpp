/*
 * Passes bytes between one client and a loopback server, keeps a copy of both directions, and can
 * break or stall the connection after a set number of client bytes. The constructor listens and
 * starts a thread in Run, which accepts the client, connects to the server and then runs Pump for
 * both directions at once. The pumps share atomic flags and the time of the last activity, so a
 * fault or a long silence seen by one ends the other too.
 */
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
    // Port 0 lets the system choose a free port, which SocketLocalAddress then reads into port_.
    listener_ = platform::SocketOpenTcp();
    std::string address;
    if (listener_ == NoSocket || platform::SocketBind(listener_, "127.0.0.1", 0) != 0 ||
        platform::SocketListen(listener_, 4) != 0 || !platform::SocketLocalAddress(listener_, address, port_)) {
        if (listener_ != NoSocket) platform::SocketClose(listener_);
        throw std::runtime_error("relay: cannot listen");
    }
    thread_ = std::thread([this] { Run(); });
}

TcpRelay::~TcpRelay() {
    stop_ = true;
    // Run still uses listener_ until it returns, so the join comes before the close.
    thread_.join();
    platform::SocketClose(listener_);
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
        const int ready = platform::SocketWaitReadable(from, SliceMs);
        if (ready < 0) break;
        if (ready == 0) {
            // Traffic in either direction counts, so a long download keeps the silent client's
            // pump alive.
            if (NowMs() - lastActivityMs_ > IdleLimit.count()) break;
            continue;
        }
        const std::int64_t n = platform::SocketReceive(from, buffer, sizeof buffer);
        if (n <= 0) {
            // Only this direction is over: ended_ stays false, so a reply can still arrive after
            // the client has finished sending.
            platform::SocketShutdownSend(to);
            return;
        }
        lastActivityMs_ = NowMs();
        std::size_t recorded;
        {
            // Recorded before it is sent on, so whatever the other side has received is already in
            // the record.
            std::lock_guard<std::mutex> guard(mutex_);
            record.append(buffer, static_cast<std::size_t>(n));
            recorded = record.size();
        }
        for (std::int64_t sent = 0; sent < n;) {
            const std::int64_t m = platform::SocketSend(to, buffer + sent, static_cast<std::size_t>(n - sent));
            if (m <= 0) return;
            sent += m;
        }
        // Checked after the whole chunk has gone out, so more than cutAfter_ may pass: with a
        // limit of 100 and chunks of 60 bytes, the fault comes after 120.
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
        if (platform::SocketWaitReadable(listener_, SliceMs) == 1) client = platform::SocketAccept(listener_);
    }
    if (client == NoSocket) return;
    const SocketId server = platform::SocketOpenTcp();
    if (server == NoSocket || platform::SocketConnect(server, "127.0.0.1", serverPort_) != 0) {
        if (server != NoSocket) platform::SocketClose(server);
        platform::SocketClose(client);
        return;
    }
    lastActivityMs_ = NowMs();
    // One thread a way: the platform waits on one socket at a time.
    std::thread down([&] { Pump(server, client, fromServer_, false); });
    Pump(client, server, fromClient_, true);
    // The other thread uses both sockets, so neither may be closed before it has ended.
    down.join();
    if (cut_ && fault_ == Fault::Cut) {
        platform::SocketResetOnClose(client);
        platform::SocketResetOnClose(server);
    }
    platform::SocketClose(client);
    platform::SocketClose(server);
}

}  // namespace support
