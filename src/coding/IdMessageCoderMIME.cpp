#include "coding/IdMessageCoderMIME.h"

#include "coding/IdCoderMIME.h"

void TIdMessageEncoderMIME::EncodeToStream(base::TStream& source, base::TStream& destination) {
    source.SetPosition(0);
    TIdEncoderMIME encoder(nullptr);
    const std::int64_t size = source.Size();
    std::string line;  // one buffer for every line
    for (std::int64_t taken = 0; taken < size; taken += BytesPerLine) {
        line.clear();
        // A file cut short while we read it ends the block instead of giving empty lines.
        if (encoder.EncodeAppend(source, BytesPerLine, line) == 0) break;
        line += "\r\n";
        destination.WriteBuffer(line.data(), static_cast<std::int64_t>(line.size()));
    }
}
