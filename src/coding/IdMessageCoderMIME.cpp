#include "coding/IdMessageCoderMIME.h"

#include <algorithm>
#include <string>

#include "coding/IdCoderMIME.h"

void TIdMessageEncoderMIME::EncodeToStream(base::TStream& source, base::TStream& destination) {
    source.SetPosition(0);
    TIdEncoderMIME encoder(nullptr);
    const std::int64_t size = source.Size();
    // The file is read a thousand lines at a time and encoded at once into a buffer that every
    // block reuses; each line of it then goes out as a write of its own.
    std::string block(static_cast<std::size_t>(BytesPerLine * LinesPerRead), '\0');
    std::string lines(TIdEncoder3to4::LinesSize(block.size(), BytesPerLine), '\0');
    constexpr std::int64_t lineChars = BytesPerLine / 3 * 4 + 2;
    for (std::int64_t taken = 0; taken < size;) {
        const std::int64_t wanted = std::min<std::int64_t>(static_cast<std::int64_t>(block.size()), size - taken);
        std::int64_t got = 0;
        while (got < wanted) {
            const std::int64_t n = source.Read(block.data() + got, wanted - got);
            if (n <= 0) break;
            got += n;
        }
        const auto total = static_cast<std::int64_t>(
            encoder.EncodeLines(block.data(), static_cast<std::size_t>(got), BytesPerLine, lines.data()));
        for (std::int64_t at = 0; at < total; at += lineChars)
            destination.WriteBuffer(lines.data() + at, std::min(lineChars, total - at));
        // A file cut short while we read it ends the block instead of giving empty lines.
        if (got < wanted) break;
        taken += got;
    }
}
