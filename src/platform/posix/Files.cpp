#include "platform/Files.h"

#include <cerrno>
#include <filesystem>
#include <memory>

#include "base/Exception.h"
#include "platform/SystemText.h"

namespace platform {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

TFileStream::TFileStream(const std::string& path) {
    const std::string systemPath = ToSystemText(path);
    std::error_code dirError;
    const bool isFolder = std::filesystem::is_directory(systemPath, dirError);
    file_ = isFolder ? nullptr : std::fopen(systemPath.c_str(), "rb");
    if (file_ == nullptr) {
        const int error = isFolder ? EISDIR : errno;
        std::error_code ec;
        std::string full = path;
        if (!path.empty()) {
            const std::string absolute = std::filesystem::absolute(systemPath, ec).lexically_normal().string();
            if (!ec) full = FromSystemText(absolute);
        }
        throw base::EFOpenError("Cannot open file \"" + full + "\". " + SystemErrorText(error));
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
    if (fseeko(file_, static_cast<off_t>(offset), whence) != 0) return -1;
    return static_cast<std::int64_t>(ftello(file_));
}

bool FileExists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(ToSystemText(path), error);
}

int AppendToFile(const std::string& path, std::string_view bytes) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(ToSystemText(path).c_str(), "ab"));
    if (!file) return errno;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) return errno;
    if (std::fclose(file.release()) != 0) return errno;
    return 0;
}

}  // namespace platform
