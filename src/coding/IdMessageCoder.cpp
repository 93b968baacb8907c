#include "coding/IdMessageCoder.h"

void TIdMessageEncoder::EncodeFileToStream(const std::string& path, base::TStream& destination) {
    base::TFileStream source(path);
    EncodeToStream(source, destination);
}
