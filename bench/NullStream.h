#pragma once
// A destination that keeps nothing and, like a connection, cannot be positioned.
#include <cstdint>

#include "base/Exception.h"
#include "base/Stream.h"

class NullStream : public base::TStream {
public:
    std::int64_t Read(void*, std::int64_t) override { throw base::EStreamError("not readable"); }
    std::int64_t Write(const void*, std::int64_t count) override {
        Written += count;
        return count;
    }
    std::int64_t Seek(std::int64_t, base::SeekOrigin) override { return -1; }

    std::int64_t Written = 0;
};
