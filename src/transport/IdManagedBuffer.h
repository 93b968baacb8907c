#pragma once
// The receive buffer: consumed bytes are skipped by an offset and moved out only once 32768 piled up,
// so reading many short lines does not move the rest of the buffer each time.
#include <cstdint>

#include "transport/IdSimpleBuffer.h"

class TIdManagedBuffer : public TIdSimpleBuffer {
public:
    static constexpr std::int64_t CompactThreshold = 32768;

    std::int64_t Size() const noexcept override {
        return static_cast<std::int64_t>(data_.size()) - consumedCount_;
    }
    const char* Memory() const noexcept override { return data_.data() + consumedCount_; }
    void DropBytes(std::int64_t count) override;
    void Clear() noexcept override;

    std::int64_t ConsumedCount() const noexcept { return consumedCount_; }
    // The whole storage, consumed bytes included (what compaction has not yet moved).
    std::int64_t StoredSize() const noexcept { return static_cast<std::int64_t>(data_.size()); }
    void Compact();

private:
    std::int64_t consumedCount_ = 0;
};
