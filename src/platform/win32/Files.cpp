#include "platform/Files.h"

#include <windows.h>

#include <cerrno>
#include <memory>

#include "base/Exception.h"
#include "platform/SystemText.h"

namespace platform {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The full path in the system's code page, as the A calls give it.
std::string FullPath(const std::string& path) {
    char full[MAX_PATH * 4] = {};
    const DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    return n > 0 && n < sizeof full ? std::string(full, n) : path;
}

}  // namespace

TFileStream::TFileStream(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    const bool isFolder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // The C runtime opens without a sharing restriction, so K+ may still write the file.
    file_ = isFolder ? nullptr : std::fopen(path.c_str(), "rb");
    if (file_ == nullptr) {
        const int error = isFolder ? EISDIR : errno;
        throw base::EFOpenError("Cannot open file \"" + (path.empty() ? path : FullPath(path)) + "\". " +
                                SystemErrorText(error));
    }
}

TFileStream::~TFileStream() {
    if (file_ != nullptr) std::fclose(file_);
}

std::int64_t TFileStream::Read(void* buffer, std::int64_t count) {
    if (count <= 0) return 0;
    const std::size_t n = std::fread(buffer, 1, static_cast<std::size_t>(count), file_);
    if (n == 0 && std::ferror(file_)) throw base::EStreamError("Stream read error. " + SystemErrorText(errno));
    return static_cast<std::int64_t>(n);
}

std::int64_t TFileStream::Write(const void*, std::int64_t) { throw base::EStreamError("Stream write error"); }

std::int64_t TFileStream::Seek(std::int64_t offset, base::SeekOrigin origin) {
    const int whence = origin == base::SeekOrigin::Beginning ? SEEK_SET
                       : origin == base::SeekOrigin::Current ? SEEK_CUR
                                                              : SEEK_END;
    if (_fseeki64(file_, offset, whence) != 0) return -1;
    return _ftelli64(file_);
}

bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

int AppendToFile(const std::string& path, std::string_view bytes) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "ab"));
    if (!file) return errno;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) return errno;
    if (std::fclose(file.release()) != 0) return errno;
    return 0;
}

}  // namespace platform
