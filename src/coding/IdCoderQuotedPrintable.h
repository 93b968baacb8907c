#pragma once
// Quoted-printable: printable ASCII stays, other bytes become "=XX", soft breaks keep lines short.
#include "coding/IdCoder.h"

class TIdEncoderQuotedPrintable : public TIdEncoder {
public:
    explicit TIdEncoderQuotedPrintable(TIdBaseComponent* owner = nullptr) : TIdEncoder(owner) {}

    std::string EncodeStream(base::TStream& source, std::int64_t byteLimit = IdMaxByteLimit) override;

    static constexpr std::int64_t BlockSize = 8192;
    // A soft line break follows once a line holds more than this many characters.
    static constexpr int MaxLineCount = 71;
};
