#pragma once
// Fixtures for the encoder tests: a connection-like destination, random bytes, temporary
// folders and Python's standard decoders as the independent reader.
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "base/Stream.h"
#include "support/ScratchDir.h"

namespace coding_test {

// Like a connection: it can only be written to, every seek answers -1, and it can be told to
// fail after a number of writes.
class WriteOnlyStream : public base::TStream {
public:
    explicit WriteOnlyStream(int failAfterWrites = -1) : failAfter_(failAfterWrites) {}

    std::int64_t Read(void*, std::int64_t) override { throw base::EStreamError("not readable"); }
    std::int64_t Write(const void* buffer, std::int64_t count) override {
        if (failAfter_ >= 0 && writes_ >= failAfter_) throw EIdException("Connection closed gracefully.");
        ++writes_;
        data_.append(static_cast<const char*>(buffer), static_cast<std::size_t>(count));
        return count;
    }
    std::int64_t Seek(std::int64_t, base::SeekOrigin) override { return -1; }

    const std::string& Data() const { return data_; }
    int Writes() const { return writes_; }

private:
    std::string data_;
    int writes_ = 0;
    int failAfter_;
};

// A readable stream that has no size or position, like the connection.
class UnsizedSource : public base::TStream {
public:
    explicit UnsizedSource(std::string bytes) : bytes_(std::move(bytes)) {}
    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void*, std::int64_t) override { throw base::EStreamError("not writable"); }
    std::int64_t Seek(std::int64_t, base::SeekOrigin) override { return -1; }
    std::int64_t Consumed() const { return position_; }

private:
    std::string bytes_;
    std::int64_t position_ = 0;
};

// A file that was cut short after its size was taken: the size still claims claimedSize bytes,
// but reading ends after the bytes it holds.
class ShrunkSource : public base::TStream {
public:
    ShrunkSource(std::string bytes, std::int64_t claimedSize) : bytes_(std::move(bytes)), claimed_(claimedSize) {}
    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void*, std::int64_t) override { throw base::EStreamError("not writable"); }
    std::int64_t Seek(std::int64_t offset, base::SeekOrigin origin) override;

private:
    std::string bytes_;
    std::int64_t claimed_;
    std::int64_t position_ = 0;
};

std::string RandomBytes(std::mt19937& random, std::size_t size);

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path WriteFile(const std::string& name, const std::string& bytes) const;

private:
    support::ScratchDir scratch_;
    std::filesystem::path path_;
};

// Runs decode(data: bytes) -> bytes, a Python function defined in pythonSource, on each input
// with /usr/bin/python3 and returns the results in order.
std::vector<std::string> PythonDecode(const std::string& pythonSource, const std::vector<std::string>& inputs);

std::vector<std::string> SplitLines(const std::string& text);  // at CR LF; the last line may lack it

}  // namespace coding_test
