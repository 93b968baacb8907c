#pragma once
// Groups of three bytes to four characters of a 64-character table.
#include <array>
#include <cstdint>
#include <string>

#include "coding/IdCoder.h"

class TIdEncoder3to4 : public TIdEncoder {
public:
    explicit TIdEncoder3to4(TIdBaseComponent* owner = nullptr) : TIdEncoder(owner) {}

    // Raises EIdException "Uneven size in Encode." for a limit that would split a group.
    std::string EncodeStream(base::TStream& source, std::int64_t byteLimit = IdMaxByteLimit) override;

    std::string CodingTable;  // 64 characters, indexed by a 6-bit value
    char FillChar = '=';      // fills the incomplete last group

    // As EncodeStream, appended to out; returns how many bytes were consumed. Line by line, out and
    // the encoder's own input buffer keep their memory.
    std::int64_t EncodeAppend(base::TStream& source, std::int64_t byteLimit, std::string& out);
    // The same for bytes in memory: all of them, as with no limit.
    void EncodeBytesAppend(const char* bytes, std::size_t count, std::string& out);

protected:
    // As EncodeStream, also telling how many bytes were consumed.
    std::string EncodeCounted(base::TStream& source, std::int64_t byteLimit, std::int64_t& consumed);

private:
    std::string input_;
    // Both characters of every 12-bit value, for the table they were made from.
    std::string pairsFor_;
    std::array<char, 2 * 4096> pairs_{};
};
