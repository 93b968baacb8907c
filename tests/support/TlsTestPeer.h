#pragma once
// A TLS server that misbehaves in one chosen way (tools/tls_peer.py, see the scenarios there) on
// 127.0.0.1, for one connection; it ends with this object. A Linux test starts it as a child; a
// Windows test under Wine asks the Linux-side fixture (tools/linux_side_fixture.py).
#include <memory>
#include <string>

namespace support {

class TlsTestPeer {
public:
    // cert and key: the server's certificate (with its chain) and key files, where it speaks TLS.
    // Raises std::runtime_error when the peer does not come up.
    explicit TlsTestPeer(const std::string& scenario, const std::string& cert = "", const std::string& key = "");
    ~TlsTestPeer();
    TlsTestPeer(const TlsTestPeer&) = delete;
    TlsTestPeer& operator=(const TlsTestPeer&) = delete;

    int Port() const noexcept { return port_; }

private:
    struct Runner;  // what keeps the peer running, per system

    std::unique_ptr<Runner> runner_;
    int port_ = 0;
};

}  // namespace support
