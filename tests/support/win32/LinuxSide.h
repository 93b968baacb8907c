#pragma once
// One request to the Linux-side fixture (tools/linux_side_fixture.py) that the Windows test run
// starts beside the Windows programs; the connection lasts as long as this object.
#include <string>
#include <vector>

#include "platform/Socket.h"
#include "support/LoopbackListeners.h"

namespace support {

// A path of the Linux side as a Windows program under Wine reaches it: through the drive Z:,
// which Wine gives the Linux root.
std::string WindowsPathOfLinuxPath(const std::string& linuxPath);

class LinuxSideRequest {
public:
    // Raises std::runtime_error when the fixture is not there.
    explicit LinuxSideRequest(const std::vector<std::string>& words);
    ~LinuxSideRequest();
    LinuxSideRequest(const LinuxSideRequest&) = delete;
    LinuxSideRequest& operator=(const LinuxSideRequest&) = delete;

    // One line of the answer without its line end; empty when the answer ends or the time passes.
    std::string ReadLine(int limitMs);
    // The rest of the answer, until the fixture closes.
    std::string ReadAll();

private:
    testsupport::SocketLibrary library_;
    platform::SocketId socket_ = platform::NoSocket;
    std::string buffered_;
};

}  // namespace support
