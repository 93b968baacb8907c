/*
 * One base class writes the whole block for both formats; a derived class only chooses the line
 * encoder, by giving the base constructor a function that makes it.
 */
#pragma once
// A uuencode or xxencode begin/end block of 45-byte lines.
#include <memory>

#include "coding/IdCoderUUE.h"
#include "coding/IdMessageCoder.h"

class TIdMessageEncoderUUEBase : public TIdMessageEncoder {
public:
    void EncodeToStream(base::TStream& source, base::TStream& destination) override;
    // The begin line carries the name.
    void CheckFilename() const override;

    // Has to stay a multiple of 3 and at most 63, or the line encoder throws.
    static constexpr std::int64_t BytesPerLine = 45;

protected:
    using LineEncoderClass = std::unique_ptr<TIdEncoderUUEBase> (*)();
    TIdMessageEncoderUUEBase(TIdBaseComponent* owner, LineEncoderClass lineEncoder)
        : TIdMessageEncoder(owner), lineEncoder_(lineEncoder) {}

private:
    // Called once in each EncodeToStream, so no encoder is kept between blocks; must not be null.
    LineEncoderClass lineEncoder_;
};

class TIdMessageEncoderUUE : public TIdMessageEncoderUUEBase {
public:
    explicit TIdMessageEncoderUUE(TIdBaseComponent* owner = nullptr);
};

class TIdMessageEncoderXXE : public TIdMessageEncoderUUEBase {
public:
    explicit TIdMessageEncoderXXE(TIdBaseComponent* owner = nullptr);
};
