/*
 * Builds positioning and exact-count transfers on the virtual Read, Write and Seek, and implements
 * those three for the memory streams. WriteBuffer makes the first write itself and calls WriteRest
 * only when the count moved differs from the count asked. Each memory stream keeps its own
 * position, which may lie past the end; reading there returns 0.
 */
#include "base/Stream.h"

#include <algorithm>
#include <cstring>

#include "base/Exception.h"

namespace base {

std::int64_t TStream::Position() {
    const std::int64_t p = Seek(0, SeekOrigin::Current);
    if (p < 0) throw EStreamError("Stream cannot be positioned");
    return p;
}

void TStream::SetPosition(std::int64_t position) {
    if (Seek(position, SeekOrigin::Beginning) < 0) throw EStreamError("Stream cannot be positioned");
}

std::int64_t TStream::Size() {
    const std::int64_t here = Position();
    const std::int64_t size = Seek(0, SeekOrigin::End);
    // The position is restored before the result is checked, so a failed seek to the end also
    // tries to leave the stream where it was.
    Seek(here, SeekOrigin::Beginning);
    if (size < 0) throw EStreamError("Stream cannot be positioned");
    return size;
}

void TStream::ReadBuffer(void* buffer, std::int64_t count) {
    auto* out = static_cast<char*>(buffer);
    while (count > 0) {
        const std::int64_t n = Read(out, count);
        // Read may return fewer bytes than asked, so only 0 or less is an error. Bytes read before
        // it stay consumed.
        if (n <= 0) throw EStreamError("Stream read error");
        out += n;
        count -= n;
    }
}

void TStream::WriteRest(const char* in, std::int64_t count, std::int64_t written) {
    // WriteBuffer also comes here with a negative count, which writes nothing.
    if (count <= 0) return;
    // The first turn accounts for the write already made. With 4 of 10 bytes written, the next
    // Write gets the remaining 6.
    for (std::int64_t n = written;; n = Write(in, count)) {
        if (n <= 0) throw EStreamError("Stream write error");
        in += n;
        count -= n;
        if (count <= 0) return;
    }
}

namespace {
std::int64_t NewPosition(std::int64_t current, std::int64_t size, std::int64_t offset, SeekOrigin origin) {
    std::int64_t base = 0;
    if (origin == SeekOrigin::Current) base = current;
    if (origin == SeekOrigin::End) base = size;
    const std::int64_t p = base + offset;
    // A place before the start gives -1, and the callers then keep their position. Past the end is
    // allowed: size 10 with offset 3 from the end gives 13.
    return p < 0 ? -1 : p;
}
}  // namespace

std::int64_t TMemoryStream::Read(void* buffer, std::int64_t count) {
    const auto size = static_cast<std::int64_t>(data_.size());
    // A position past the end must stop here, or the length below would turn negative.
    if (count <= 0 || position_ >= size) return 0;
    const std::int64_t n = std::min(count, size - position_);
    std::memcpy(buffer, data_.data() + position_, static_cast<std::size_t>(n));
    position_ += n;
    return n;
}

std::int64_t TMemoryStream::Write(const void* buffer, std::int64_t count) {
    if (count <= 0) return 0;
    const auto end = static_cast<std::size_t>(position_ + count);
    // Grows only when needed, so a write inside the data keeps the tail. Writing 2 bytes at
    // position 5 of a 3-byte stream makes 7 bytes, with zeros at 3 and 4.
    if (end > data_.size()) data_.resize(end);
    std::memcpy(data_.data() + position_, buffer, static_cast<std::size_t>(count));
    position_ += count;
    return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, SeekOrigin origin) {
    const std::int64_t p = NewPosition(position_, static_cast<std::int64_t>(data_.size()), offset, origin);
    if (p >= 0) position_ = p;
    return p;
}

void TMemoryStream::SetSize(std::int64_t size) {
    // A negative size counts as 0, and growth adds zero bytes.
    data_.resize(static_cast<std::size_t>(std::max<std::int64_t>(size, 0)));
    position_ = std::min(position_, static_cast<std::int64_t>(data_.size()));
}

std::int64_t TIdReadMemoryStream::Read(void* buffer, std::int64_t count) {
    const auto size = static_cast<std::int64_t>(bytes_.size());
    if (count <= 0 || position_ >= size) return 0;
    const std::int64_t n = std::min(count, size - position_);
    std::memcpy(buffer, bytes_.data() + position_, static_cast<std::size_t>(n));
    position_ += n;
    return n;
}

std::int64_t TIdReadMemoryStream::Write(const void*, std::int64_t) {
    // Raises for any count, but WriteBuffer with count 0 never gets here.
    throw EStreamError("Stream write error");
}

std::int64_t TIdReadMemoryStream::Seek(std::int64_t offset, SeekOrigin origin) {
    const std::int64_t p = NewPosition(position_, static_cast<std::int64_t>(bytes_.size()), offset, origin);
    if (p >= 0) position_ = p;
    return p;
}

}  // namespace base
