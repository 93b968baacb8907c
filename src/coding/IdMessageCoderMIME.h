#pragma once
// Base64 lines of 76 characters (57 bytes each); the lines of each block read from the source
// (LinesPerRead of them) go on in one write.
#include "coding/IdMessageCoder.h"

class TIdMessageEncoderMIME : public TIdMessageEncoder {
public:
    explicit TIdMessageEncoderMIME(TIdBaseComponent* owner = nullptr) : TIdMessageEncoder(owner) {}

    void EncodeToStream(base::TStream& source, base::TStream& destination) override;

    static constexpr std::int64_t BytesPerLine = 57;
    static constexpr std::int64_t LinesPerRead = 1024;
};
