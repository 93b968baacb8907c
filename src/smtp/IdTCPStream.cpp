/*
 * Hands stream reads and writes to the connection and reports the full count once the call
 * returns; a null buffer or a count below 1 moves nothing and gives 0.
 */
#include "smtp/IdTCPStream.h"

#include "transport/IdTCPConnection.h"

std::int64_t TIdTCPStream::Read(void* buffer, std::int64_t count) {
    if (buffer == nullptr || count < 1) return 0;
    Connection->ReadBytes(buffer, count);
    return count;
}

std::int64_t TIdTCPStream::Write(const void* buffer, std::int64_t count) {
    if (buffer == nullptr || count < 1) return 0;
    Connection->WriteBytes(buffer, count);
    return count;
}

std::int64_t TIdTCPStream::Seek(std::int64_t, base::SeekOrigin) { return -1; }
