/*
 * Builds test file paths under the source and build directories; a Linux path already fits and is
 * returned unchanged.
 */
#include "support/SourceTree.h"

namespace support {

std::string SourceFile(const std::string& relative) { return std::string(DELVORIN_SOURCE_DIR) + "/" + relative; }
std::string BuildFile(const std::string& relative) { return std::string(DELVORIN_BINARY_DIR) + "/" + relative; }
std::string LinuxFile(const std::string& linuxPath) { return linuxPath; }

}  // namespace support
