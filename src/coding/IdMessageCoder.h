#pragma once
// Part encoders: the whole content of an attachment as a block of lines on a destination.
#include <cstdint>
#include <memory>
#include <string>

#include "base/Stream.h"
#include "transport/IdComponent.h"

class TIdMessageEncoder : public TIdComponent {
public:
    explicit TIdMessageEncoder(TIdBaseComponent* owner = nullptr) : TIdComponent(owner) {}

    // Encodes the whole source from its start. The destination is only written to: it may be a
    // connection that has no size or position.
    virtual void EncodeToStream(base::TStream& source, base::TStream& destination) = 0;

    // Raises EFOpenError before anything is written when the file cannot be opened.
    void EncodeFileToStream(const std::string& path, base::TStream& destination);
    // Raises EIdException when the block would write Filename where it cannot stand (a line break
    // in a begin line); a block that never writes the name takes any.
    virtual void CheckFilename() const {}

    std::string Filename;
    std::int32_t PermissionCode = 660;
};

// How a part encoder is made from its name (the registry's entries hold one of these).
using TIdMessageEncoderClass = std::unique_ptr<TIdMessageEncoder> (*)(TIdBaseComponent* owner);

template <class TEncoder>
std::unique_ptr<TIdMessageEncoder> CreateMessageEncoder(TIdBaseComponent* owner) {
    return std::make_unique<TEncoder>(owner);
}
