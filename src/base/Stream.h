#pragma once
// Byte streams: the abstract stream and memory streams (the file stream is platform/Files.h).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace base {

enum class SeekOrigin { Beginning, Current, End };

class TStream {
public:
    virtual ~TStream() = default;
    // Returns the bytes actually moved (0 at the end of a readable stream).
    virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
    virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;
    // Returns the new position, or -1 when the stream cannot be positioned.
    virtual std::int64_t Seek(std::int64_t offset, SeekOrigin origin) = 0;

    // Both raise EStreamError on a stream that cannot be positioned.
    std::int64_t Position();
    void SetPosition(std::int64_t position);
    std::int64_t Size();

    // Reads or writes exactly count bytes, else raises EStreamError.
    void ReadBuffer(void* buffer, std::int64_t count);
    void WriteBuffer(const void* buffer, std::int64_t count) {
        // Inline for the common whole write: a line of the data phase passes through two streams.
        const std::int64_t n = count > 0 ? Write(buffer, count) : 0;
        if (n != count) WriteRest(static_cast<const char*>(buffer), count, n);
    }
    void WriteString(std::string_view text) { WriteBuffer(text.data(), static_cast<std::int64_t>(text.size())); }

private:
    // After a first write that moved written of count bytes.
    void WriteRest(const char* buffer, std::int64_t count, std::int64_t written);
};

// A growable stream in memory.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::string_view bytes) : data_(bytes), position_(0) {}

    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;

    const std::string& Data() const noexcept { return data_; }
    void Clear() noexcept { data_.clear(); position_ = 0; }
    void SetSize(std::int64_t size);

private:
    std::string data_;
    std::int64_t position_ = 0;
};

// A read-only view of bytes owned elsewhere (no copy); the bytes must outlive the stream.
class TIdReadMemoryStream : public TStream {
public:
    explicit TIdReadMemoryStream(std::string_view bytes) : bytes_(bytes) {}

    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;  // raises EStreamError
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;

private:
    std::string_view bytes_;
    std::int64_t position_ = 0;
};

}  // namespace base
