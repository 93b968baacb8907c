/*
 * Gives tests loopback ports that behave in a known way: one is bound but not listening, so
 * connects are refused, and one has a full accept queue, so connects hang until MakeRoom empties
 * it. Both get a free port through BoundSocket and hold the socket for the life of the object,
 * which keeps the port taken.
 */
#include "support/LoopbackListeners.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace testsupport {

namespace {

sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return address;
}

// Port 0 lets the system choose a free port; getsockname then tells which one it was, and port
// receives it in host byte order.
int BoundSocket(int& port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) < 0) {
        if (fd >= 0) close(fd);
        throw std::runtime_error(std::string("loopback socket: ") + std::strerror(errno));
    }
    port = ntohs(address.sin_port);
    return fd;
}

// True when a non-blocking connect to port stays incomplete for waitMs.
bool ConnectStaysPending(int port, int waitMs, int& fd) {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("loopback socket");
    const sockaddr_in address = Loopback(port);
    // A connect that succeeds at once found room in the queue, so it is not pending.
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return false;
    if (errno != EINPROGRESS) throw std::runtime_error(std::string("loopback connect: ") + std::strerror(errno));
    pollfd p{fd, POLLOUT, 0};
    // Zero from poll means that nothing was decided within waitMs. A writable socket has either
    // connected or failed.
    return poll(&p, 1, waitMs) == 0;
}

}  // namespace

RefusingPort::RefusingPort() { socket_ = BoundSocket(port_); }

RefusingPort::~RefusingPort() { close(socket_); }

FullBacklogListener::FullBacklogListener() {
    listener_ = BoundSocket(port_);
    if (listen(listener_, 0) < 0) throw std::runtime_error("listen");
    // How many connections a backlog of 0 still admits is up to the kernel, so clients are added
    // until one hangs for 300 ms. Each stays open in fillers_ to keep its place.
    for (int attempt = 0; attempt < 16; ++attempt) {
        int fd = -1;
        const bool pending = ConnectStaysPending(port_, 300, fd);
        fillers_.push_back(fd);
        if (pending) return;
    }
    throw std::runtime_error("the listen queue never filled");
}

// The clients close first, the hanging one included, and then the queued connections are accepted
// and dropped. The poll without waiting keeps accept from blocking once the queue is empty.
void FullBacklogListener::MakeRoom() {
    for (const int fd : fillers_) close(fd);
    fillers_.clear();
    for (;;) {
        pollfd p{listener_, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0) break;
        const int accepted = accept(listener_, nullptr, nullptr);
        if (accepted < 0) break;
        close(accepted);
    }
}

FullBacklogListener::~FullBacklogListener() {
    for (const int fd : fillers_) close(fd);
    close(listener_);
}

int ProcessThreadCount() {
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) return -1;
    int count = 0;
    while (const dirent* entry = readdir(tasks)) {
        // Skips "." and ".."; each other entry is one thread.
        if (entry->d_name[0] != '.') ++count;
    }
    closedir(tasks);
    return count;
}

}  // namespace testsupport
