/*
 * Checks each removal against Size() before touching the storage, so a refused one leaves the
 * buffer as it was.
 */
#include "transport/IdSimpleBuffer.h"

#include "transport/IdException.h"

void TIdSimpleBuffer::CheckAvailable(std::int64_t count) const {
    if (count > Size()) throw EIdNotEnoughDataInBuffer();
}

std::string TIdSimpleBuffer::TakeBytes(std::int64_t count) {
    CheckAvailable(count);
    if (count <= 0) return std::string();
    // Copied before the drop, since DropBytes may move or clear the storage that Memory() points
    // into.
    std::string taken(Memory(), static_cast<std::size_t>(count));
    DropBytes(count);
    return taken;
}

void TIdSimpleBuffer::DropBytes(std::int64_t count) {
    CheckAvailable(count);
    if (count <= 0) return;
    data_.erase(0, static_cast<std::size_t>(count));
}

void TIdSimpleBuffer::Append(const void* bytes, std::int64_t count) {
    if (count <= 0) return;
    data_.append(static_cast<const char*>(bytes), static_cast<std::size_t>(count));
}
