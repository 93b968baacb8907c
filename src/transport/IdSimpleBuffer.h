#pragma once
// A growable byte buffer read from the front; every removal moves the rest to the start.
#include <cstdint>
#include <string>

class TIdSimpleBuffer {
public:
    TIdSimpleBuffer() = default;
    virtual ~TIdSimpleBuffer() = default;
    TIdSimpleBuffer(const TIdSimpleBuffer&) = delete;
    TIdSimpleBuffer& operator=(const TIdSimpleBuffer&) = delete;

    // The unread bytes.
    virtual std::int64_t Size() const noexcept { return static_cast<std::int64_t>(data_.size()); }
    virtual const char* Memory() const noexcept { return data_.data(); }

    // Both raise EIdNotEnoughDataInBuffer when count exceeds Size().
    std::string TakeBytes(std::int64_t count);
    virtual void DropBytes(std::int64_t count);

    // Writes at the end of the storage.
    void Append(const void* bytes, std::int64_t count);
    virtual void Clear() noexcept { data_.clear(); }

    // The storage itself, for a receive to fill and then cut to what came.
    void SetSize(std::int64_t size) { data_.resize(static_cast<std::size_t>(size)); }
    char* Data() noexcept { return data_.data(); }

protected:
    void CheckAvailable(std::int64_t count) const;
    std::string data_;
};
