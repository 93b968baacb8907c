#include "platform/Files.h"

#include <windows.h>

#include <cstdio>

#include "platform/internal/FileOpen.h"

namespace platform {

namespace internal {

// The C runtime opens without a sharing restriction, so K+ may still write the file.
std::FILE* OpenFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

bool IsFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// In the system's code page, as the A calls give it.
std::string FullPath(const std::string& path) {
    char full[MAX_PATH * 4] = {};
    const DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    return n > 0 && n < sizeof full ? std::string(full, n) : path;
}

std::int64_t SeekFile(std::FILE* file, std::int64_t offset, int whence) {
    if (_fseeki64(file, offset, whence) != 0) return -1;
    return _ftelli64(file);
}

}  // namespace internal

bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace platform
