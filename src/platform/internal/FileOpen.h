#pragma once
// What the shared file code asks of each system; for platform/ alone, not a portable interface.
#include <cstdint>
#include <cstdio>
#include <string>

namespace platform::internal {

// The C runtime's open of the file that program text names; nullptr with errno set.
std::FILE* OpenFile(const std::string& path, const char* mode);
bool IsFolder(const std::string& path);
// The absolute path, in program text, for the error that names it; the path itself when none.
std::string FullPath(const std::string& path);
// A seek with 64-bit offsets, whence as for std::fseek: the new position, or -1.
std::int64_t SeekFile(std::FILE* file, std::int64_t offset, int whence);

}  // namespace platform::internal
