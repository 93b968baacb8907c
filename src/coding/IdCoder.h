#pragma once
// Text encoders: bytes of a stream or a text in, encoded text out.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/Stream.h"
#include "transport/IdComponent.h"

// A byte limit of this value means "no limit".
inline constexpr std::int64_t IdMaxByteLimit = 2147483647;

class TIdEncoder : public TIdBaseComponent {
public:
    explicit TIdEncoder(TIdBaseComponent* owner = nullptr) : TIdBaseComponent(owner) {}

    // Encodes at most byteLimit bytes from the source's current position and leaves the
    // source after the bytes consumed.
    virtual std::string EncodeStream(base::TStream& source, std::int64_t byteLimit = IdMaxByteLimit) = 0;

    // Encodes every byte of the text, read in place.
    std::string EncodeText(std::string_view text);

protected:
    // Up to limit bytes from the source, fewer only at its end; needs no size or position
    // unless the limit is large.
    static std::string ReadUpTo(base::TStream& source, std::int64_t limit);
    // The same into bytes, whose memory is reused.
    static void ReadUpTo(base::TStream& source, std::int64_t limit, std::string& bytes);
};

// One encoder of the given class for one text; freed on every path.
template <class TEncoderClass>
std::string EncodeTextOnce(std::string_view text) {
    TEncoderClass encoder(nullptr);
    return encoder.EncodeText(text);
}
