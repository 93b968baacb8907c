/*
 * Hands a file to the derived encoder as a stream that lives only for the call.
 */
#include "coding/IdMessageCoder.h"

#include "platform/Files.h"

void TIdMessageEncoder::EncodeFileToStream(const std::string& path, base::TStream& destination) {
    platform::TFileStream source(path);
    EncodeToStream(source, destination);
}
