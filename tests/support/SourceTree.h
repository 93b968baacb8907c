#pragma once
// Files of the source tree (fixtures, expected outputs) at a path this test program can open.
#include <string>

namespace support {

// relative uses "/" between its folders.
std::string SourceFile(const std::string& relative);
// The same in the build folder.
std::string BuildFile(const std::string& relative);
// A file of the Linux side, named by its absolute path there.
std::string LinuxFile(const std::string& linuxPath);

}  // namespace support
