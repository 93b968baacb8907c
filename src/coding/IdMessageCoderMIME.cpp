#include "coding/IdMessageCoderMIME.h"

#include <algorithm>
#include <string>

#include "coding/IdCoderMIME.h"

void TIdMessageEncoderMIME::EncodeToStream(base::TStream& source, base::TStream& destination) {
    source.SetPosition(0);
    TIdEncoderMIME encoder(nullptr);
    const std::int64_t size = source.Size();
    // The file is read a thousand lines at a time, and each block's lines are made at once in a
    // buffer that every block reuses and go on in one write.
    std::string block(static_cast<std::size_t>(BytesPerLine * LinesPerRead), '\0');
    std::string lines(TIdEncoder3to4::LinesSize(block.size(), BytesPerLine), '\0');
    for (std::int64_t taken = 0; taken < size;) {
        const std::int64_t wanted = std::min<std::int64_t>(static_cast<std::int64_t>(block.size()), size - taken);
        std::int64_t got = 0;
        while (got < wanted) {
            const std::int64_t n = source.Read(block.data() + got, wanted - got);
            if (n <= 0) break;
            got += n;
        }
        const std::size_t total =
            encoder.EncodeLines(block.data(), static_cast<std::size_t>(got), BytesPerLine, lines.data());
        destination.WriteBuffer(lines.data(), static_cast<std::int64_t>(total));
        // A file cut short while we read it ends the block instead of giving empty lines.
        if (got < wanted) break;
        taken += got;
    }
}
