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
    out.resize((n + 2) / 3 * 4);
    const auto byteAt = [&](std::size_t i) -> unsigned { return i < n ? static_cast<unsigned char>(bytes[i]) : 0u; };
    std::size_t o = 0;
    for (std::size_t i = 0; i < n; i += 3) {
        const unsigned group = byteAt(i) << 16 | byteAt(i + 1) << 8 | byteAt(i + 2);
        out[o++] = CodingTable[group >> 18 & 0x3F];
        out[o++] = CodingTable[group >> 12 & 0x3F];
        out[o++] = i + 1 < n ? CodingTable[group >> 6 & 0x3F] : FillChar;
        out[o++] = i + 2 < n ? CodingTable[group & 0x3F] : FillChar;
    }
    return out;
}
