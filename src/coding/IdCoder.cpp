#include "coding/IdCoder.h"

#include <algorithm>

namespace {
// Below this a limit is read in one piece; above it the size decides how much to take.
constexpr std::int64_t kDirectReadLimit = 65536;
constexpr std::int64_t kChunk = 65536;

// The bytes left in the source, or -1 when it cannot be positioned.
std::int64_t BytesLeft(base::TStream& source) {
    const std::int64_t here = source.Seek(0, base::SeekOrigin::Current);
    if (here < 0) return -1;
    const std::int64_t end = source.Seek(0, base::SeekOrigin::End);
    source.Seek(here, base::SeekOrigin::Beginning);
    return end < 0 ? -1 : std::max<std::int64_t>(end - here, 0);
}

// Appends up to count bytes; returns false at the source's end.
bool ReadInto(base::TStream& source, std::string& bytes, std::int64_t count) {
    const std::size_t start = bytes.size();
    bytes.resize(start + static_cast<std::size_t>(count));
    std::int64_t got = 0;
    while (got < count) {
        const std::int64_t n = source.Read(bytes.data() + start + got, count - got);
        if (n <= 0) break;
        got += n;
    }
    bytes.resize(start + static_cast<std::size_t>(got));
    return got == count;
}
}  // namespace

std::string TIdEncoder::EncodeText(std::string_view text) {
    base::TIdReadMemoryStream source(text);
    return EncodeStream(source, IdMaxByteLimit);
}

std::string TIdEncoder::ReadUpTo(base::TStream& source, std::int64_t limit) {
    std::string bytes;
    ReadUpTo(source, limit, bytes);
    return bytes;
}

void TIdEncoder::ReadUpTo(base::TStream& source, std::int64_t limit, std::string& bytes) {
    bytes.clear();
    if (limit <= 0) return;
    if (limit <= kDirectReadLimit) {
        ReadInto(source, bytes, limit);
        return;
    }
    const std::int64_t left = BytesLeft(source);
    if (left >= 0) {
        ReadInto(source, bytes, std::min(limit, left));
        return;
    }
    // A stream without a size: take chunks until its end or the limit.
    while (static_cast<std::int64_t>(bytes.size()) < limit) {
        const std::int64_t want = std::min(kChunk, limit - static_cast<std::int64_t>(bytes.size()));
        if (!ReadInto(source, bytes, want)) break;
    }
}
