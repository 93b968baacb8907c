#include "support/TcpRelay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace support {
namespace {

constexpr int SliceMs = 20;
constexpr int IdleLimitMs = 30000;  // a relay left alone ends by itself

sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return address;
}

}  // namespace

TcpRelay::TcpRelay(int serverPort, std::int64_t afterClientBytes, Fault fault)
    : serverPort_(serverPort), cutAfter_(afterClientBytes), fault_(fault) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0 ||
        listen(listener_, 4) < 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) < 0) {
        if (listener_ >= 0) close(listener_);
        throw std::runtime_error("relay: cannot listen");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Run(); });
}

TcpRelay::~TcpRelay() {
    stop_ = true;
    thread_.join();
    close(listener_);
}

std::string TcpRelay::ClientBytes() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return fromClient_;
}

std::string TcpRelay::ServerBytes() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return fromServer_;
}

bool TcpRelay::Forward(int from, int to, std::string& record) {
    char buffer[65536];
    const ssize_t n = recv(from, buffer, sizeof buffer, 0);
    if (n <= 0) {
        shutdown(to, SHUT_WR);
        return false;
    }
    {
        std::lock_guard<std::mutex> guard(mutex_);
        record.append(buffer, static_cast<std::size_t>(n));
    }
    for (ssize_t sent = 0; sent < n;) {
        const ssize_t m = send(to, buffer + sent, static_cast<std::size_t>(n - sent), MSG_NOSIGNAL);
        if (m <= 0) return false;
        sent += m;
    }
    return true;
}

void TcpRelay::Run() {
    int client = -1;
    for (int waited = 0; client < 0 && !stop_ && waited < IdleLimitMs; waited += SliceMs) {
        pollfd p{listener_, POLLIN, 0};
        if (poll(&p, 1, SliceMs) > 0) client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    }
    if (client < 0) return;
    const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = Loopback(serverPort_);
    if (server < 0 || connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0) {
        if (server >= 0) close(server);
        close(client);
        return;
    }
    bool clientOpen = true, serverOpen = true;
    for (int idle = 0; (clientOpen || serverOpen) && !stop_ && idle < IdleLimitMs;) {
        pollfd p[2] = {{clientOpen ? client : -1, POLLIN, 0}, {serverOpen ? server : -1, POLLIN, 0}};
        const int rc = poll(p, 2, SliceMs);
        idle = rc > 0 ? 0 : idle + SliceMs;
        if (clientOpen && (p[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
            clientOpen = Forward(client, server, fromClient_);
        if (serverOpen && (p[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
            serverOpen = Forward(server, client, fromServer_);
        std::size_t fromClient;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            fromClient = fromClient_.size();
        }
        if (cutAfter_ >= 0 && static_cast<std::int64_t>(fromClient) >= cutAfter_) {
            cut_ = true;
            // Both sides lose the line at once, with bytes unread: the client sees a reset.
            if (fault_ == Fault::Cut) break;
            // Or the client's bytes pile up unread until the relay is told to end.
            while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(SliceMs));
            break;
        }
    }
    close(client);
    close(server);
}

}  // namespace support
