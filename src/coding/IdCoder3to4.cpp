#include "coding/IdCoder3to4.h"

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
    CheckLimit(byteLimit);
    CheckTable(CodingTable);
    const std::string bytes = ReadUpTo(source, byteLimit);
    consumed = static_cast<std::int64_t>(bytes.size());
    const std::size_t n = bytes.size();
    std::string out;
    // Room for a line end, which the part encoders add.
    out.reserve((n + 2) / 3 * 4 + 2);
    out.resize((n + 2) / 3 * 4);
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const char* table = CodingTable.data();
    char* o = out.data();
    std::size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        const unsigned group = unsigned{in[i]} << 16 | unsigned{in[i + 1]} << 8 | in[i + 2];
        *o++ = table[group >> 18];
        *o++ = table[group >> 12 & 0x3F];
        *o++ = table[group >> 6 & 0x3F];
        *o++ = table[group & 0x3F];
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
    return out;
}
