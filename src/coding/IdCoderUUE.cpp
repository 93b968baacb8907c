/*
 * Puts a length character in front of the 3-to-4 groups, so a decoder can tell real bytes from
 * fill. The two formats differ only in the table their constructors install; both fill with its
 * entry 0.
 */
#include "coding/IdCoderUUE.h"

#include "base/Exception.h"

std::string TIdEncoderUUEBase::EncodeStream(base::TStream& source, std::int64_t byteLimit) {
    std::int64_t consumed = 0;
    std::string groups = EncodeCounted(source, byteLimit, consumed);
    // The length has one character of the table; a longer run has no length to write.
    if (consumed > 63) throw EIdException("Line too long for the length character.");
    // 45 bytes take entry 45, "M" in the uuencode table and "h" in the xxencode one, followed by
    // 60 characters.
    return CodingTable[static_cast<std::size_t>(consumed)] + groups;
}

namespace {
std::string UUETable() {
    // Value 0 is a backtick, not a space; 0x21 to 0x5F supply the other 63.
    std::string table(1, '`');
    for (char c = 0x21; c <= 0x5F; ++c) table += c;
    return table;
}
}  // namespace

TIdEncoderUUE::TIdEncoderUUE(TIdBaseComponent* owner) : TIdEncoderUUEBase(owner) {
    CodingTable = UUETable();
    FillChar = CodingTable[0];
}

TIdEncoderXXE::TIdEncoderXXE(TIdBaseComponent* owner) : TIdEncoderUUEBase(owner) {
    CodingTable = "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    FillChar = CodingTable[0];
}
