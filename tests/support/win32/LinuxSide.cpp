/*
 * Carries requests from the Windows test programs to the fixture on the Linux side over a loopback
 * TCP connection. The constructor reads the port from a file in the build directory, connects and
 * sends one line of words; ReadLine and ReadAll then take the answer. Both share buffered_, so
 * bytes received past one line are kept for the next call.
 */
#include "support/win32/LinuxSide.h"

#include <chrono>
#include <fstream>
#include <stdexcept>

namespace support {

namespace {

std::string FixturePortFile() { return WindowsPathOfLinuxPath(std::string(DELVORIN_BINARY_DIR) + "/linux-side/fixture.port"); }

// A missing file, text that is no number, zero and a negative port all count as no fixture.
int FixturePort() {
    std::ifstream in(FixturePortFile());
    int port = 0;
    if (!(in >> port) || port <= 0)
        throw std::runtime_error("the Linux-side fixture is not running (no " + FixturePortFile() +
                                 "); ctest starts it with the test linux.FixtureStart");
    return port;
}

}  // namespace

// The path must be absolute: /tmp/a.eml becomes Z:\tmp\a.eml, while a relative one would depend on
// the current directory of Z:.
std::string WindowsPathOfLinuxPath(const std::string& linuxPath) {
    std::string path = "Z:" + linuxPath;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

LinuxSideRequest::LinuxSideRequest(const std::vector<std::string>& words) {
    const int port = FixturePort();
    const platform::Result<platform::SocketId> opened = platform::SocketOpenTcp();
    if (opened) socket_ = opened.Value();
    if (!opened || !platform::SocketConnect(socket_, "127.0.0.1", port))
        throw std::runtime_error("cannot reach the Linux-side fixture on port " + std::to_string(port));
    std::string request;
    for (const std::string& w : words) {
        // Tabs part the words and a newline ends the request, so no word may hold either.
        if (!request.empty()) request.push_back('\t');
        request.append(w);
    }
    request.push_back('\n');
    std::size_t sent = 0;
    // A send may take only part of the bytes; the rest is offered again.
    while (sent < request.size()) {
        const platform::Result<std::size_t> n = platform::SocketSend(socket_, request.data() + sent, request.size() - sent);
        if (!n || n.Value() == 0) throw std::runtime_error("the Linux-side fixture took no request");
        sent += n.Value();
    }
}

LinuxSideRequest::~LinuxSideRequest() {
    if (socket_ != platform::NoSocket) static_cast<void>(platform::SocketClose(socket_));
}

// The limit covers the whole line, not each receive. On a time-out the part already received stays
// in buffered_, where a later ReadAll finds it.
std::string LinuxSideRequest::ReadLine(int limitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
        const std::size_t eol = buffered_.find('\n');
        if (eol != std::string::npos) {
            std::string line = buffered_.substr(0, eol);
            buffered_.erase(0, eol + 1);
            return line;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) return std::string();
        const platform::Result<bool> readable = platform::SocketWaitReadable(socket_, static_cast<int>(left));
        if (!readable || !readable.Value()) return std::string();
        char chunk[4096];
        const platform::Result<std::size_t> n = platform::SocketReceive(socket_, chunk, sizeof chunk);
        if (!n || n.Value() == 0) return std::string();
        buffered_.append(chunk, n.Value());
    }
}

// Has no time limit: it returns what was buffered plus what arrives until the peer closes or a
// receive fails.
std::string LinuxSideRequest::ReadAll() {
    char chunk[4096];
    for (;;) {
        const platform::Result<std::size_t> n = platform::SocketReceive(socket_, chunk, sizeof chunk);
        if (!n || n.Value() == 0) break;
        buffered_.append(chunk, n.Value());
    }
    std::string all;
    all.swap(buffered_);
    return all;
}

}  // namespace support
