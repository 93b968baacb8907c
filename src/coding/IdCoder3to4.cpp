#include "coding/IdCoder3to4.h"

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

void TIdEncoder3to4::EncodeBytesAppend(const char* bytes, std::size_t n, std::string& out) {
    CheckTable(CodingTable);
    const std::size_t start = out.size();
    // Room for a line end, which the part encoders add.
    out.reserve(start + (n + 2) / 3 * 4 + 2);
    out.resize(start + (n + 2) / 3 * 4);
    const auto* in = reinterpret_cast<const unsigned char*>(bytes);
    const char* table = CodingTable.data();
    // Two characters for each 12 bits: half the look-ups of one per 6 bits.
    if (pairsFor_.compare(0, std::string::npos, CodingTable, 0, 64) != 0) {
        pairsFor_.assign(CodingTable, 0, 64);
        for (unsigned v = 0; v < 4096; ++v) {
            pairs_[2 * v] = table[v >> 6];
            pairs_[2 * v + 1] = table[v & 0x3F];
        }
    }
    char* o = out.data() + start;
    std::size_t i = 0;
    for (; i + 3 <= n; i += 3, o += 4) {
        const unsigned group = unsigned{in[i]} << 16 | unsigned{in[i + 1]} << 8 | in[i + 2];
        std::memcpy(o, &pairs_[2 * (group >> 12)], 2);
        std::memcpy(o + 2, &pairs_[2 * (group & 0xFFF)], 2);
    }
    if (i < n) {
        // The missing bytes of the last group count as 0; their characters are fill.
        const bool two = i + 1 < n;
        const unsigned group = unsigned{in[i]} << 16 | (two ? unsigned{in[i + 1]} << 8 : 0u);
        *o++ = table[group >> 18];
        *o++ = table[group >> 12 & 0x3F];
        *o++ = two ? table[group >> 6 & 0x3F] : FillChar;
        *o++ = FillChar;
    }
}
