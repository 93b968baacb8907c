#pragma once
// The connection as a byte stream, so that the part encoders can write straight onto it.
#include <cstdint>

#include "base/Stream.h"

class TIdTCPConnection;

class TIdTCPStream : public base::TStream {
public:
    explicit TIdTCPStream(TIdTCPConnection& connection) : Connection(&connection) {}

    // Exactly count bytes from the connection (it waits for them).
    std::int64_t Read(void* buffer, std::int64_t count) override;
    // Every byte goes to the connection before this returns.
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    // A connection cannot be positioned: always -1.
    std::int64_t Seek(std::int64_t offset, base::SeekOrigin origin) override;

    TIdTCPConnection* Connection;  // not owned
};
