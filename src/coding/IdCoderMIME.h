#pragma once
// Base64 with the standard alphabet and "=" as fill.
#include "coding/IdCoder3to4.h"

class TIdEncoderMIME : public TIdEncoder3to4 {
public:
    explicit TIdEncoderMIME(TIdBaseComponent* owner = nullptr);
};
