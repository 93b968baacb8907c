#include "platform/Files.h"

#include <cerrno>
#include <memory>

#include "base/Exception.h"
#include "platform/SystemText.h"
#include "platform/internal/FileOpen.h"

namespace platform {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

TFileStream::TFileStream(const std::string& path) {
    // On Linux a plain fopen for reading accepts a folder and only the reads fail, so a folder is
    // refused up front.
    const bool isFolder = internal::IsFolder(path);
    file_ = isFolder ? nullptr : internal::OpenFile(path, "rb");
    if (file_ == nullptr) {
        const int error = isFolder ? EISDIR : errno;
        throw base::EFOpenError("Cannot open file \"" + (path.empty() ? path : internal::FullPath(path)) + "\". " +
                                SystemErrorText(error));
    }
}

TFileStream::~TFileStream() {
    if (file_ != nullptr) std::fclose(file_);
}

std::int64_t TFileStream::Read(void* buffer, std::int64_t count) {
    if (count <= 0) return 0;
    const std::size_t n = std::fread(buffer, 1, static_cast<std::size_t>(count), file_);
    // An error raises only when no byte came; a short count is returned as it is, and 0 means the
    // end.
    if (n == 0 && std::ferror(file_)) throw base::EStreamError("Stream read error. " + SystemErrorText(errno));
    return static_cast<std::int64_t>(n);
}

std::int64_t TFileStream::Write(const void*, std::int64_t) { throw base::EStreamError("Stream write error"); }

std::int64_t TFileStream::Seek(std::int64_t offset, base::SeekOrigin origin) {
    const int whence = origin == base::SeekOrigin::Beginning ? SEEK_SET
                       : origin == base::SeekOrigin::Current ? SEEK_CUR
                                                              : SEEK_END;
    return internal::SeekFile(file_, offset, whence);
}

Result<void> AppendToFile(const std::string& path, std::string_view bytes) {
    std::unique_ptr<std::FILE, FileCloser> file(internal::OpenFile(path, "ab"));
    if (!file) return ErrnoError(errno);
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) return ErrnoError(errno);
    if (std::fclose(file.release()) != 0) return ErrnoError(errno);
    return {};
}

}  // namespace platform
