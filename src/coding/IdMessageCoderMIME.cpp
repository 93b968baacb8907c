#include "coding/IdMessageCoderMIME.h"

#include "coding/IdCoderMIME.h"

void TIdMessageEncoderMIME::EncodeToStream(base::TStream& source, base::TStream& destination) {
    source.SetPosition(0);
    TIdEncoderMIME encoder(nullptr);
    const std::int64_t size = source.Size();
    for (std::int64_t taken = 0; taken < size; taken += BytesPerLine) {
        std::string line = encoder.EncodeStream(source, BytesPerLine);
        // A file cut short while we read it ends the block instead of giving empty lines.
        if (line.empty()) break;
        line += "\r\n";
        destination.WriteString(line);
    }
}
