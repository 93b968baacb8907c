#pragma once
// Files as the program uses them: a byte stream over a file opened for reading, and a line
// appended to a file. Paths are program text; the system's reasons come back as program text too.
#include <cstdio>
#include <string>
#include <string_view>

#include "base/Stream.h"
#include "platform/SysError.h"

namespace platform {

// A file opened for reading; other processes may read and write it meanwhile.
class TFileStream : public base::TStream {
public:
    // Raises EFOpenError "Cannot open file \"<full path>\". <reason>".
    explicit TFileStream(const std::string& path);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;  // raises EStreamError
    std::int64_t Seek(std::int64_t offset, base::SeekOrigin origin) override;

private:
    std::FILE* file_ = nullptr;
};

// Whether anything (a file, a folder) is there.
bool FileExists(const std::string& path);

// Appends the bytes to the file, creating it.
Result<void> AppendToFile(const std::string& path, std::string_view bytes);

}  // namespace platform
