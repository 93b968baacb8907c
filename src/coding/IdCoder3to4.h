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
    // The bytes as lines of bytesPerLine bytes each (a multiple of 3; the last line takes the
    // rest), each followed by CR LF, at out, which has room for LinesSize characters; returns
    // how many it wrote.
    std::size_t EncodeLines(const char* bytes, std::size_t count, std::size_t bytesPerLine, char* out);
    static std::size_t LinesSize(std::size_t count, std::size_t bytesPerLine);

protected:
    // As EncodeStream, also telling how many bytes were consumed.
    std::string EncodeCounted(base::TStream& source, std::int64_t byteLimit, std::int64_t& consumed);

private:
    // The table is usable and its pairs are made; raises for a short table.
    void PreparePairs();
    // Every byte of in, as groups with fill, at o; returns the end of what was written.
    char* EncodeGroups(const unsigned char* in, std::size_t n, char* o) const;

    std::string input_;
    // Both characters of every 12-bit value, for the table they were made from.
    std::string pairsFor_;
    std::array<char, 2 * 4096> pairs_{};
};
