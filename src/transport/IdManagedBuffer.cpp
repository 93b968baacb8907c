/*
 * Consumes from the front by moving an offset, so Size() and Memory() describe the unread part
 * while data_ may still hold spent bytes.
 */
#include "transport/IdManagedBuffer.h"

void TIdManagedBuffer::DropBytes(std::int64_t count) {
    CheckAvailable(count);
    if (count <= 0) return;
    if (count == Size()) {
        Clear();
        return;
    }
    consumedCount_ += count;
    if (consumedCount_ >= CompactThreshold) Compact();
}

void TIdManagedBuffer::Clear() noexcept {
    data_.clear();
    consumedCount_ = 0;
}

void TIdManagedBuffer::Compact() {
    data_.erase(0, static_cast<std::size_t>(consumedCount_));
    consumedCount_ = 0;
}
