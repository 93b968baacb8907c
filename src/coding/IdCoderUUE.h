#pragma once
// Uuencode and xxencode lines: a length character, then the 3-to-4 groups.
#include "coding/IdCoder3to4.h"

class TIdEncoderUUEBase : public TIdEncoder3to4 {
public:
    explicit TIdEncoderUUEBase(TIdBaseComponent* owner = nullptr) : TIdEncoder3to4(owner) {}

    // Meant for at most 45 bytes (one line); the length character is the table's entry for the count.
    std::string EncodeStream(base::TStream& source, std::int64_t byteLimit = IdMaxByteLimit) override;
};

class TIdEncoderUUE : public TIdEncoderUUEBase {
public:
    explicit TIdEncoderUUE(TIdBaseComponent* owner = nullptr);
};

class TIdEncoderXXE : public TIdEncoderUUEBase {
public:
    explicit TIdEncoderXXE(TIdBaseComponent* owner = nullptr);
};
