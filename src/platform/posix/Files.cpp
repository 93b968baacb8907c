/*
 * Opens, seeks and tests files for the shared file code, converting each path to the system's
 * encoding on the way in.
 */
#include "platform/Files.h"

#include <cstdio>
#include <filesystem>

#include "platform/SystemText.h"
#include "platform/internal/FileOpen.h"

namespace platform {

namespace internal {

std::FILE* OpenFile(const std::string& path, const char* mode) { return std::fopen(ToSystemText(path).c_str(), mode); }

bool IsFolder(const std::string& path) {
    std::error_code error;
    // With an error_code a path that cannot be examined yields false instead of an exception.
    return std::filesystem::is_directory(ToSystemText(path), error);
}

std::string FullPath(const std::string& path) {
    std::error_code error;
    // Normalizing works on the text alone: the path need not exist, and links are not followed.
    const std::string absolute = std::filesystem::absolute(ToSystemText(path), error).lexically_normal().string();
    return error ? path : FromSystemText(absolute);
}

std::int64_t SeekFile(std::FILE* file, std::int64_t offset, int whence) {
    if (fseeko(file, static_cast<off_t>(offset), whence) != 0) return -1;
    // fseeko reports mere success, so the new position takes a second call.
    return static_cast<std::int64_t>(ftello(file));
}

}  // namespace internal

bool FileExists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(ToSystemText(path), error);
}

}  // namespace platform
