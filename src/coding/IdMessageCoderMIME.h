#pragma once
// Base64 lines of 76 characters (57 bytes each), each handed on as soon as it is made.
#include "coding/IdMessageCoder.h"

class TIdMessageEncoderMIME : public TIdMessageEncoder {
public:
    explicit TIdMessageEncoderMIME(TIdBaseComponent* owner = nullptr) : TIdMessageEncoder(owner) {}

    void EncodeToStream(base::TStream& source, base::TStream& destination) override;

    static constexpr std::int64_t BytesPerLine = 57;
    static constexpr std::int64_t LinesPerRead = 1024;
};
