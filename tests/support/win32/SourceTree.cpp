/*
 * Gives the tests their source, build and Linux paths in the form a Windows program under Wine
 * opens, each through the drive Z:.
 */
#include "support/SourceTree.h"

#include "support/win32/LinuxSide.h"

namespace support {

std::string SourceFile(const std::string& relative) {
    return WindowsPathOfLinuxPath(std::string(DELVORIN_SOURCE_DIR) + "/" + relative);
}

std::string BuildFile(const std::string& relative) {
    return WindowsPathOfLinuxPath(std::string(DELVORIN_BINARY_DIR) + "/" + relative);
}

std::string LinuxFile(const std::string& linuxPath) { return WindowsPathOfLinuxPath(linuxPath); }

}  // namespace support
