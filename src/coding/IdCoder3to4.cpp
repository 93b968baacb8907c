#include "coding/IdCoder3to4.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "base/Exception.h"

namespace {
void CheckLimit(std::int64_t byteLimit) {
    if (byteLimit != IdMaxByteLimit && byteLimit % 3 != 0) throw EIdException("Uneven size in Encode.");
}

// A short table would be indexed past its end.
void CheckTable(const std::string& table) {
    if (table.size() < 64) throw EIdException("Coding table must hold 64 characters.");
}

// One load and a byte swap: the compilers would read six bytes one by one instead.
std::uint64_t BigEndian64(const unsigned char* p) {
    std::uint64_t v = 0;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
    return v;
}
}  // namespace

std::string TIdEncoder3to4::EncodeStream(base::TStream& source, std::int64_t byteLimit) {
    std::int64_t consumed = 0;
    return EncodeCounted(source, byteLimit, consumed);
}

std::string TIdEncoder3to4::EncodeCounted(base::TStream& source, std::int64_t byteLimit, std::int64_t& consumed) {
    std::string out;
    consumed = EncodeAppend(source, byteLimit, out);
    // Line-sized input buffers are reused; a whole text read at once is not kept.
    if (input_.capacity() > 65536) input_ = std::string();
    return out;
}

std::int64_t TIdEncoder3to4::EncodeAppend(base::TStream& source, std::int64_t byteLimit, std::string& out) {
    CheckLimit(byteLimit);
    ReadUpTo(source, byteLimit, input_);
    EncodeBytesAppend(input_.data(), input_.size(), out);
    return static_cast<std::int64_t>(input_.size());
}

void TIdEncoder3to4::PreparePairs() {
    CheckTable(CodingTable);
    // Two characters for each 12 bits: half the look-ups of one per 6 bits.
    if (pairsFor_.compare(0, std::string::npos, CodingTable, 0, 64) == 0) return;
    pairsFor_.assign(CodingTable, 0, 64);
    const char* table = CodingTable.data();
    for (unsigned v = 0; v < 4096; ++v) {
        pairs_[2 * v] = table[v >> 6];
        pairs_[2 * v + 1] = table[v & 0x3F];
    }
}

char* TIdEncoder3to4::EncodeGroups(const unsigned char* in, std::size_t n, char* o) const {
    const char* pairs = pairs_.data();
    std::size_t i = 0;
    // Two groups (48 bits) at a time while an 8-byte read stays inside the input.
    for (; i + 8 <= n; i += 6, o += 8) {
        const std::uint64_t v = BigEndian64(in + i) >> 16;
        std::memcpy(o, pairs + 2 * (v >> 36), 2);
        std::memcpy(o + 2, pairs + 2 * (v >> 24 & 0xFFF), 2);
        std::memcpy(o + 4, pairs + 2 * (v >> 12 & 0xFFF), 2);
        std::memcpy(o + 6, pairs + 2 * (v & 0xFFF), 2);
    }
    for (; i + 3 <= n; i += 3, o += 4) {
        const unsigned group = unsigned{in[i]} << 16 | unsigned{in[i + 1]} << 8 | in[i + 2];
        std::memcpy(o, pairs + 2 * (group >> 12), 2);
        std::memcpy(o + 2, pairs + 2 * (group & 0xFFF), 2);
    }
    if (i < n) {
        // The missing bytes of the last group count as 0; their characters are fill.
        const char* table = CodingTable.data();
        const bool two = i + 1 < n;
        const unsigned group = unsigned{in[i]} << 16 | (two ? unsigned{in[i + 1]} << 8 : 0u);
        *o++ = table[group >> 18];
        *o++ = table[group >> 12 & 0x3F];
        *o++ = two ? table[group >> 6 & 0x3F] : FillChar;
        *o++ = FillChar;
    }
    return o;
}

void TIdEncoder3to4::EncodeBytesAppend(const char* bytes, std::size_t n, std::string& out) {
    PreparePairs();
    const std::size_t start = out.size();
    // Room for a line end, which the part encoders add.
    out.reserve(start + (n + 2) / 3 * 4 + 2);
    out.resize(start + (n + 2) / 3 * 4);
    EncodeGroups(reinterpret_cast<const unsigned char*>(bytes), n, out.data() + start);
}

std::size_t TIdEncoder3to4::LinesSize(std::size_t n, std::size_t bytesPerLine) {
    if (bytesPerLine == 0) return 0;
    const std::size_t rest = n % bytesPerLine;
    return n / bytesPerLine * (bytesPerLine / 3 * 4 + 2) + (rest > 0 ? (rest + 2) / 3 * 4 + 2 : 0);
}

std::size_t TIdEncoder3to4::EncodeLines(const char* bytes, std::size_t n, std::size_t bytesPerLine, char* out) {
    if (bytesPerLine == 0 || bytesPerLine % 3 != 0) throw EIdException("Uneven size in Encode.");
    PreparePairs();
    const auto* in = reinterpret_cast<const unsigned char*>(bytes);
    char* o = out;
    for (std::size_t at = 0; at < n; at += bytesPerLine) {
        o = EncodeGroups(in + at, std::min(bytesPerLine, n - at), o);
        *o++ = '\r';
        *o++ = '\n';
    }
    return static_cast<std::size_t>(o - out);
}
